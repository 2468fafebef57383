#include "core/ad_rotation/ad_rotation.hpp"

#include <algorithm>

namespace core::ad_rotation {

bool Rotation::observe(TimePoint now, bool visible, const RotationRules& rules) {
    Duration delta{};
    if (last && now > *last)
        delta = now - *last;
    const Duration credit = std::min(delta, rules.step);
    last = now;
    if (!rules.interval || !visible || due || count >= rules.cap)
        return false;
    elapsed = std::min(elapsed + credit, *rules.interval);
    if (elapsed < *rules.interval)
        return false;
    due = true;
    return true;
}

void Rotation::restart() {
    elapsed = Duration{};
    due = false;
}

std::optional<std::chrono::seconds> refresh_interval(std::uint32_t seconds) {
    if (seconds == 0)
        return std::nullopt;
    return std::chrono::seconds(std::clamp<std::uint32_t>(seconds, 30, 600));
}

} // namespace core::ad_rotation
