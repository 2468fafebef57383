/*
 * Feeds the activity meter made-up frame times and checks the whole minutes that each tick
 * returns. A tick takes the time, whether the window has focus and whether there was input; the
 * meter keeps the last input and the leftover seconds between calls. Time counts while focused and
 * within the idle window given to the constructor, so the order of ticks within a test matters.
 */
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

TEST(ActivityMeter, APauseBetweenFramesAddsAtMostTheIdleWindow) {
    using Clock = ActivityMeter::Clock;
    const Clock::time_point t0 = Clock::time_point{} + 1h;
    struct Frame {
        Clock::duration at;
        bool focused, input;
        std::uint32_t minutes;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    // Every case has a 120 s window. Ten minutes ending in input add just 120 s, hence 2. In the
    // second case 60.5 s gives one minute and keeps 0.5 s, and the 59.5 s up to 120 s complete the
    // next. In the last, the input at 1 s comes without focus, yet the 60 s after it count.
    const Case cases[] = {
        {"ten minutes apart, input on the second", {{0s, true, false, 0}, {10min, true, true, 2}, {11min, true, false, 1}}},
        {"59.5 s then one more second", {{0s, true, true, 0}, {59500ms, true, false, 0}, {60500ms, true, true, 1},
                                          {120s, true, false, 1}, {120500ms, true, false, 0}}},
        {"seconds after the input stop at the window", {{0s, true, true, 0}, {60s, true, false, 1}, {120s, true, false, 1},
                                                        {121s, true, false, 0}, {300s, true, false, 0}}},
        {"unfocused input still moves the last input", {{0s, true, false, 0}, {1s, false, true, 0}, {61s, true, false, 1}}},
    };
    for (const Case& c : cases) {
        // A new meter for each case, so no leftover seconds or last input carry over.
        ActivityMeter meter(120);
        for (const Frame& f : c.frames)
            EXPECT_EQ(meter.tick(t0 + f.at, f.focused, f.input), f.minutes) << c.name << " at " << f.at.count();
    }
}

TEST(ActivityMeter, NoInputYetOrAClockGoingBackAddsNothing) {
    const ActivityMeter::Clock::time_point t0 = ActivityMeter::Clock::time_point{} + 1h;
    // The largest possible window, which the meter must take without overflowing when it compares
    // times.
    ActivityMeter meter(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(meter.tick(t0, true, false), 0u);
    EXPECT_EQ(meter.tick(t0 + 10min, true, false), 0u);
    EXPECT_EQ(meter.tick(t0 + 10min, true, true), 0u);
    // The step back adds nothing but becomes the new starting point: from 5 min to 8 min gives the
    // 3 minutes below.
    EXPECT_EQ(meter.tick(t0 + 5min, true, false), 0u);
    EXPECT_EQ(meter.tick(t0 + 8min, true, false), 3u); // never idle with an endless window
}

} // namespace
