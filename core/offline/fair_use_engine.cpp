#include "core/offline/fair_use_engine.hpp"

#include <algorithm>

#include "core/retry/retry.hpp"
#include "core/text/utf8.hpp"

namespace core::offline {
namespace {

using Clock = FairWindow::Clock;

// An entry from the future is as old as one charged now.
Clock::duration age(Clock::time_point now, Clock::time_point at) { return now > at ? now - at : Clock::duration::zero(); }

// Sums stay below 2^64 as long as each charge is a chunk's length, but a cap
// is compared without adding to keep the sum of a huge request from wrapping.
bool over(std::uint64_t used, std::uint64_t more, std::uint64_t cap) { return used > cap || more > cap - used; }

} // namespace

FairLimits FairLimits::strict(std::uint64_t divisor) const {
    const std::uint64_t by = divisor == 0 ? 1 : divisor;
    return {per_minute / by, per_day / by};
}

std::uint64_t FairWindow::used_since(Clock::time_point now, Clock::duration length) const {
    std::uint64_t sum = 0;
    for (auto it = m_entries.rbegin(); it != m_entries.rend() && age(now, it->at) < length; ++it)
        sum += it->chars;
    return sum;
}

std::expected<void, FairLimit> FairWindow::check(Clock::time_point now, std::uint64_t minute_chars,
                                                 std::uint64_t day_chars, const FairLimits& limits) {
    while (!m_entries.empty() && age(now, m_entries.front().at) >= day)
        m_entries.pop_front();
    if (over(used_since(now, day), day_chars, limits.per_day))
        return std::unexpected(FairLimit::Day);
    if (over(used_since(now, minute), minute_chars, limits.per_minute))
        return std::unexpected(FairLimit::Minute);
    return {};
}

std::expected<void, FairLimit> FairWindow::admit(Clock::time_point now, std::uint64_t chars, const FairLimits& limits) {
    auto passed = check(now, chars, chars, limits);
    if (passed)
        m_entries.push_back({now, chars});
    return passed;
}

std::optional<Clock::time_point> FairWindow::minute_room(Clock::time_point now, std::uint64_t chars,
                                                         const FairLimits& limits) const {
    if (chars > limits.per_minute)
        return std::nullopt;
    // Entries leave the minute oldest first: find the one whose leaving makes room.
    std::uint64_t used = used_since(now, minute);
    for (const Entry& entry : m_entries) {
        if (age(now, entry.at) >= minute)
            continue;
        if (used + chars <= limits.per_minute)
            break;
        used -= entry.chars;
        if (used + chars <= limits.per_minute)
            return entry.at + minute;
    }
    return now;
}

FairUseLimiter::FairUseLimiter(std::uint64_t per_minute, std::uint64_t per_day)
    : m_state(std::make_shared<State>()), m_limits{per_minute, per_day} {}

Result<void> FairUseLimiter::check(std::uint64_t minute_chars, std::uint64_t day_chars, Clock::time_point now) const {
    const FairLimits caps = limits(m_state->automation.load());
    std::lock_guard lock(m_state->lock);
    if (auto passed = m_state->window.check(now, minute_chars, day_chars, caps); !passed)
        return fail(CoreError::fair_use(passed.error()));
    return {};
}

Result<void> FairUseLimiter::take(std::uint64_t chars, Clock::time_point now) const {
    const bool strict = m_state->automation.load();
    {
        std::lock_guard lock(m_state->lock);
        if (auto passed = m_state->window.admit(now, chars, limits(strict)); !passed)
            return fail(CoreError::fair_use(passed.error()));
    }
    if (strict)
        m_state->suspected.fetch_add(1);
    return {};
}

std::optional<Clock::time_point> FairUseLimiter::minute_room(std::uint64_t chars, Clock::time_point now) const {
    const FairLimits caps = limits(m_state->automation.load());
    std::lock_guard lock(m_state->lock);
    return m_state->window.minute_room(now, chars, caps);
}

runtime::Task<Result<void>> FairPace::wait_until(Clock::time_point until, const CancelToken& cancel) const {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    Result<void> slept = co_await retry::TimerSleep{&cancel}(
        retry::Span::from_millis(static_cast<std::uint64_t>(std::max<std::int64_t>(wait.count(), 1))));
    co_return slept;
}

translate::SharedEngine FairUse::guard(translate::SharedEngine inner, const FairRules& rules) const {
    return std::make_shared<FairUseEngine>(std::move(inner), limiter(rules), rules.chunk_chars);
}

// A long document only needs its first chunk to fit in the current minute;
// the whole of it must fit in what is left of the day.
Result<void> FairUseEngine::admit(std::uint64_t chars, std::string_view from, std::string_view to) const {
    std::uint64_t minute = m_chunk_chars == 0 ? chars : std::min(chars, m_chunk_chars);
    TRY(m_limiter.check(minute, chars, m_pace->now()));
    return m_inner->admit(chars, from, to);
}

// The request was admitted for the day, so a chunk refused only for the
// minute waits until the minute has room for it.
runtime::Task<Result<std::string>> FairUseEngine::translate_chunk(std::string text, std::string from, std::string to,
                                                                  CancelToken abandon) const {
    const std::uint64_t chars = text::utf8::length(text);
    const FairUse::InFlight running(m_limiter.m_state);
    while (true) {
        const Clock::time_point now = m_pace->now();
        Result<void> taken = m_limiter.take(chars, now);
        if (taken)
            break;
        const std::optional<FairLimit> limit = taken.error().fair_limit();
        const std::optional<Clock::time_point> room =
            limit == FairLimit::Minute ? m_limiter.minute_room(chars, now) : std::nullopt;
        if (!room)
            co_return fail(std::move(taken.error()));
        Result<void> waited = co_await m_pace->wait_until(*room, abandon);
        CO_TRY(std::move(waited));
    }
    co_return co_await m_inner->translate_chunk(std::move(text), std::move(from), std::move(to), std::move(abandon));
}

} // namespace core::offline
