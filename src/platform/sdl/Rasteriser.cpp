#include "platform/sdl/Rasteriser.h"

#include <algorithm>

#include "platform/Parallel.h"
#include "platform/sdl/Renderer.h"

namespace luma {

namespace {

// A drawing is rasterised in strips of about this many pixels (and at least these rows):
// small enough that a frame stops soon after its time is up.
constexpr int kStripPixels = 128 * 1024;
constexpr int kStripRows = 16;

}  // namespace

Rasteriser::Rasteriser() : worker_([this] { work(); }) {}

Rasteriser::~Rasteriser() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void Rasteriser::request(std::shared_ptr<Picture> picture, std::filesystem::path file, bool svg, int w, int h,
                         bool ahead) {
    auto job = std::make_shared<Job>();
    picture->state.store(Picture::Queued, std::memory_order_relaxed);
    if (svg) {
        job->w = w;
        job->h = h;
        job->rows = std::max(kStripRows, kStripPixels / std::max(w, 1));
        job->strips = static_cast<size_t>((h + job->rows - 1) / job->rows);
    }
    job->left.store(job->strips);
    job->picture = std::move(picture);
    job->file = std::move(file);
    job->svg = svg;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_.emplace(job->picture.get(), job);
        (ahead ? ahead_ : now_).push_back(std::move(job));
    }
    wake_.notify_one();
}

void Rasteriser::hurry(const Picture* picture) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(ahead_.begin(), ahead_.end(),
                               [&](const JobPtr& j) { return j->picture.get() == picture; });
        if (it != ahead_.end()) {
            now_.push_back(std::move(*it));
            ahead_.erase(it);
        }
    }
    wake_.notify_one();
}

bool Rasteriser::makeStrip(Job& job) {
    size_t i = job.next.fetch_add(1);
    if (i >= job.strips) return false;
    Picture& p = *job.picture;
    bool ok = false;
    const auto start = std::chrono::steady_clock::now();
    try {
        if (job.svg)
            std::call_once(job.sized, [&] {
                p.w = job.w;
                p.h = job.h;
                p.pixels.assign(static_cast<size_t>(p.w) * p.h, 0);
            });
        if (!job.svg) {
            ok = loadPicture(job.file, p);
        } else {
            int y0 = static_cast<int>(i) * job.rows;
            ok = rasteriseSvgRows(job.file, p.w, p.h, y0, std::min(p.h, y0 + job.rows), p.pixels.data());
        }
    } catch (const std::exception&) {
        ok = false;  // out of memory for a huge picture: drawn as its colour instead
    }
    if (!ok) job.failed.store(true);
    // A running average: a frame takes no strip it could not finish in time.
    int64_t took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    int64_t avg = stripMicros_.load(std::memory_order_relaxed);
    stripMicros_.store((avg * 7 + took) / 8, std::memory_order_relaxed);
    if (job.left.fetch_sub(1) == 1) finish(job);
    return true;
}

void Rasteriser::finish(Job& job) {
    Picture& p = *job.picture;
    bool ok = !job.failed.load();
    if (ok && job.svg)
        p.opaque =
            std::all_of(p.pixels.begin(), p.pixels.end(), [](uint32_t px) { return (px >> 24) == 255; });
    if (!ok) std::vector<uint32_t>().swap(p.pixels);
    p.state.store(ok ? Picture::Ready : Picture::Failed, std::memory_order_release);
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    made_ += ok ? 1 : 0;
    open_.erase(&p);  // the renderer may have dropped the picture meanwhile: freed then
    done_.notify_all();
}

bool Rasteriser::waitFor(const std::vector<const Picture*>& pictures, std::optional<Deadline> deadline) {
    auto late = [&] {
        return deadline && std::chrono::steady_clock::now() +
                                   std::chrono::microseconds(stripMicros_.load(std::memory_order_relaxed)) >=
                               *deadline;
    };
    std::vector<JobPtr> jobs;
    size_t strips = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Picture* p : pictures)
            if (auto it = open_.find(p); it != open_.end()) {
                jobs.push_back(it->second);
                strips += it->second->strips;
            }
    }
    // Every thread of the pool takes strips until none is left or the time is up.
    parallelSlices(strips, 1, [&](size_t from, size_t to) {
        for (size_t n = from; n < to; ++n) {
            if (late()) return;
            bool took = false;
            for (const JobPtr& j : jobs)
                if ((took = makeStrip(*j))) break;
            if (!took) return;
        }
    });
    auto allDone = [&] {
        return std::all_of(pictures.begin(), pictures.end(), [](const Picture* p) {
            return p->state.load(std::memory_order_acquire) != Picture::Queued;
        });
    };
    // Strips taken by the rasteriser's thread finish there.
    std::unique_lock<std::mutex> lock(mutex_);
    if (!deadline) {
        done_.wait(lock, allDone);
        return true;
    }
    return done_.wait_until(lock, *deadline, allDone);
}

long Rasteriser::finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

long Rasteriser::made() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

void Rasteriser::settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return open_.empty(); });
}

void Rasteriser::work() {
    // librsvg and cairo start up here rather than inside the first frame that waits.
    warmUpRasterising();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // What a screen needs now, then what is made ahead.
        wake_.wait(lock, [&] { return stop_ || !now_.empty() || !ahead_.empty(); });
        if (stop_) return;
        std::deque<JobPtr>& from = now_.empty() ? ahead_ : now_;
        JobPtr job = from.front();
        lock.unlock();
        bool took = makeStrip(*job);
        lock.lock();
        // Every strip taken (here or by a frame): the next job.
        if (!took && !from.empty() && from.front() == job) from.pop_front();
    }
}

}  // namespace luma
