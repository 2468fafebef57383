/*
 * Drives Rotation with made-up time points, so no test waits on a real clock. An observe call
 * credits the time since the previous one, limited to one step and only while visible, until
 * elapsed reaches the interval and due is set; restart then clears both. A separate test checks
 * how a requested number of seconds becomes an interval.
 */
#include <gtest/gtest.h>

#include "core/ad_rotation/ad_rotation.hpp"

namespace {

using namespace std::chrono_literals;
using core::ad_rotation::Rotation;
using core::ad_rotation::RotationRules;
using core::ad_rotation::TimePoint;

const TimePoint start{std::chrono::hours(1)};

TEST(RefreshInterval, NoneForZeroElseClampedToThirtyAndSixHundred) {
    struct Case {
        std::uint32_t seconds;
        std::optional<std::chrono::seconds> interval;
    };
    for (const Case& c : std::vector<Case>{{0, std::nullopt},
                                           {1, 30s},
                                           {29, 30s},
                                           {30, 30s},
                                           {45, 45s},
                                           {600, 600s},
                                           {601, 600s},
                                           {4294967295u, 600s}})
        EXPECT_EQ(core::ad_rotation::refresh_interval(c.seconds), c.interval) << c.seconds;
}

TEST(Rotation, CreditsAtMostOneStepAFrameWhileVisible) {
    const RotationRules rules{1s, 30s, 20};
    Rotation rotation;
    EXPECT_FALSE(rotation.observe(start, true, rules));
    EXPECT_EQ(rotation.elapsed, 0s) << "the first call credits nothing";
    EXPECT_FALSE(rotation.observe(start + 10min, true, rules));
    EXPECT_EQ(rotation.elapsed, 1s) << "a long pause counts one step";
    EXPECT_FALSE(rotation.observe(start + 10min + 500ms, false, rules));
    // The hidden call credits nothing but still moves the reference time, so this one adds 900ms -
    // 500ms = 400ms.
    EXPECT_FALSE(rotation.observe(start + 10min + 900ms, true, rules));
    EXPECT_EQ(rotation.elapsed, 1s + 400ms) << "time while hidden is never credited";

    TimePoint now = start + 10min + 900ms;
    int calls = 0;
    // From 1.4s, 28 steps reach 29.4s and the next would give 30.4s; elapsed stops at exactly 30s,
    // and that call returns true.
    while (!rotation.observe(now += 1s, true, rules))
        ++calls;
    EXPECT_EQ(rotation.elapsed, 30s);
    EXPECT_TRUE(rotation.due);
    EXPECT_FALSE(rotation.observe(now += 1s, true, rules)) << "due once";
    EXPECT_EQ(rotation.elapsed, 30s);
    rotation.restart();
    EXPECT_EQ(rotation.elapsed, 0s);
    EXPECT_FALSE(rotation.due);
}

TEST(Rotation, NeverDueWithoutAnIntervalOrAtTheCap) {
    // The first rules have no interval; the second have a cap of 3, which count already equals. In
    // both cases time is not even accumulated.
    for (const RotationRules& rules : {RotationRules{1s, std::nullopt, 20}, RotationRules{1s, 30s, 3}}) {
        Rotation rotation;
        rotation.count = 3;
        TimePoint now = start;
        for (int i = 0; i < 100; ++i)
            EXPECT_FALSE(rotation.observe(now += 1s, true, rules));
        EXPECT_EQ(rotation.elapsed, 0s);
    }
}

} // namespace
