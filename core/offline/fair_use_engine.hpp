// The fair-use guard of offline translation: a wrapper engine that refuses
// requests past the characters-per-minute or per-day limit. Characters are
// counted per chunk as they are translated, so chunks that reach the offline
// engine through the hybrid engine's fallback count as well.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "core/translate/translation_engine.hpp"

namespace core::offline {

// Copies share one count; the clock is a parameter so tests can move it.
class FairUseLimiter {
public:
    using Clock = std::chrono::steady_clock;
    FairUseLimiter(std::uint64_t per_minute, std::uint64_t per_day);

    // Refuses when `chars` more would pass a limit; counts nothing.
    Result<void> check(std::uint64_t chars, Clock::time_point now) const;
    // check(), then counts the characters.
    Result<void> take(std::uint64_t chars, Clock::time_point now) const;

private:
    struct Window {
        Clock::time_point start{};
        std::uint64_t used = 0;
    };
    struct State {
        std::mutex lock;
        Window minute, day;
    };
    Result<void> check_locked(State& state, std::uint64_t chars, Clock::time_point now) const;

    std::shared_ptr<State> m_state;
    std::uint64_t m_per_minute;
    std::uint64_t m_per_day;
};

class FairUseEngine final : public translate::TranslationEngine {
public:
    FairUseEngine(translate::SharedEngine inner, FairUseLimiter limiter)
        : m_inner(std::move(inner)), m_limiter(std::move(limiter)) {}

    Result<std::vector<translate::Language>> languages() const override { return m_inner->languages(); }
    Result<void> admit(std::uint64_t chars, std::string_view from, std::string_view to) const override;
    runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string from, std::string to,
                                                       CancelToken abandon) const override;

private:
    translate::SharedEngine m_inner;
    FairUseLimiter m_limiter;
};

} // namespace core::offline
