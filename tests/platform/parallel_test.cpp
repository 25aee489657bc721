// Work spread over threads: every index once, whatever the count, and nested work kept
// on the thread that started it.
#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using luma::parallelSlices;

TEST(ParallelSlices, EveryIndexRunsExactlyOnce) {
    struct Case {
        size_t count, minPerThread;
    };
    for (Case c :
         {Case{0, 4}, Case{1, 4}, Case{7, 4}, Case{64, 64}, Case{200, 4}, Case{2000, 64}, Case{10007, 1}}) {
        SCOPED_TRACE(c.count);
        std::vector<std::atomic<int>> seen(c.count);
        parallelSlices(c.count, c.minPerThread, [&](size_t from, size_t to) {
            ASSERT_LE(from, to);
            ASSERT_LE(to, c.count);
            for (size_t i = from; i < to; ++i) seen[i].fetch_add(1);
        });
        for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(seen[i].load(), 1) << "index " << i;
    }
}

TEST(ParallelSlices, NestedWorkStaysOnItsThread) {
    std::atomic<int> nestedElsewhere{0}, total{0};
    parallelSlices(64, 1, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const auto self = std::this_thread::get_id();
            parallelSlices(100, 1, [&](size_t a, size_t b) {
                if (std::this_thread::get_id() != self) nestedElsewhere.fetch_add(1);
                total.fetch_add(static_cast<int>(b - a));
            });
        }
    });
    EXPECT_EQ(nestedElsewhere.load(), 0);
    EXPECT_EQ(total.load(), 64 * 100);
    // Back on the calling thread, work spreads again.
    EXPECT_FALSE(luma::inParallelSlice);
}

// The helper threads are shared: callers on two threads at once, round after round, each
// still get every index of their own work run once.
TEST(ParallelSlices, CallersOnSeveralThreadsShareTheHelpers) {
    constexpr size_t kCount = 500;
    auto caller = [](std::atomic<int>& wrong) {
        for (int round = 0; round < 200; ++round) {
            std::vector<std::atomic<int>> seen(kCount);
            parallelSlices(kCount, 4, [&](size_t from, size_t to) {
                for (size_t i = from; i < to; ++i) seen[i].fetch_add(1);
            });
            for (auto& s : seen)
                if (s.load() != 1) wrong.fetch_add(1);
        }
    };
    std::atomic<int> wrongA{0}, wrongB{0};
    std::thread other(caller, std::ref(wrongB));
    caller(wrongA);
    other.join();
    EXPECT_EQ(wrongA.load(), 0);
    EXPECT_EQ(wrongB.load(), 0);
}
