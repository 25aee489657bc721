#pragma once
// Runs work(from, to) over slices of [0, count) on up to one thread per core (the calling
// one included) and returns when all are done. Each slice runs once, on one thread. Only
// for work that touches nothing shared but what it only reads, and does not throw: the
// template parses of a restore, the compositor's bands, the strips of pictures.
//
// The helper threads are started once, the first time they are wanted, and then wait for
// the next call. Starting threads at every call cost more than some whole calls, and
// every dead thread left its memory behind for the allocator to take back later.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>

namespace luma {

// True on a helper thread, and on the calling thread while it runs slices: work started
// from there runs on that thread alone, so nested slices never multiply the threads.
inline thread_local bool inParallelSlice = false;

namespace detail {
// Runs callerJob once on the calling thread and helperJob once on each of up to
// `helpers` helper threads that come free while the caller's own run lasts; returns when
// every run that began has returned. A helperJob must not throw; what callerJob throws is
// thrown from here once the helpers are done (the jobs below catch their helpers' own
// errors and throw them from the caller). A second caller, while the helpers are busy
// with another job, runs its callerJob alone.
void runWithHelpers(size_t helpers, void (*callerJob)(void*), void (*helperJob)(void*), void* context);
// The cores this process may run on (its affinity, which a container or taskset may
// narrow below the machine's count); at least 1.
size_t usableCores();
inline size_t threadsFor(size_t count, size_t minPerThread) {
    return std::min<size_t>({usableCores(), 16, count / std::max<size_t>(minPerThread, 1)});
}
// Small slices handed out as threads come free: a thread the system pauses holds up only
// the slice it is on, not a fixed share of the work.
inline size_t sliceFor(size_t count, size_t threads) {
    return std::max<size_t>(1, count / (threads * 8));
}
}  // namespace detail

template <class F>
void parallelSlices(size_t count, size_t minPerThread, F&& work) {
    const size_t threads = detail::threadsFor(count, minPerThread);
    if (threads < 2 || inParallelSlice) {
        work(size_t{0}, count);
        return;
    }
    struct Job {
        F& work;
        size_t count;
        size_t slice;
        std::atomic<size_t> next{0};
        // What a helper threw (short of memory, most likely), thrown again by the caller.
        std::atomic<bool> failed{false};
        std::exception_ptr error;
        static void run(void* p) {
            Job& j = *static_cast<Job*>(p);
            for (;;) {
                size_t from = j.next.fetch_add(j.slice, std::memory_order_relaxed);
                if (from >= j.count) break;
                j.work(from, std::min(from + j.slice, j.count));
            }
        }
        static void helper(void* p) {
            Job& j = *static_cast<Job*>(p);
            try {
                run(p);
            } catch (...) {
                j.next.store(j.count, std::memory_order_relaxed);
                if (!j.failed.exchange(true)) j.error = std::current_exception();
            }
        }
    } job{work, count, detail::sliceFor(count, threads)};
    detail::runWithHelpers(threads - 1, &Job::run, &Job::helper, &job);
    // Every helper has returned: its error, if any, is written.
    if (job.error) std::rethrow_exception(job.error);
}

}  // namespace luma
