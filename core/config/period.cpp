/*
 * Converts a count in a given unit to milliseconds, cutting long results to max_period.
 */
#include "core/config/period.hpp"

namespace core::config {

std::chrono::milliseconds period(std::uint64_t value, PeriodUnit unit) {
    std::uint64_t per_unit = 1;
    switch (unit) {
    case PeriodUnit::Milliseconds: per_unit = 1; break;
    case PeriodUnit::Seconds: per_unit = 1000; break;
    case PeriodUnit::Minutes: per_unit = 60'000; break;
    case PeriodUnit::Hours: per_unit = 3'600'000; break;
    }
    const auto cap = static_cast<std::uint64_t>(max_period.count());
    // Dividing the cap keeps the multiplication below from overflowing: for hours it is
    // 3153600000000 / 3600000 = 876000, so 876001 gives max_period.
    if (value > cap / per_unit)
        return max_period;
    return std::chrono::milliseconds(static_cast<std::int64_t>(value * per_unit));
}

} // namespace core::config
