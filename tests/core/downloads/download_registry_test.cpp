/*
 * Shows that a registry admits one holder per key at a time, that different keys do not block each
 * other, and that a copied registry shares its locks with the source. Threads enter the coroutines
 * through the shared runtime's block_on, and a key stays taken until its guard is destroyed.
 */
#include "core/downloads/download_registry.hpp"

#include <atomic>
#include <thread>
#include <vector>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <gtest/gtest.h>

namespace core::downloads {
namespace {

using runtime::Runtime;
using runtime::Task;

Task<void> hold(DownloadRegistry registry, std::string key, std::atomic<int>& inside, std::atomic<int>& most) {
    auto guard = co_await registry.acquire(key);
    int now = ++inside;
    most = std::max(most.load(), now);
    // Suspending while the guard is alive gives the other threads time to ask for the same key, so
    // a broken lock would let `inside` rise above 1.
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(2));
    co_await timer.async_wait(asio::use_awaitable);
    --inside;
}

TEST(DownloadRegistry, OneHolderPerKeyAcrossThreads) {
    DownloadRegistry registry;
    std::atomic<int> inside = 0, most = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { Runtime::shared().block_on(hold(registry, "/store/core.bin.enc", inside, most)); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(most.load(), 1);
}

TEST(DownloadRegistry, DifferentKeysDoNotWait) {
    DownloadRegistry registry;
    auto& rt = Runtime::shared();
    auto first = rt.block_on(registry.acquire("a"));
    EXPECT_FALSE(first.waited);
    // Would hang if "b" shared "a"'s lock.
    auto second = rt.block_on(registry.acquire("b"));
    EXPECT_FALSE(second.waited);
    DownloadRegistry copy = registry;
    std::atomic<bool> got = false;
    std::thread waiter([&] {
        auto again = rt.block_on(copy.acquire("a"));
        EXPECT_TRUE(again.waited);
        got = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(got); // a copy shares the map, so "a" is still held
    { auto release = std::move(first); }
    // `release` took over the guard and died with its block, which frees "a". Joining before the
    // next check makes `got` final.
    waiter.join();
    EXPECT_TRUE(got);
}

} // namespace
} // namespace core::downloads
