#include "platform/sdl/Rasteriser.h"

#include <algorithm>

#include "platform/Parallel.h"
#include "platform/sdl/Libraries.h"
#include "platform/sdl/Renderer.h"

namespace luma {

namespace {

// A drawing is rasterised in strips of about this many pixels (and at least these rows):
// small enough that a frame stops soon after its time is up.
constexpr int kStripPixels = 128 * 1024;
constexpr int kStripRows = 16;

}  // namespace

Rasteriser::Rasteriser(std::filesystem::path cacheFolder, bool pixelsStay)
    : pixelsStay_(pixelsStay),
      cache_(cacheFolder.empty() ? nullptr : std::make_unique<PictureCache>(cacheFolder)),
      // With nothing in the cache every drawing is rasterised: librsvg starts up at once.
      warmFirst_(!cache_ || !PictureCache::holdsPictures(cacheFolder)),
      worker_([this] { work(); }) {}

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
        for (std::deque<JobPtr>* from : {&ahead_, &deferred_}) {
            auto it = std::find_if(from->begin(), from->end(),
                                   [&](const JobPtr& j) { return j->picture.get() == picture; });
            if (it == from->end()) continue;
            now_.push_back(std::move(*it));
            from->erase(it);
            break;
        }
    }
    wake_.notify_one();
}

void Rasteriser::lookUp(Job& job) {
    if (!cache_) return;
    job.key = cache_->key(job.file, job.w, job.h);
    if (!job.key) return;
    Picture& p = *job.picture;
    try {
        job.hit = cache_->read(*job.key, p.pixels);
    } catch (const std::exception&) {
        job.hit = false;  // out of memory: rasterised, and failing there as without a cache
    }
    if (job.hit) {
        p.w = job.w;
        p.h = job.h;
    } else {
        std::vector<uint32_t>().swap(p.pixels);
    }
}

void Rasteriser::lookUpOnce(Job& job) {
    std::call_once(job.looked, [&] {
        job.lookingUp.store(true, std::memory_order_release);
        lookUp(job);
        job.lookingUp.store(false, std::memory_order_release);
    });
}

bool Rasteriser::makeStrip(Job& job, bool onWorker) {
    if (job.svg) {
        if (!onWorker && job.lookingUp.load(std::memory_order_acquire)) return false;
        lookUpOnce(job);
        // Read whole: finished by the one that takes it first.
        if (job.hit) {
            if (job.next.exchange(job.strips) >= job.strips) return false;
            finish(job, onWorker);
            return true;
        }
        // Opening librsvg takes longer than a frame's wait: the rasteriser's thread opens it.
        if (!onWorker && !svgLibraryOpened()) return false;
        if (onWorker && !warmed_) {
            warmed_ = true;
            warmUpRasterising();
        }
    }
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
    if (job.left.fetch_sub(1) == 1) finish(job, onWorker);
    return true;
}

void Rasteriser::finish(Job& job, bool onWorker) {
    Picture& p = *job.picture;
    bool ok = !job.failed.load();
    if (ok && job.svg)
        p.opaque =
            std::all_of(p.pixels.begin(), p.pixels.end(), [](uint32_t px) { return (px >> 24) == 255; });
    if (!ok) std::vector<uint32_t>().swap(p.pixels);
    // Kept for the next start, written by the rasteriser's thread after the picture is
    // shown. Where a ready picture's pixels may go (into a texture) they are written
    // before it is ready on the rasteriser's thread, and copied on a frame's.
    const bool keep = ok && job.svg && !job.hit && job.key && cache_;
    bool written = false;
    std::optional<Write> later;
    if (keep && pixelsStay_)
        later = Write{*job.key, job.picture, {}};
    else if (keep && onWorker)
        written = cache_->write(*job.key, p.pixels.data());
    else if (keep) {
        try {
            later = Write{*job.key, nullptr, p.pixels};
        } catch (const std::exception&) {
            // out of memory: not kept
        }
    }
    p.state.store(ok ? Picture::Ready : Picture::Failed, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++finished_;
        made_ += ok ? 1 : 0;
        fromCache_ += job.hit ? 1 : 0;
        cached_ += written ? 1 : 0;
        if (later) writes_.push_back(std::move(*later));
        open_.erase(&p);  // the renderer may have dropped the picture meanwhile: freed then
        done_.notify_all();
    }
    if (later) wake_.notify_one();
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
                if ((took = makeStrip(*j, false))) break;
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

long Rasteriser::fromCache() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fromCache_;
}

long Rasteriser::cached() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cached_;
}

void Rasteriser::settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return open_.size() == deferred_.size() && writes_.empty() && writing_ == 0; });
}

std::string Rasteriser::takeNote() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string note;
    note.swap(note_);
    return note;
}

void Rasteriser::work() {
    if (warmFirst_) {
        warmed_ = true;
        warmUpRasterising();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // What a screen needs now, then the cache's writes, then what is made ahead; the
        // cache is pruned when nothing else is left.
        wake_.wait(lock, [&] {
            return stop_ || !now_.empty() || !writes_.empty() || !ahead_.empty() ||
                   (cache_ && cache_->pruneWanted());
        });
        // The pictures made last are kept still: the next start shows them.
        if ((stop_ || now_.empty()) && !writes_.empty()) {
            Write w = std::move(writes_.front());
            writes_.pop_front();
            ++writing_;
            lock.unlock();
            bool written = cache_->write(w.key, w.picture ? w.picture->pixels.data() : w.pixels.data());
            std::string note = cache_->takeNote();
            lock.lock();
            --writing_;
            cached_ += written ? 1 : 0;
            if (note_.empty()) note_ = std::move(note);
            done_.notify_all();
            continue;
        }
        if (stop_) return;
        // Once librsvg is open, what was put off is made ahead as before.
        if (!deferred_.empty() && svgLibraryOpened()) {
            for (JobPtr& j : deferred_) ahead_.push_back(std::move(j));
            deferred_.clear();
        }
        if (now_.empty() && ahead_.empty()) {
            lock.unlock();
            cache_->prune();
            lock.lock();
            continue;
        }
        std::deque<JobPtr>& from = now_.empty() ? ahead_ : now_;
        JobPtr job = from.front();
        if (&from == &ahead_ && job->svg && !svgLibraryOpened()) {
            // A picture only made ahead does not open librsvg: not found in the cache, it
            // waits until it is shown, or until librsvg opens for another.
            lock.unlock();
            lookUpOnce(*job);
            lock.lock();
            if (!job->hit && !from.empty() && from.front() == job) {
                from.pop_front();
                deferred_.push_back(std::move(job));
                // Those the renderer gave up meanwhile: nobody will show them.
                std::erase_if(deferred_, [&](const JobPtr& j) {
                    if (j->picture.use_count() > 1) return false;
                    open_.erase(j->picture.get());
                    return true;
                });
                done_.notify_all();
                continue;
            }
        }
        lock.unlock();
        bool took = makeStrip(*job, true);
        std::string note = cache_ ? cache_->takeNote() : std::string();
        lock.lock();
        if (note_.empty()) note_ = std::move(note);
        // Every strip taken (here or by a frame): the next job.
        if (!took && !from.empty() && from.front() == job) from.pop_front();
    }
}

}  // namespace luma
