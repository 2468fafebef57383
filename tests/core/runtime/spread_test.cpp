/*
 * Counts how often spread runs its callback for each index, using atomic counters because pieces
 * may run on different threads. The tests cover small and zero counts, callbacks that throw, and
 * calls made from inside the shared blocking pool.
 */
#include "core/runtime/spread.hpp"

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include <asio/post.hpp>
#include <gtest/gtest.h>

#include "core/runtime/runtime.hpp"

namespace core::runtime {
namespace {

TEST(Spread, RunsEveryIndexOnce) {
    for (const std::size_t count : {0u, 1u, 2u, 37u}) {
        std::vector<std::atomic<int>> runs(count);
        spread(count, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << count << " " << i;
    }
}

TEST(Spread, TheFirstExceptionReachesTheCallerAfterEveryIndexRan) {
    std::vector<std::atomic<int>> runs(40);
    EXPECT_THROW(spread(runs.size(),
                        [&](std::size_t i) {
                            // Counted before the throw, so a failing index still shows one run.
                            // Indices 3, 13, 23 and 33 throw, yet the caller sees a single
                            // exception.
                            ++runs[i];
                            if (i % 10 == 3)
                                throw std::runtime_error("piece failed");
                        }),
                 std::runtime_error);
    for (const auto& ran : runs)
        EXPECT_EQ(ran.load(), 1);
}

// Every pool thread busy with a spread of its own: each caller does its work
// itself rather than wait for a pool thread that will never come free.
TEST(Spread, FinishesWhenCalledFromEveryPoolThread) {
    auto& pool = Runtime::shared().blocking_pool();
    // hardware_concurrency may return 0; the floor of 2 still gives 8 callers. With 8 hardware
    // threads there are 20.
    const std::size_t callers = 2 * std::max(2u, std::thread::hardware_concurrency()) + 4;
    std::atomic<std::size_t> total = 0;
    std::latch finished(static_cast<std::ptrdiff_t>(callers));
    for (std::size_t c = 0; c < callers; ++c)
        asio::post(pool, [&] {
            spread(64, [&](std::size_t) { ++total; });
            finished.count_down();
        });
    // The posted jobs refer to total and finished on this stack, so the test has to wait here for
    // all of them.
    finished.wait();
    EXPECT_EQ(total.load(), callers * 64);
}

} // namespace
} // namespace core::runtime
