// Runs an operation again after network failures, waiting the policy's delay
// between attempts. Any other outcome, or the last allowed attempt, is final.
// Waits end early, with Cancelled, once the given CancelToken fires.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/retry/retry_policy.hpp"
#include "core/runtime/runtime.hpp"

namespace core::retry {

// Waits on a steady_timer of the awaiting coroutine's executor; no thread is blocked.
struct TimerSleep {
    const CancelToken* cancel = nullptr;
    runtime::Task<Result<void>> operator()(Span wait) const;
};

// Waits on the calling thread, for job threads that are not coroutines.
struct ThreadSleep {
    const CancelToken* cancel = nullptr;
    Result<void> operator()(Span wait) const;
};

inline bool should_retry(const CoreError& error, std::uint32_t attempt, const RetryPolicy& policy) {
    return error.is(ErrorKind::Network) && attempt + 1 < policy.limit();
}

// `op(attempt)` returns Task<Result<T>>; `sleep(Span)` returns Task<Result<void>>.
template <typename Op, typename Sleep = TimerSleep>
std::invoke_result_t<Op&, std::uint32_t> with_retries(RetryPolicy policy, Op op, Sleep sleep = {}) {
    for (std::uint32_t attempt = 0;; ++attempt) {
        auto outcome = co_await op(attempt);
        if (outcome || !should_retry(outcome.error(), attempt, policy))
            co_return outcome;
        Result<void> slept = co_await sleep(policy.delay(attempt));
        if (!slept)
            co_return fail(std::move(slept).error());
    }
}

// The blocking twin: `op(attempt)` returns Result<T>; `sleep(Span)` returns Result<void>.
template <typename Op, typename Sleep = ThreadSleep>
std::invoke_result_t<Op&, std::uint32_t> retry_blocking(RetryPolicy policy, Op op, Sleep sleep = {}) {
    for (std::uint32_t attempt = 0;; ++attempt) {
        auto outcome = op(attempt);
        if (outcome || !should_retry(outcome.error(), attempt, policy))
            return outcome;
        TRY(sleep(policy.delay(attempt)));
    }
}

} // namespace core::retry
