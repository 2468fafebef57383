/*
 * Waits out a span in slices, on an asio timer for coroutines or by sleeping the calling thread.
 * Both loops check the token, stop when nothing is left, then wait one slice and subtract it, so a
 * cancellation is noticed between slices.
 */
#include "core/retry/retry.hpp"

#include <algorithm>
#include <thread>

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

namespace core::retry {
namespace {

using namespace std::chrono_literals;

// Without a token a wait is cut only to keep timer arithmetic in range.
std::chrono::nanoseconds slice_of(const CancelToken* cancel) { return cancel ? 100ms : 1h; }

Result<void> check(const CancelToken* cancel) { return cancel ? cancel->check() : Result<void>{}; }

} // namespace

runtime::Task<Result<void>> TimerSleep::operator()(Span wait) const {
    const CancelToken* token = cancel;
    auto left = wait.as_chrono();
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (true) {
        // Checked before the time left, so even a zero wait reports a cancellation.
        if (auto live = check(token); !live)
            co_return live;
        if (left <= 0ns)
            co_return Result<void>{};
        // With a token, 250 ms is waited as 100, 100 and 50 ms.
        const auto step = std::min(left, slice_of(token));
        timer.expires_after(step);
        std::error_code ignored;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        left -= step;
    }
}

Result<void> ThreadSleep::operator()(Span wait) const {
    auto left = wait.as_chrono();
    while (true) {
        // Returns the token's error at once, before the next slice is slept.
        TRY(check(cancel));
        if (left <= 0ns)
            return {};
        const auto step = std::min(left, slice_of(cancel));
        std::this_thread::sleep_for(step);
        left -= step;
    }
}

} // namespace core::retry
