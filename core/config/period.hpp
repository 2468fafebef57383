// Period settings (`_ms`, `_secs`, `_minutes`, `_hours` keys) as durations.
// Every consumer converts through here: the readers allow any value up to the
// signed 64-bit maximum, which as nanoseconds or added to the clock overflows.
#pragma once

#include <chrono>
#include <cstdint>

namespace core::config {

enum class PeriodUnit : std::uint8_t { Milliseconds, Seconds, Minutes, Hours };

// Longer periods are cut to this, far beyond any real interval and safe to
// add to any clock's current time.
inline constexpr std::chrono::milliseconds max_period = std::chrono::hours(24 * 365 * 100);

std::chrono::milliseconds period(std::uint64_t value, PeriodUnit unit);

// `from` plus the period, without overflow.
template <typename Clock, typename Duration>
std::chrono::time_point<Clock, Duration> after_period(std::chrono::time_point<Clock, Duration> from,
                                                      std::uint64_t value, PeriodUnit unit) {
    auto step = std::chrono::duration_cast<Duration>(period(value, unit));
    if (from > std::chrono::time_point<Clock, Duration>::max() - step)
        return std::chrono::time_point<Clock, Duration>::max();
    return from + step;
}

} // namespace core::config
