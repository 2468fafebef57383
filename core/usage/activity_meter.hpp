// Active time: frame time that passes while the window has focus and the
// user gave input within the idle window.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace core::usage {

class ActivityMeter {
public:
    using Clock = std::chrono::steady_clock;

    explicit ActivityMeter(std::uint64_t idle_secs);

    // Once a frame. Counts the time since the last tick when it is active and
    // returns the whole minutes gathered, keeping the rest for later ticks.
    std::uint32_t tick(Clock::time_point now, bool focused, bool input);

private:
    Clock::duration m_idle;
    std::optional<Clock::time_point> m_last_tick;
    std::optional<Clock::time_point> m_last_input;
    Clock::duration m_active{};
};

} // namespace core::usage
