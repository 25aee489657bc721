#pragma once
// Runs work(from, to) over slices of [0, count) on a few threads (the calling one
// included) and returns when all are done. Only for work that touches nothing shared
// but what it only reads: the copies and file parses of a large restore.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace luma {

template <class F>
void parallelSlices(size_t count, size_t minPerThread, F&& work) {
    size_t threads = std::min<size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 8, count / std::max<size_t>(minPerThread, 1)});
    if (threads < 2) {
        work(size_t{0}, count);
        return;
    }
    size_t chunk = (count + threads - 1) / threads;
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back([&work, from = std::min(t * chunk, count), to = std::min((t + 1) * chunk, count)] {
            work(from, to);
        });
    work(size_t{0}, std::min(chunk, count));
    for (auto& th : pool) th.join();
}

}  // namespace luma
