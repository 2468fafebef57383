#include "core/transliterate/sorted_mapping.hpp"

#include <gtest/gtest.h>

namespace core::transliterate {
namespace {

TEST(SortedMapping, LongestKeyWinsAtEachPosition) {
    const auto mapping = SortedMapping::from_pairs({{"s", "с"}, {"h", "ҳ"}, {"sh", "ш"}, {"s'h", "сҳ"}});
    EXPECT_EQ(mapping.apply("shs'hs"), "шсҳс");
}

TEST(SortedMapping, OrdersByCharactersNotBytes) {
    // "ёё" is four bytes but two characters; "abc" must come first.
    const auto mapping = SortedMapping::from_pairs({{"ёё", "x"}, {"abc", "y"}, {"a", "z"}});
    ASSERT_EQ(mapping.pairs().size(), 3u);
    EXPECT_EQ(mapping.pairs()[0].first, "abc");
    EXPECT_EQ(mapping.pairs()[1].first, "ёё");
}

TEST(SortedMapping, ReplacementsAreNotScannedAgain) {
    const auto mapping = SortedMapping::from_pairs({{"a", "b"}, {"b", "c"}});
    EXPECT_EQ(mapping.apply("ab"), "bc");
}

TEST(SortedMapping, EmptyReplacementDeletesAndEmptyKeyNeverMatches) {
    const auto mapping = SortedMapping::from_pairs({{"", "x"}, {"ь", ""}});
    EXPECT_EQ(mapping.apply("оьр"), "ор");
}

TEST(SortedMapping, KeysMayHoldSpacesAndLineBreaks) {
    const auto mapping = SortedMapping::from_pairs({{" e", " э"}, {"\nye", "\nе"}, {"e", "е"}});
    EXPECT_EQ(mapping.apply("e e\nye"), "е э\nе");
}

TEST(SortedMapping, FromJsonRefusesWhatIsNotAnObjectOfStrings) {
    EXPECT_TRUE(SortedMapping::from_json(R"({"a": "b"})").has_value());
    EXPECT_EQ(SortedMapping::from_json("[1]").error().kind(), ErrorKind::Config);
    EXPECT_EQ(SortedMapping::from_json(R"({"a": 1})").error().kind(), ErrorKind::Config);
    EXPECT_EQ(SortedMapping::from_json("{").error().kind(), ErrorKind::Config);
}

} // namespace
} // namespace core::transliterate
