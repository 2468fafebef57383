/*
 * Checks the retry delays, the coroutine and blocking retry loops, and the sleepers that wait
 * between attempts. Each loop case runs twice from the same scripted outcomes, once through
 * with_retries and once through retry_blocking, and both must give the same result and waits.
 * Those runs only record their waits; the RetrySleep tests wait for real and cancel through a
 * token.
 */
#include "core/retry/retry.hpp"

#include <vector>

#include <gtest/gtest.h>

using namespace core;
using namespace core::retry;

namespace {

struct DelayCase {
    const char* label;
    Span base;
    std::uint32_t attempt;
    Span expected;
};
// The delay is the base times 2^attempt, with the exponent held at 16: one second gives 8 s at
// attempt 3, and 65536 s at attempt 16 as at attempt 1000. In nanos_carry_capped, 65536 times
// 999'999'999 ns is 65536 s less 65536 ns, so 65535 s and 999'934'464 ns. In carry_reaches_top the
// carried second lands exactly on UINT64_MAX, which must not count as overflow.
const DelayCase delay_cases[] = {
    {"attempt0_is_base", {1, 0}, 0, {1, 0}},
    {"attempt3_is_eight_times", {1, 0}, 3, {8, 0}},
    {"attempt16_caps", {1, 0}, 16, {65536, 0}},
    {"attempt1000_caps", {1, 0}, 1000, {65536, 0}},
    {"attempt_max_caps", {1, 0}, UINT32_MAX, {65536, 0}},
    {"nanos_carry", {1, 500'000'000}, 1, {3, 0}},
    {"nanos_carry_capped", {0, 999'999'999}, 16, {65535, 999'934'464}},
    {"millis", Span::from_millis(250), 2, {1, 0}},
    {"near_max_saturates", {UINT64_MAX / 2 + 1, 0}, 1, Span::max()},
    {"max_saturates", Span::max(), 1, Span::max()},
    {"max_at_zero_is_itself", Span::max(), 0, Span::max()},
    {"carry_reaches_top", {UINT64_MAX / 2, 999'999'999}, 1, {UINT64_MAX, 999'999'998}},
    {"zero_base", {0, 0}, 9, {0, 0}},
};

class RetryDelay : public testing::TestWithParam<DelayCase> {};

TEST_P(RetryDelay, DoublesExactlyAndSaturates) {
    const auto& c = GetParam();
    // The policy's 4 attempts do not limit delay, which is asked here for attempt numbers far
    // above that.
    EXPECT_EQ((RetryPolicy{c.base, 4}.delay(c.attempt)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(RetryPolicy, RetryDelay, testing::ValuesIn(delay_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RetryPolicy, SpanSaturatesIntoChrono) {
    // The longest Span is more than a nanosecond count can hold, so it is clamped instead of
    // wrapping round.
    EXPECT_EQ(Span::max().as_chrono(), std::chrono::nanoseconds::max());
    EXPECT_EQ((Span{2, 5}.as_chrono()), std::chrono::nanoseconds(2'000'000'005));
}

// An operation scripted as a list of outcomes, and a sleeper that records.
struct Script {
    std::vector<Result<int>> outcomes;
    std::vector<std::uint32_t> attempts;
    std::vector<Span> waits;
};

runtime::Task<Result<int>> scripted(Script* script, std::uint32_t attempt) {
    script->attempts.push_back(attempt);
    // Attempts count from 0 and index the script directly. A loop that runs too often makes at()
    // throw instead of reading past the end.
    co_return script->outcomes.at(attempt);
}

struct RecordingSleep {
    Script* script;
    // A member coroutine keeps a pointer to its functor, not a copy, so the functor has to outlive
    // a suspended task.
    runtime::Task<Result<void>> operator()(Span wait) const {
        Script* target = script;
        target->waits.push_back(wait);
        co_return Result<void>{};
    }
};

// A wait follows a failure only when another attempt is left: four failures with four attempts
// give runs 4 and waits of 1, 2 and 4 s.
struct LoopCase {
    const char* label;
    std::uint32_t attempts;
    std::vector<Result<int>> outcomes;
    std::size_t runs;
    std::vector<Span> waits;
    Result<int> result;
};

const CoreError offline = CoreError::network("offline");

std::vector<LoopCase> loop_cases() {
    return {
        {"one_attempt_no_wait", 1, {fail(offline)}, 1, {}, fail(offline)},
        {"zero_counts_as_one", 0, {fail(offline)}, 1, {}, fail(offline)},
        {"four_failures", 4, {fail(offline), fail(offline), fail(offline), fail(offline)}, 4,
         {{1, 0}, {2, 0}, {4, 0}}, fail(offline)},
        {"success_after_two", 4, {fail(offline), fail(offline), 7}, 3, {{1, 0}, {2, 0}}, 7},
        {"other_error_is_final", 4, {fail(offline), fail(CoreError::config("bad"))}, 2, {{1, 0}},
         fail(CoreError::config("bad"))},
        {"cancel_is_final", 4, {fail(CoreError::cancelled())}, 1, {}, fail(CoreError::cancelled())},
    };
}

class RetryLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(RetryLoop, RetriesOnlyNetworkFailures) {
    const auto& c = GetParam();
    const RetryPolicy policy{{1, 0}, c.attempts};
    Script script{c.outcomes};
    auto result = runtime::Runtime::shared().block_on(
        with_retries(policy, [&script](std::uint32_t n) { return scripted(&script, n); }, RecordingSleep{&script}));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(script.attempts.size(), c.runs);
    EXPECT_EQ(script.waits, c.waits);

    // A fresh script, because attempts and waits pile up in the one the coroutine loop used.
    Script blocking{c.outcomes};
    const auto run = [&blocking](std::uint32_t n) {
        blocking.attempts.push_back(n);
        return blocking.outcomes.at(n);
    };
    const auto record = [&blocking](Span wait) -> Result<void> {
        blocking.waits.push_back(wait);
        return {};
    };
    auto twin = retry_blocking(policy, run, record);
    EXPECT_EQ(twin, c.result);
    EXPECT_EQ(blocking.waits, c.waits);
}

INSTANTIATE_TEST_SUITE_P(Retry, RetryLoop, testing::ValuesIn(loop_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RetrySleep, TimerWaitsAndStopsOnCancel) {
    auto& rt = runtime::Runtime::shared();
    EXPECT_TRUE(rt.block_on(TimerSleep{}(Span::from_millis(5))).has_value());
    CancelToken token;
    token.cancel();
    // A wait of centuries ends at once once cancelled.
    EXPECT_EQ(rt.block_on(TimerSleep{&token}(Span::max())), fail(CoreError::cancelled()));
    // ThreadSleep blocks the calling thread and returns its result directly, so it needs no
    // runtime.
    EXPECT_EQ(ThreadSleep{&token}(Span::max()), fail(CoreError::cancelled()));
    EXPECT_TRUE(ThreadSleep{}(Span::from_millis(1)).has_value());
}

TEST(RetrySleep, CancelDuringAWaitEndsIt) {
    CancelToken token;
    // The token is captured by value, so its copies must share one state for the cancel to reach
    // the sleeper.
    std::thread canceller([token] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        token.cancel();
    });
    // With an hour as the first delay, only the cancel can end this soon. The result must be the
    // cancellation, not the offline error that led to the wait.
    auto result = runtime::Runtime::shared().block_on(
        with_retries(RetryPolicy{Span{3600, 0}, 3},
                     [](std::uint32_t) -> runtime::Task<Result<int>> { co_return fail(offline); },
                     TimerSleep{&token}));
    // A std::thread that is still joinable when destroyed ends the program.
    canceller.join();
    EXPECT_EQ(result, fail(CoreError::cancelled()));
}

} // namespace
