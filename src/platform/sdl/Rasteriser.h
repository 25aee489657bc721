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
// Pictures are made at the size they are drawn, from their files, at every start.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace luma {

struct Picture;

class Rasteriser {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    Rasteriser();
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
    // Waits until every picture asked for is made (tests and benchmarks).
    void settle();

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
    };
    using JobPtr = std::shared_ptr<Job>;

    void work();
    // Takes and makes one strip of the job; false when none was left to take.
    bool makeStrip(Job& job);
    void finish(Job& job);

    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<JobPtr> now_, ahead_;
    std::unordered_map<const Picture*, JobPtr> open_;  // every job not finished
    long finished_ = 0, made_ = 0;
    std::atomic<int64_t> stripMicros_{2000};  // how long a strip takes, lately
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace luma
