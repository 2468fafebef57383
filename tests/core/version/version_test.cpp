/*
 * Checks how version texts are parsed and ordered. Parsing yields three numbers and a list of
 * pre-release identifiers, each held as a number or as text, and refuses anything malformed. The
 * comparison then works on those parts, so the choice between number and text made while parsing
 * decides the order.
 */
#include "core/version/version.hpp"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Version, ParsesReleasesAndRefusesTheRest) {
    auto v = Version::parse("  v1.20.3-beta.2+build.7 ");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 20u);
    EXPECT_EQ(v->patch, 3u);
    ASSERT_EQ(v->pre.size(), 2u);
    // Among the refusals are leading zeros, a second or capital v, an empty identifier, a letter
    // outside ASCII, and a patch of 2^64, one more than fits.
    for (std::string_view bad : {"", "1.2", "1.2.3.4", "1.x.3", "1.2.3-", "1.2.3-a..b", "vv1.2.3", "1.2.-3", "V1.2.3",
                                 "01.2.3", "1.02.3", "1.2.3-rc_1", "1..3", "+1.2.3", "1.2.18446744073709551616",
                                 "1.2.3-r\xc3\xa9"})
        EXPECT_FALSE(Version::parse(bad)) << bad;
}

TEST(Version, ReadsIdentifiersAsWritten) {
    using Id = std::variant<std::uint64_t, std::string>;
    struct Case {
        std::string_view text;
        std::vector<Id> pre;
    };
    // An identifier of digits becomes a number only if it has no leading zero and fits 64 bits;
    // "07" and 2^64 stay text rather than being refused. Only the first hyphen separates, so
    // "1.2.3--" has the identifier "-".
    const Case cases[] = {
        {"v1.2.3", {}},
        {"\u00a01.2.3\u3000", {}}, // Unicode white space either side
        {"1.2.3+build.7", {}},
        {"1.2.3+meta-1", {}},
        {"1.2.3-rc-1", {Id(std::string("rc-1"))}},
        {"1.2.3-07", {Id(std::string("07"))}},
        {"1.2.3-7", {Id(std::uint64_t{7})}},
        {"1.2.3-0", {Id(std::uint64_t{0})}},
        {"1.2.3--", {Id(std::string("-"))}},
        {"1.2.3-18446744073709551616", {Id(std::string("18446744073709551616"))}},
    };
    for (const Case& c : cases) {
        const auto v = Version::parse(c.text);
        ASSERT_TRUE(v) << c.text;
        // Folds 1.2.3 into 123 to check the three numbers at once.
        EXPECT_EQ(v->major * 100 + v->minor * 10 + v->patch, 123u) << c.text;
        EXPECT_EQ(v->pre, c.pre) << c.text;
    }
}

struct OrderCase {
    const char *lower, *higher;
};
// Numbers compare by value, so beta.2 is below beta.11, and a number ranks below text, so 7 is
// below 07. Text compares by character code, which puts "B" before "a". A release ranks above its
// own pre-releases.
const OrderCase order_cases[] = {
    {"0.2.14", "0.2.15"},       {"0.9.0", "0.10.0"},         {"1.0.0-alpha", "1.0.0"},
    {"1.0.0-alpha", "1.0.0-alpha.1"}, {"1.0.0-alpha.1", "1.0.0-alpha.beta"}, {"1.0.0-beta.2", "1.0.0-beta.11"},
    {"1.0.0-beta", "1.0.0-rc.1"},   {"1.0.0-alpha.beta", "1.0.0-beta"}, {"1.0.0-rc.1", "1.0.0"},
    {"0.2.9", "0.2.14"},            {"0.2.14", "0.10.0"},               {"1.0.0-7", "1.0.0-07"},
    {"1.0.0-B", "1.0.0-a"},         {"1.0.0-beta.2", "1.0.0-beta.11"},  {"18446744073709551614.0.0", "18446744073709551615.0.0"},
};
class VersionOrder : public testing::TestWithParam<OrderCase> {};
TEST_P(VersionOrder, OrdersByNumbersThenPreRelease) {
    auto a = Version::parse(GetParam().lower), b = Version::parse(GetParam().higher);
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b);
    EXPECT_GT(*b, *a);
}
INSTANTIATE_TEST_SUITE_P(Version, VersionOrder, testing::ValuesIn(order_cases));

TEST(Version, BuildMetadataDoesNotCount) { EXPECT_EQ(*Version::parse("1.2.3+a"), *Version::parse("1.2.3")); }

} // namespace
} // namespace core
