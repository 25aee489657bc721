#pragma once
// Makes pictures from their files (SVG drawings at a size, PNG images) on a thread of its
// own, so that a frame never waits for more than it can finish in its budget: what is
// not made in time is drawn a frame or two later. Pictures a screen needs now go before
// those asked for ahead (the screens one step away).
//
// A drawing is cut into strips of rows. While a frame waits for its pictures, the frame's
// thread and the worker pool (Parallel.h) make their strips alongside the rasteriser's
// thread, and stop taking new ones when the frame's time is up. The rasteriser's own
// thread never takes the pool, which the compositor needs for the frame.
//
// With a picture cache (PictureCache.h) a drawing is looked for there first: found, it is
// read whole and no strip is rasterised. Only a drawing not found opens the SVG library,
// on the rasteriser's thread: a frame does not take strips until it is open. A drawing
// only made ahead does not open it: it waits until it is shown, or until librsvg is open.
// What is made is written to the cache by the rasteriser's thread, which also prunes it
// when idle.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/sdl/PictureCache.h"

namespace luma {

struct Picture;

class Rasteriser {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Without a cache folder every drawing is rasterised. pixelsStay: a ready picture's
    // pixels stay as made while it is held (no texture takes them), and are written to
    // the cache from the picture itself.
    explicit Rasteriser(std::filesystem::path cacheFolder = {}, bool pixelsStay = true);
    ~Rasteriser();
    Rasteriser(const Rasteriser&) = delete;
    Rasteriser& operator=(const Rasteriser&) = delete;

    // Makes the picture (queued until then; ready or failed after). An SVG is drawn
    // stretched to w x h; a PNG keeps its own size.
    void request(std::shared_ptr<Picture> picture, std::filesystem::path file, bool svg, int w, int h,
                 bool ahead);
    // A picture asked for ahead is needed now: it goes first.
    void hurry(const Picture* picture);
    // Helps make these until every one is done (true), or until the deadline.
    bool waitFor(const std::vector<const Picture*>& pictures, std::optional<Deadline> deadline);
    // How many pictures have been made (or have failed) so far, and how many were made.
    long finished() const;
    long made() const;
    // Of those made, how many were read from the cache, and how many written to it.
    long fromCache() const;
    long cached() const;
    // Waits until every picture asked for is made and kept, but those made ahead that
    // wait for librsvg to open (tests and benchmarks).
    void settle();
    // The first failure to keep a picture, once (for the frame's thread to log).
    std::string takeNote();

private:
    struct Job {
        std::shared_ptr<Picture> picture;
        std::filesystem::path file;
        bool svg = false;
        int rows = 0;  // per strip
        size_t strips = 1;
        std::atomic<size_t> next{0};  // the next strip to take
        std::atomic<size_t> left{0};  // strips not finished
        std::atomic<bool> failed{false};
        int w = 0, h = 0;
        std::once_flag sized;  // the pixels are made by the first strip taken, off the frame
        // Looked up in the cache by the first to take the job; read whole when found.
        // While one thread reads it, a frame's threads take other pictures rather than
        // queue behind it (they queued on every picture in turn, one read at a time).
        std::once_flag looked;
        std::atomic<bool> lookingUp{false};
        std::optional<PictureCache::Key> key;
        bool hit = false;
    };
    using JobPtr = std::shared_ptr<Job>;
    struct Write {
        PictureCache::Key key;
        std::shared_ptr<const Picture> picture;  // its pixels; else a copy
        std::vector<uint32_t> pixels;
    };

    void work();
    // Takes and makes one strip of the job (or reads it whole from the cache); false when
    // none was left to take, or (off the rasteriser's thread) when the SVG library is not
    // open yet.
    bool makeStrip(Job& job, bool onWorker);
    void lookUp(Job& job);
    void lookUpOnce(Job& job);
    void finish(Job& job, bool onWorker);

    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<JobPtr> now_, ahead_;
    std::deque<JobPtr> deferred_;                      // made ahead, not in the cache, librsvg not open yet
    std::unordered_map<const Picture*, JobPtr> open_;  // every job not finished
    long finished_ = 0, made_ = 0, fromCache_ = 0, cached_ = 0;
    bool pixelsStay_;
    std::unique_ptr<PictureCache> cache_;
    std::deque<Write> writes_;  // made off the rasteriser's thread, written by it
    int writing_ = 0;
    bool warmFirst_;       // librsvg started up at once: no picture kept yet
    bool warmed_ = false;  // the rasteriser's thread alone
    std::string note_;
    std::atomic<int64_t> stripMicros_{2000};  // how long a strip takes, lately
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace luma
