#pragma once
// Runs work(from, to) over slices of [0, count) on up to one thread per core (the calling
// one included) and returns when all are done. Each slice runs once, on one thread. Only
// for work that touches nothing shared but what it only reads, and does not throw: the
// copies and file parses of a large restore.
//
// The helper threads are started once, the first time they are wanted, and then wait for
// the next call. Starting threads at every call cost more than some whole calls, and
// every dead thread left its memory behind for the allocator to take back later.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <thread>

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

// make(i) for every i in [0, count), on the helper threads and the calling thread, and
// use(i) on the calling thread alone, in order of i, each as soon as its make(i) has
// returned: the caller works through the first results while later ones are still being
// made, and makes some itself whenever the next one is not ready. The rules of
// parallelSlices hold for make, which must not throw; use(i) may touch anything except
// what the makes read. An exception from use(i) stops the rest (makes already begun
// finish first) and is thrown from here.
template <class Make, class Use>
void parallelInOrder(size_t count, size_t minPerThread, Make&& make, Use&& use) {
    const size_t threads = detail::threadsFor(count, minPerThread);
    if (threads < 2 || inParallelSlice) {
        for (size_t i = 0; i < count; ++i) {
            make(i);
            use(i);
        }
        return;
    }
    struct Job {
        Make& make;
        Use& use;
        size_t count;
        size_t slice;
        std::unique_ptr<std::atomic<bool>[]> ready;
        std::atomic<size_t> next{0};
        std::atomic<bool> stop{false};
        std::exception_ptr error;
        std::atomic<bool> failed{false};  // a helper threw: its error waits in helperError
        std::exception_ptr helperError;
        // Claims the next slice and makes it; false when none is left.
        bool makeSlice() {
            if (stop.load(std::memory_order_relaxed)) return false;
            size_t from = next.fetch_add(slice, std::memory_order_relaxed);
            if (from >= count) return false;
            for (size_t i = from, to = std::min(from + slice, count); i < to; ++i) {
                make(i);
                ready[i].store(true, std::memory_order_release);
            }
            return true;
        }
        static void helper(void* p) {
            Job& j = *static_cast<Job*>(p);
            try {
                while (j.makeSlice()) {
                }
            } catch (...) {
                // Its slice is never ready: the caller stops waiting for it.
                if (!j.failed.exchange(true)) j.helperError = std::current_exception();
                j.stop.store(true, std::memory_order_relaxed);
            }
        }
        static void caller(void* p) {
            Job& j = *static_cast<Job*>(p);
            try {
                for (size_t i = 0; i < j.count; ++i) {
                    // Not ready: a helper is on it, or nobody is yet and this thread helps.
                    while (!j.ready[i].load(std::memory_order_acquire)) {
                        if (j.failed.load(std::memory_order_acquire)) return;
                        if (!j.makeSlice()) std::this_thread::yield();
                    }
                    j.use(i);
                }
            } catch (...) {
                j.error = std::current_exception();
                j.stop.store(true, std::memory_order_relaxed);
            }
        }
    } job{make, use, count, detail::sliceFor(count, threads), std::make_unique<std::atomic<bool>[]>(count)};
    detail::runWithHelpers(threads - 1, &Job::caller, &Job::helper, &job);
    if (job.error) std::rethrow_exception(job.error);
    if (job.helperError) std::rethrow_exception(job.helperError);
}

}  // namespace luma
