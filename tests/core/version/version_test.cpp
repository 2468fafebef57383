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
    for (std::string_view bad : {"", "1.2", "1.2.3.4", "1.x.3", "1.2.3-", "1.2.3-a..b", "vv1.2.3", "1.2.-3"})
        EXPECT_FALSE(Version::parse(bad)) << bad;
}

struct OrderCase {
    const char *lower, *higher;
};
const OrderCase order_cases[] = {
    {"0.2.14", "0.2.15"},       {"0.9.0", "0.10.0"},         {"1.0.0-alpha", "1.0.0"},
    {"1.0.0-alpha", "1.0.0-alpha.1"}, {"1.0.0-alpha.1", "1.0.0-alpha.beta"}, {"1.0.0-beta.2", "1.0.0-beta.11"},
    {"1.0.0-beta", "1.0.0-rc.1"},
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
