#include "core/usage/activity_meter.hpp"

#include <algorithm>
#include <limits>

namespace core::usage {

ActivityMeter::ActivityMeter(std::uint64_t idle_secs) {
    using std::chrono::duration_cast;
    // A window too long to represent means never idle.
    const auto longest = duration_cast<std::chrono::seconds>(Clock::duration::max()).count();
    m_idle = idle_secs >= static_cast<std::uint64_t>(longest)
                 ? Clock::duration::max()
                 : duration_cast<Clock::duration>(std::chrono::seconds(static_cast<std::int64_t>(idle_secs)));
}

std::uint32_t ActivityMeter::tick(Clock::time_point now, bool focused, bool input) {
    if (input)
        m_last_input = now;
    if (m_last_tick && now > *m_last_tick && focused && m_last_input && now - *m_last_input <= m_idle)
        m_active += std::min(now - *m_last_tick, m_idle); // a long pause between frames counts as the idle window
    m_last_tick = now;
    const auto minutes = std::chrono::floor<std::chrono::minutes>(m_active);
    m_active -= minutes;
    constexpr auto most = std::numeric_limits<std::uint32_t>::max();
    return minutes.count() > most ? most : static_cast<std::uint32_t>(minutes.count());
}

} // namespace core::usage
