/*
 * Converts between UTF-8, UTF-16 units and raw bytes in both directions. The lenient forms put
 * U+FFFD in place of bad input, while the exact forms return no value for it.
 */
#include "core/text/utf16.hpp"

#include <gtest/gtest.h>

namespace core::text::utf16 {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(from_utf8(text), u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(to_utf8(from_utf8(text)), text);
    EXPECT_EQ(to_utf8_exact(from_utf8(text)), text);
}

TEST(Utf16, LenientFormsReplaceExactFormsRefuse) {
    // Built from separate units, because a lone surrogate cannot be written as a universal
    // character name in a literal.
    const std::u16string lone_high = {u'a', char16_t(0xD800), u'b'};
    const std::u16string lone_low = {char16_t(0xDC00)};
    EXPECT_EQ(to_utf8(lone_high), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(to_utf8(lone_low), "\xEF\xBF\xBD");
    EXPECT_EQ(to_utf8_exact(lone_high), std::nullopt);
    EXPECT_EQ(to_utf8_exact(lone_low), std::nullopt);
    EXPECT_EQ(from_utf8("a\xFF"), u"a\uFFFD");
    EXPECT_EQ(from_utf8_exact("a\xFF"), std::nullopt);
}

TEST(Utf16, LittleEndianBytesRoundTripAndRefuseOddCounts) {
    const auto bytes = to_little_endian(u"A\U0001F600");
    const std::vector<std::byte> expected = {std::byte{0x41}, std::byte{0}, std::byte{0x3D}, std::byte{0xD8},
                                             std::byte{0x00}, std::byte{0xDE}};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(from_little_endian(bytes), u"A\U0001F600");
    // Three bytes end in the middle of a unit, so the exact reader refuses them all.
    EXPECT_EQ(from_little_endian(std::span(bytes).first(3)), std::nullopt);
}

TEST(Utf16, UnitsFollowTheByteOrderAndLeaveAnOddByteOut) {
    const std::vector<std::byte> bytes = {std::byte{0x00}, std::byte{0x41}, std::byte{0xD8}, std::byte{0x3D},
                                          std::byte{0xDE}, std::byte{0x00}, std::byte{0x7F}};
    EXPECT_EQ(units(bytes, ByteOrder::Big), u"A\U0001F600");
    // The same pairs read the other way round: 00 41 becomes 4100. The seventh byte, 7F, has no
    // partner and is left out.
    EXPECT_EQ(units(bytes, ByteOrder::Little), (std::u16string{u'\x4100', u'\x3DD8', u'\x00DE'}));
}

} // namespace
} // namespace core::text::utf16
