// How long to wait before each new attempt of an operation that failed for
// network reasons: doubling from `base`, capped at 2^16 times, saturating.
#pragma once

#include <chrono>
#include <cstdint>

namespace core::retry {

// Whole seconds plus nanoseconds, wide enough that no policy overflows it silently.
struct Span {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0; // below 1,000,000,000

    static constexpr Span max() { return {UINT64_MAX, 999'999'999}; }
    static Span from_millis(std::uint64_t millis) {
        return {millis / 1000, static_cast<std::uint32_t>(millis % 1000 * 1'000'000)};
    }
    // Saturates at the largest steady-clock duration.
    std::chrono::nanoseconds as_chrono() const;
    friend bool operator==(const Span&, const Span&) = default;
    friend auto operator<=>(const Span&, const Span&) = default;
};

struct RetryPolicy {
    Span base;                  // wait before the second attempt
    std::uint32_t attempts = 1; // the most attempts in all; below 1 counts as 1

    // The wait after attempt `attempt` (counted from 0) failed; never fails.
    Span delay(std::uint32_t attempt) const;
    std::uint32_t limit() const { return attempts == 0 ? 1 : attempts; }
};

} // namespace core::retry
