#include "core/offline/fair_use_engine.hpp"

#include <algorithm>

#include "core/text/utf8.hpp"

namespace core::offline {
namespace {

using namespace std::chrono_literals;

void roll(auto& window, FairUseLimiter::Clock::time_point now, FairUseLimiter::Clock::duration length) {
    if (window.used == 0 || now - window.start >= length) {
        window.start = now;
        window.used = 0;
    }
}

} // namespace

FairUseLimiter::FairUseLimiter(std::uint64_t per_minute, std::uint64_t per_day)
    : m_state(std::make_shared<State>()), m_per_minute(per_minute), m_per_day(per_day) {}

Result<void> FairUseLimiter::check_locked(State& state, std::uint64_t minute_chars, std::uint64_t day_chars, bool strict,
                                          Clock::time_point now) const {
    roll(state.minute, now, 60s);
    roll(state.day, now, 24h);
    std::uint64_t per_minute = strict ? m_per_minute / m_divisor : m_per_minute;
    std::uint64_t per_day = strict ? m_per_day / m_divisor : m_per_day;
    if (state.day.used + day_chars > per_day)
        return fail(CoreError::fair_use(FairLimit::Day));
    if (state.minute.used + minute_chars > per_minute)
        return fail(CoreError::fair_use(FairLimit::Minute));
    return {};
}

Result<void> FairUseLimiter::check(std::uint64_t minute_chars, std::uint64_t day_chars, Clock::time_point now) const {
    bool strict = m_state->automation.load();
    std::lock_guard lock(m_state->lock);
    return check_locked(*m_state, minute_chars, day_chars, strict, now);
}

Result<void> FairUseLimiter::take(std::uint64_t chars, Clock::time_point now) const {
    bool strict = m_state->automation.load();
    {
        std::lock_guard lock(m_state->lock);
        TRY(check_locked(*m_state, chars, chars, strict, now));
        m_state->minute.used += chars;
        m_state->day.used += chars;
    }
    if (strict)
        m_state->suspected.fetch_add(1);
    return {};
}

translate::SharedEngine FairUse::guard(translate::SharedEngine inner, const FairRules& rules) const {
    return std::make_shared<FairUseEngine>(std::move(inner), limiter(rules), rules.chunk_chars);
}

// A long document only needs its first chunk to fit in the current minute;
// the whole of it must fit in what is left of the day.
Result<void> FairUseEngine::admit(std::uint64_t chars, std::string_view from, std::string_view to) const {
    std::uint64_t minute = m_chunk_chars == 0 ? chars : std::min(chars, m_chunk_chars);
    TRY(m_limiter.check(minute, chars, FairUseLimiter::Clock::now()));
    return m_inner->admit(chars, from, to);
}

runtime::Task<Result<std::string>> FairUseEngine::translate_chunk(std::string text, std::string from, std::string to,
                                                                  CancelToken abandon) const {
    auto taken = m_limiter.take(text::utf8::length(text), FairUseLimiter::Clock::now());
    CO_TRY(std::move(taken));
    co_return co_await m_inner->translate_chunk(std::move(text), std::move(from), std::move(to), std::move(abandon));
}

} // namespace core::offline
