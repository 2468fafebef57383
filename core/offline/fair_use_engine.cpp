#include "core/offline/fair_use_engine.hpp"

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

Result<void> FairUseLimiter::check_locked(State& state, std::uint64_t chars, Clock::time_point now) const {
    roll(state.minute, now, 60s);
    roll(state.day, now, 24h);
    if (state.day.used + chars > m_per_day)
        return fail(CoreError::fair_use(FairLimit::Day));
    if (state.minute.used + chars > m_per_minute)
        return fail(CoreError::fair_use(FairLimit::Minute));
    return {};
}

Result<void> FairUseLimiter::check(std::uint64_t chars, Clock::time_point now) const {
    std::lock_guard lock(m_state->lock);
    return check_locked(*m_state, chars, now);
}

Result<void> FairUseLimiter::take(std::uint64_t chars, Clock::time_point now) const {
    std::lock_guard lock(m_state->lock);
    TRY(check_locked(*m_state, chars, now));
    m_state->minute.used += chars;
    m_state->day.used += chars;
    return {};
}

Result<void> FairUseEngine::admit(std::uint64_t chars, std::string_view from, std::string_view to) const {
    TRY(m_limiter.check(chars, FairUseLimiter::Clock::now()));
    return m_inner->admit(chars, from, to);
}

runtime::Task<Result<std::string>> FairUseEngine::translate_chunk(std::string text, std::string from, std::string to,
                                                                  CancelToken abandon) const {
    auto taken = m_limiter.take(text::utf8::length(text), FairUseLimiter::Clock::now());
    CO_TRY(std::move(taken));
    co_return co_await m_inner->translate_chunk(std::move(text), std::move(from), std::move(to), std::move(abandon));
}

} // namespace core::offline
