// When the side ad is due to be replaced: visible time is credited frame by
// frame, at most one step a frame, against the period the service suggested.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace core::ad_rotation {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

struct RotationRules {
    Duration step{};                  // the most one observe() credits
    std::optional<Duration> interval; // none: the ad does not rotate
    std::uint32_t cap = 0;            // the most rotations of one ad chain
};

struct Rotation {
    Duration elapsed{}; // never beyond the interval
    std::optional<TimePoint> last;
    std::uint32_t count = 0; // rotations since the last fresh side ad
    bool due = false;

    // One frame; true exactly when this call made the timer due. Time that
    // passes while not visible, due or capped is never credited later.
    bool observe(TimePoint now, bool visible, const RotationRules& rules);
    // Elapsed back to zero and not due; count and last stay.
    void restart();
};

// 0: no rotation; else clamped to 30..600 seconds.
std::optional<std::chrono::seconds> refresh_interval(std::uint32_t seconds);

} // namespace core::ad_rotation
