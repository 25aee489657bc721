#pragma once
// Runs work(from, to) over slices of [0, count) on a few threads (the calling one
// included) and returns when all are done. Only for work that touches nothing shared
// but what it only reads: the copies and file parses of a large restore.

#include <algorithm>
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
        {std::max(1u, std::thread::hardware_concurrency()), 8, count / std::max<size_t>(minPerThread, 1)});
    if (threads < 2 || inParallelSlice) {
        work(size_t{0}, count);
        return;
    }
    size_t chunk = (count + threads - 1) / threads;
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back([&work, from = std::min(t * chunk, count), to = std::min((t + 1) * chunk, count)] {
            inParallelSlice = true;
            work(from, to);
        });
    inParallelSlice = true;
    work(size_t{0}, std::min(chunk, count));
    inParallelSlice = false;
    for (auto& th : pool) th.join();
}

}  // namespace luma
