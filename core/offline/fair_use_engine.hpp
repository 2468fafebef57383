// The fair-use guard of offline translation: a wrapper engine that refuses
// requests past the characters-per-minute or per-day limit. Characters are
// counted per chunk as they are translated, so chunks that reach the offline
// engine through the hybrid engine's fallback count as well. While automation
// is suspected both limits are divided by the rules' divisor.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "core/translate/translation_engine.hpp"

namespace core::offline {

// What a guard needs besides the shared state, fixed when it is built.
struct FairRules {
    std::uint64_t per_minute = 0;
    std::uint64_t per_day = 0;
    std::uint64_t automation_divisor = 1; // 0 counts as 1
    std::uint64_t chunk_chars = 0;        // the largest chunk a client sends; 0: no bound
    friend bool operator==(const FairRules&, const FairRules&) = default;
};

// The two caps of a window pair.
struct FairLimits {
    std::uint64_t per_minute = 0;
    std::uint64_t per_day = 0;
    // Both caps divided by `divisor`; 0 counts as 1.
    FairLimits strict(std::uint64_t divisor) const;
    friend bool operator==(const FairLimits&, const FairLimits&) = default;
};

// The charges of the last day, oldest first; memory only.
class FairWindow {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration minute = std::chrono::seconds(60);
    static constexpr Clock::duration day = std::chrono::seconds(86400);

    // Drops what left the day, then tests the day cap before the minute cap.
    std::expected<void, FairLimit> check(Clock::time_point now, std::uint64_t minute_chars, std::uint64_t day_chars,
                                  const FairLimits& limits);
    // check() with `chars` for both, recording them when it passes.
    std::expected<void, FairLimit> admit(Clock::time_point now, std::uint64_t chars, const FairLimits& limits);
    // Characters of the entries younger than `length`.
    std::uint64_t used_since(Clock::time_point now, Clock::duration length) const;
    // When enough of the minute will have passed for `chars` to fit; none when
    // they never fit in a minute.
    std::optional<Clock::time_point> minute_room(Clock::time_point now, std::uint64_t chars,
                                                 const FairLimits& limits) const;

private:
    struct Entry {
        Clock::time_point at;
        std::uint64_t chars = 0;
    };
    std::deque<Entry> m_entries;
};

// Copies share one record; the clock is a parameter so tests can move it.
class FairUseLimiter {
public:
    using Clock = FairWindow::Clock;
    FairUseLimiter(std::uint64_t per_minute, std::uint64_t per_day);

    // Refuses when `chars` more would pass a cap; records nothing.
    Result<void> check(std::uint64_t chars, Clock::time_point now) const { return check(chars, chars, now); }
    // The minute and the day tested with their own counts.
    Result<void> check(std::uint64_t minute_chars, std::uint64_t day_chars, Clock::time_point now) const;
    // check(), then records the characters in the same locked step.
    Result<void> take(std::uint64_t chars, Clock::time_point now) const;
    // When take() of `chars`, refused for the minute, could pass; none when it never can.
    std::optional<Clock::time_point> minute_room(std::uint64_t chars, Clock::time_point now) const;

private:
    friend class FairUse;
    friend class FairUseEngine;
    struct State {
        std::mutex lock;
        FairWindow window;
        std::atomic<bool> automation{false};
        std::atomic<std::uint32_t> suspected{0}; // charges made while automation was suspected
        std::atomic<std::uint32_t> in_flight{0}; // chunks being translated or waiting for room
    };
    FairUseLimiter(std::shared_ptr<State> state, std::uint64_t per_minute, std::uint64_t per_day, std::uint64_t divisor)
        : m_state(std::move(state)), m_limits{per_minute, per_day}, m_divisor(divisor) {}
    FairLimits limits(bool strict) const { return strict ? m_limits.strict(m_divisor) : m_limits; }

    std::shared_ptr<State> m_state;
    FairLimits m_limits;
    std::uint64_t m_divisor = 1;
};

// The one fair-use state of the process: the windows, the automation flag and
// the count of charges made under suspicion. Copies share all three.
class FairUse {
public:
    FairUse() : m_state(std::make_shared<FairUseLimiter::State>()) {}

    void set_automation(bool suspected) const { m_state->automation.store(suspected); }
    bool automation() const { return m_state->automation.load(); }
    // The charges made under suspicion since the last call.
    std::uint32_t take_suspected() const { return m_state->suspected.exchange(0); }
    // Whether an offline translation is under way: a user waiting for one is
    // not idle in the sense of the automation rule.
    bool translating() const { return m_state->in_flight.load() != 0; }
    // Counts as a translation under way while it lives.
    class InFlight {
    public:
        explicit InFlight(std::shared_ptr<FairUseLimiter::State> state) : m_state(std::move(state)) {
            m_state->in_flight.fetch_add(1);
        }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
        ~InFlight() { m_state->in_flight.fetch_sub(1); }

    private:
        std::shared_ptr<FairUseLimiter::State> m_state;
    };
    InFlight in_flight() const { return InFlight(m_state); }

    FairUseLimiter limiter(const FairRules& rules) const {
        return FairUseLimiter(m_state, rules.per_minute, rules.per_day, rules.automation_divisor);
    }
    // `inner` behind the limits of `rules` over this shared state.
    translate::SharedEngine guard(translate::SharedEngine inner, const FairRules& rules) const;

private:
    std::shared_ptr<FairUseLimiter::State> m_state;
};

// The clock and the wait of a guard; tests pass their own.
class FairPace {
public:
    virtual ~FairPace() = default;
    virtual FairWindow::Clock::time_point now() const { return FairWindow::Clock::now(); }
    // Succeeds at `until`, or fails with Cancelled once `cancel` is set.
    virtual runtime::Task<Result<void>> wait_until(FairWindow::Clock::time_point until, const CancelToken& cancel) const;
};

class FairUseEngine final : public translate::TranslationEngine {
public:
    // `chunk_chars` bounds what one request must fit in the current minute.
    FairUseEngine(translate::SharedEngine inner, FairUseLimiter limiter, std::uint64_t chunk_chars = 0,
                  std::shared_ptr<const FairPace> pace = std::make_shared<FairPace>())
        : m_inner(std::move(inner)), m_limiter(std::move(limiter)), m_chunk_chars(chunk_chars), m_pace(std::move(pace)) {}

    Result<std::vector<translate::Language>> languages() const override { return m_inner->languages(); }
    Result<void> admit(std::uint64_t chars, std::string_view from, std::string_view to) const override;
    runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string from, std::string to,
                                                       CancelToken abandon) const override;

private:
    translate::SharedEngine m_inner;
    FairUseLimiter m_limiter;
    std::uint64_t m_chunk_chars;
    std::shared_ptr<const FairPace> m_pace;
};

} // namespace core::offline
