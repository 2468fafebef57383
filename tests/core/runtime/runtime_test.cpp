/*
 * Exercises the coroutine runtime by handing tasks to block_on and checking the results on the
 * test thread. Blocking work, a timer and error passing are covered, on a local Runtime or on the
 * shared one. Failures travel as Result values, so the tests compare error texts.
 */
#include "core/runtime/runtime.hpp"

#include <atomic>
#include <string>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "core/error/core_error.hpp"

namespace core::runtime {
namespace {

// The blocking work is awaited before the sign is checked, so -1 goes through it too and its text
// is then dropped. The lambda copies n.
Task<Result<std::string>> fetch(Runtime& rt, int n) {
    auto text = co_await rt.spawn_blocking([n] { return std::to_string(n * 2); });
    if (n < 0)
        co_return fail(CoreError::network("negative"));
    co_return text;
}

TEST(Runtime, BlockOnRunsCoroutinesAndBlockingWork) {
    Runtime rt(2, 2);
    EXPECT_EQ(rt.block_on(fetch(rt, 21)).value(), "42");
    EXPECT_EQ(rt.block_on(fetch(rt, -1)).error().text(), "network error: negative");
}

TEST(Runtime, TimersRunOnTheSharedContext) {
    auto& rt = Runtime::shared();
    std::atomic<bool> fired = false;
    // The closure is a temporary that lives until the end of this statement, which covers the
    // coroutine using its captures.
    rt.block_on([&]() -> Task<void> {
        asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(5));
        co_await timer.async_wait(asio::use_awaitable);
        fired = true;
    }());
    EXPECT_TRUE(fired);
}

} // namespace
} // namespace core::runtime

namespace core::runtime {
namespace {

Result<int> parse_digit(char c) {
    if (c < '0' || c > '9')
        return fail(CoreError::convert("not a digit"));
    return c - '0';
}

Task<Result<int>> sum_digits(std::string text) {
    int sum = 0;
    for (char c : text)
        sum += CO_TRY(parse_digit(c));
    co_return sum;
}

TEST(Runtime, CoTryPassesTheFirstErrorUpFromACoroutine) {
    auto& rt = Runtime::shared();
    EXPECT_EQ(rt.block_on(sum_digits("123")).value(), 6);
    EXPECT_EQ(rt.block_on(sum_digits("1x3")).error().text(), "conversion error: not a digit");
}

} // namespace
} // namespace core::runtime
