/*
 * Checks the rules for ad keys, for the list of hidden ads and for what an ad report's answer
 * means. HiddenAds keeps its keys in entries, oldest first, and the tests fill that list both
 * through hide, which tidies its input, and directly, as a stored file might. Reading through keys
 * filters the list without tidying it. classify turns a status or an error into an outcome, or
 * hands the error back.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/orsival/orsival.hpp"

namespace {

using core::orsival::AdReportOutcome;
using core::orsival::HiddenAds;

// Pads to sixteen hex digits, so key(10) is 000000000000000a and passes the ad key check for the
// small numbers used here.
std::string key(int n) { return fmt::format("{:016x}", n); }

TEST(AdKey, SixteenLowerCaseHexDigitsOnly) {
    struct Case {
        std::string_view text;
        bool good;
    };
    // The bad texts miss by one step each: upper case, 15 digits, 17 digits, a letter past f and a
    // leading space. The check itself neither trims nor folds case.
    for (const Case& c : std::vector<Case>{{"0123456789abcdef", true},
                                           {"0123456789ABCDEF", false},
                                           {"0123456789abcde", false},
                                           {"0123456789abcdef0", false},
                                           {"0123456789abcdeg", false},
                                           {" 123456789abcdef", false},
                                           {"", false}})
        EXPECT_EQ(core::orsival::is_ad_key(c.text), c.good) << c.text;
}

TEST(HiddenAds, HideTrimsFoldsMovesAndKeepsTheNewestFifty) {
    HiddenAds hidden;
    EXPECT_TRUE(hidden.hide(" \u00A00123456789ABCDEF\t"));
    EXPECT_EQ(hidden.entries, std::vector<std::string>{"0123456789abcdef"});
    EXPECT_FALSE(hidden.hide("abc"));
    EXPECT_EQ(hidden.entries.size(), 1u) << "a malformed key leaves the list alone";

    hidden.entries.clear();
    for (int n = 0; n < 50; ++n)
        ASSERT_TRUE(hidden.hide(key(n)));
    // The list is full, but key(0) is already in it, so it moves from front to back and nothing is
    // dropped. That leaves key(1) in front, and it is key(1) that the new key(50) pushes out.
    EXPECT_TRUE(hidden.hide(key(0))) << "hiding again moves it";
    EXPECT_EQ(hidden.entries.size(), 50u);
    EXPECT_EQ(hidden.entries.front(), key(1));
    EXPECT_EQ(hidden.entries.back(), key(0));
    EXPECT_TRUE(hidden.hide(key(50)));
    EXPECT_EQ(hidden.entries.size(), 50u);
    EXPECT_EQ(hidden.entries.front(), key(2)) << "the 51st key drops the oldest";
}

TEST(HiddenAds, KeysAreTheWellFormedOnesOfTheNewestFifty) {
    // 60 stored, as a file may hold them: the first ten never count.
    HiddenAds hidden;
    for (int n = 0; n < 60; ++n)
        hidden.entries.push_back(key(n));
    // Entries 10 to 59 are the newest fifty, and these three bad ones lie among them, so 50 - 3 =
    // 47 keys remain. The upper-case entry is dropped too, because only hide folds case.
    hidden.entries[20] = "NOT A KEY";
    hidden.entries[30] = "0123456789ABCDEF";
    hidden.entries[59] = "short";
    const std::vector<std::string> keys = hidden.keys();
    EXPECT_EQ(keys.size(), 47u);
    EXPECT_EQ(keys.front(), key(10));
    // The last entry, 59, is malformed, so the newest key given is the one before it.
    EXPECT_EQ(keys.back(), key(58));

    for (int n = 60; n < 70; ++n)
        ASSERT_TRUE(hidden.hide(key(n)));
    EXPECT_EQ(hidden.entries.size(), 50u) << "a hide shortens a long list from the file";
}

TEST(AdReportOutcome, ClassifiesStatusesAndTheTwoRefusals) {
    struct Case {
        std::string_view status;
        AdReportOutcome outcome;
    };
    // Only the exact lower-case word means a duplicate; another status, even an empty one, counts
    // as reported.
    for (const Case& c : std::vector<Case>{{"duplicate", AdReportOutcome::Duplicate},
                                           {"Duplicate", AdReportOutcome::Reported},
                                           {"accepted", AdReportOutcome::Reported},
                                           {"", AdReportOutcome::Reported}})
        EXPECT_EQ(core::orsival::classify(c.status).value(), c.outcome) << c.status;

    using core::CoreError;
    using core::RpcCode;
    // Two refusals are outcomes rather than failures: a missing ad has expired, and an exhausted
    // limit means trying later.
    EXPECT_EQ(core::orsival::classify(CoreError::refused(RpcCode::NotFound, "gone")).value(), AdReportOutcome::Expired);
    EXPECT_EQ(core::orsival::classify(CoreError::refused(RpcCode::ResourceExhausted, "slow down")).value(),
              AdReportOutcome::TryLater);
    // Other errors, another refusal among them, must come back unchanged, so the caller can still
    // tell them apart.
    for (const CoreError& error : {CoreError::refused(RpcCode::PermissionDenied, "no"), CoreError::network("down"),
                                   CoreError::unauthenticated("who"), CoreError::service("HTTP 500")}) {
        auto classified = core::orsival::classify(error);
        ASSERT_FALSE(classified);
        EXPECT_EQ(classified.error(), error);
    }
}

} // namespace
