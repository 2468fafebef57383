#include "core/usage/activity_meter.hpp"

#include <gtest/gtest.h>

namespace {

using core::usage::ActivityMeter;
using namespace std::chrono_literals;

TEST(ActivityMeter, CountsFocusedTimeWithRecentInputInWholeMinutes) {
    const ActivityMeter::Clock::time_point t0{};
    ActivityMeter meter(60);
    EXPECT_EQ(meter.tick(t0, true, true), 0u);
    EXPECT_EQ(meter.tick(t0 + 50s, true, false), 0u);  // 50 s gathered
    EXPECT_EQ(meter.tick(t0 + 100s, true, true), 1u);  // 100 s: one minute, 40 s kept
    EXPECT_EQ(meter.tick(t0 + 170s, true, false), 0u); // 70 s after the input: idle, nothing added
    EXPECT_EQ(meter.tick(t0 + 180s, false, true), 0u); // unfocused: nothing added
    EXPECT_EQ(meter.tick(t0 + 200s, true, false), 1u); // 40 + 20 s
}

TEST(ActivityMeter, NoInputYetOrAClockGoingBackAddsNothing) {
    const ActivityMeter::Clock::time_point t0 = ActivityMeter::Clock::time_point{} + 1h;
    ActivityMeter meter(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(meter.tick(t0, true, false), 0u);
    EXPECT_EQ(meter.tick(t0 + 10min, true, false), 0u);
    EXPECT_EQ(meter.tick(t0 + 10min, true, true), 0u);
    EXPECT_EQ(meter.tick(t0 + 5min, true, false), 0u);
    EXPECT_EQ(meter.tick(t0 + 8min, true, false), 3u); // never idle with an endless window
}

} // namespace
