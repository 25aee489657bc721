#pragma once
// Makes pictures from their files (SVG drawings at a size, PNG images) on a thread of its
// own, so that a frame never waits for more than it can finish in its budget: what is
// not made in time is drawn a frame or two later. Pictures a screen needs now go before
// those asked for ahead (the screens one step away). A large drawing is cut into strips
// of rows made side by side on the worker pool (Parallel.h).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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
    // Waits until every one of these is no longer queued, or until the deadline; true
    // when all are done.
    bool waitFor(const std::vector<const Picture*>& pictures, std::optional<Deadline> deadline);
    // How many pictures have been made (or have failed) so far.
    long finished() const;
    // How many of them were made.
    long made() const;

private:
    struct Job {
        std::shared_ptr<Picture> picture;
        std::filesystem::path file;
        bool svg = false;
        int w = 0, h = 0;
    };
    void work();
    static bool make(Job& job);

    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Job> now_, ahead_;
    long finished_ = 0, made_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace luma
