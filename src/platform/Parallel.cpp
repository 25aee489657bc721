#include "platform/Parallel.h"

#include <sched.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace luma::detail {

namespace {

// Helper threads shared by every caller in the process. One job runs at a time; its
// caller takes part, so a job never waits for a helper that is slow to wake: whatever
// the helpers have not begun by the time the caller's own run ends, they skip.
class Helpers {
public:
    ~Helpers() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    void run(size_t helpers, void (*callerJob)(void*), void (*helperJob)(void*), void* context) {
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) {  // another thread's job has the helpers
            runInline(callerJob, context);
            return;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Short of memory a thread may not start: the job runs on the ones there are.
            try {
                while (threads_.size() < helpers) threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                helpers = threads_.size();
            }
            job_ = helperJob;
            context_ = context;
            wanted_ = helpers;
            begun_ = 0;
            ended_ = 0;
            ++generation_;
        }
        wake_.notify_all();
        // The helpers work on the caller's data: they must be done before it unwinds.
        std::exception_ptr failed;
        try {
            runInline(callerJob, context);
        } catch (...) {
            failed = std::current_exception();
        }
        std::unique_lock<std::mutex> hold(lock_);
        wanted_ = begun_;  // closed: a helper waking from now on leaves this job alone
        done_.wait(hold, [this] { return ended_ == begun_; });
        job_ = nullptr;
        context_ = nullptr;
        if (failed) std::rethrow_exception(failed);
    }

private:
    static void runInline(void (*job)(void*), void* context) {
        struct Mark {
            bool was = inParallelSlice;
            Mark() { inParallelSlice = true; }
            ~Mark() { inParallelSlice = was; }
        } mark;
        job(context);
    }

    void serve() {
        inParallelSlice = true;
        unsigned long seen = 0;
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [&] { return stopping_ || (generation_ != seen && begun_ < wanted_); });
            if (stopping_) return;
            seen = generation_;
            ++begun_;
            void (*job)(void*) = job_;
            void* context = context_;
            hold.unlock();
            job(context);
            hold.lock();
            if (++ended_ == begun_) done_.notify_one();
        }
    }

    std::mutex busy_;  // held by the caller whose job is running
    std::mutex lock_;  // guards everything below
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    void (*job_)(void*) = nullptr;
    void* context_ = nullptr;
    unsigned long generation_ = 0;
    size_t wanted_ = 0, begun_ = 0, ended_ = 0;
    bool stopping_ = false;
};

}  // namespace

size_t usableCores() {
#ifdef __EMSCRIPTEN__
    // The web build is single-threaded: every slice runs on the calling thread.
    return 1;
#else
    static const size_t cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            return static_cast<size_t>(CPU_COUNT(&set));
        return static_cast<size_t>(std::max(1u, std::thread::hardware_concurrency()));
    }();
    return cores;
#endif
}

void runWithHelpers(size_t helpers, void (*callerJob)(void*), void (*helperJob)(void*), void* context) {
    static Helpers pool;
    pool.run(helpers, callerJob, helperJob, context);
}

}  // namespace luma::detail
