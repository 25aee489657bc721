#include "platform/sdl/Rasteriser.h"

#include <algorithm>

#include "platform/Parallel.h"
#include "platform/sdl/Renderer.h"

namespace luma {

namespace {

// A drawing is rasterised in strips of about this many pixels (and at least these rows).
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
    picture->state.store(Picture::Queued, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (ahead ? ahead_ : now_).push_back(Job{std::move(picture), std::move(file), svg, w, h});
    }
    wake_.notify_one();
}

void Rasteriser::hurry(const Picture* picture) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it =
        std::find_if(ahead_.begin(), ahead_.end(), [&](const Job& j) { return j.picture.get() == picture; });
    if (it == ahead_.end()) return;
    now_.push_back(std::move(*it));
    ahead_.erase(it);
}

bool Rasteriser::waitFor(const std::vector<const Picture*>& pictures, std::optional<Deadline> deadline) {
    auto allDone = [&] {
        return std::all_of(pictures.begin(), pictures.end(), [](const Picture* p) {
            return p->state.load(std::memory_order_acquire) != Picture::Queued;
        });
    };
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

bool Rasteriser::make(Job& job) {
    Picture& p = *job.picture;
    if (!job.svg) return loadPicture(job.file, p);
    p.w = job.w;
    p.h = job.h;
    p.pixels.assign(static_cast<size_t>(p.w) * p.h, 0);
    // Strips of rows, each with its own handle and surface, so one big floor does not
    // keep a single core busy while the others wait.
    const int rows = std::max(kStripRows, kStripPixels / std::max(p.w, 1));
    const size_t strips = static_cast<size_t>((p.h + rows - 1) / rows);
    std::vector<char> ok(strips, 0);
    parallelSlices(strips, 1000000, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            int y0 = static_cast<int>(i) * rows;
            ok[i] = rasteriseSvgRows(job.file, p.w, p.h, y0, std::min(p.h, y0 + rows), p.pixels.data());
        }
    });
    if (!std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; })) return false;
    p.opaque = std::all_of(p.pixels.begin(), p.pixels.end(), [](uint32_t px) { return (px >> 24) == 255; });
    return true;
}

void Rasteriser::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !now_.empty() || !ahead_.empty(); });
        if (stop_) return;
        std::deque<Job>& from = now_.empty() ? ahead_ : now_;
        Job job = std::move(from.front());
        from.pop_front();
        lock.unlock();
        bool ok = false;
        try {
            ok = make(job);
        } catch (const std::exception&) {
            ok = false;  // out of memory for a huge picture: drawn as its colour instead
        }
        if (!ok) std::vector<uint32_t>().swap(job.picture->pixels);
        job.picture->state.store(ok ? Picture::Ready : Picture::Failed, std::memory_order_release);
        job.picture.reset();  // the renderer may have dropped it meanwhile: freed here then
        lock.lock();
        ++finished_;
        made_ += ok ? 1 : 0;
        done_.notify_all();
    }
}

}  // namespace luma
