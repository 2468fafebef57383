#include "core/offline/fair_use_engine.hpp"

#include <gtest/gtest.h>

namespace core::offline {
namespace {

using namespace std::chrono_literals;

TEST(FairUseLimiter, RefusesPastEachLimitAndForgetsOldWindows) {
    FairUseLimiter limiter(100, 250);
    auto t = FairUseLimiter::Clock::now();
    EXPECT_TRUE(limiter.take(60, t));
    EXPECT_TRUE(limiter.check(40, t));
    EXPECT_EQ(limiter.take(41, t).error().text(), "too many offline translations in a minute");
    EXPECT_TRUE(limiter.take(40, t + 1s));
    EXPECT_TRUE(limiter.take(100, t + 61s)); // a new minute
    EXPECT_EQ(limiter.take(60, t + 125s).error().text(), "the daily fair-use volume for offline translation is used up");
    EXPECT_TRUE(limiter.take(60, t + 25h));
}

TEST(FairUseLimiter, CopiesShareTheCount) {
    FairUseLimiter a(10, 1000);
    FairUseLimiter b = a;
    auto t = FairUseLimiter::Clock::now();
    EXPECT_TRUE(a.take(8, t));
    EXPECT_FALSE(b.take(3, t));
}

} // namespace
} // namespace core::offline
