#pragma once
// Runs work(from, to) over slices of [0, count) on up to one thread per core (the calling
// one included) and returns when all are done. Each slice runs once, on one thread. Only for work that
// touches nothing shared but what it only reads: the copies and file parses of a large restore.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace luma {

// True on a worker: work started from there runs on that thread alone, so nested
// slices never multiply the threads.
inline thread_local bool inParallelSlice = false;

template <class F>
void parallelSlices(size_t count, size_t minPerThread, F&& work) {
    size_t threads = std::min<size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 16, count / std::max<size_t>(minPerThread, 1)});
    if (threads < 2 || inParallelSlice) {
        work(size_t{0}, count);
        return;
    }
    // Small slices handed out as threads come free: a thread the system pauses holds up
    // only the slice it is on, not a fixed share of the work.
    size_t slice = std::max<size_t>(1, count / (threads * 8));
    std::atomic<size_t> next{0};
    auto run = [&] {
        inParallelSlice = true;
        for (;;) {
            size_t from = next.fetch_add(slice, std::memory_order_relaxed);
            if (from >= count) break;
            work(from, std::min(from + slice, count));
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(run);
    run();
    inParallelSlice = false;
    for (auto& th : pool) th.join();
}

}  // namespace luma
