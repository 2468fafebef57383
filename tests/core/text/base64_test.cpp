// The one Base64 codec: both alphabets, and only canonical text decodes.
#include "core/text/base64.hpp"

#include <gtest/gtest.h>

namespace core::text::base64 {
namespace {

std::vector<std::byte> bytes_of(std::string_view text) {
    auto data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

TEST(Base64, EncodesTheStandardVectorsInBothAlphabets) {
    const struct {
        std::string_view bytes, standard, url;
    } cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/", "-_-_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(bytes_of(c.bytes)), c.standard) << c.standard;
        EXPECT_EQ(encode(bytes_of(c.bytes), Alphabet::Url), c.url) << c.url;
        EXPECT_EQ(decode(c.standard), bytes_of(c.bytes)) << c.standard;
        EXPECT_EQ(decode(c.url, Alphabet::Url), bytes_of(c.bytes)) << c.url;
    }
}

TEST(Base64, RefusesTextNoBytesEncodeTo) {
    const struct {
        std::string_view text;
        Alphabet alphabet;
    } cases[] = {
        {"Zg=", Alphabet::Standard},    // not a multiple of 4
        {"Zg", Alphabet::Standard},     // padding missing
        {"Zh==", Alphabet::Standard},   // bits behind the last byte
        {"Z===", Alphabet::Standard},   // too much padding
        {"Zg==Zg==", Alphabet::Standard},
        {"-_-_", Alphabet::Standard},   // the other alphabet
        {"+/+/", Alphabet::Url},
        {"Zg==", Alphabet::Url},        // padding
        {"Zm9vY", Alphabet::Url},       // a length no bytes give
        {"QR", Alphabet::Url},
        {"Zm 9v", Alphabet::Standard},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.text, c.alphabet), std::nullopt) << c.text;
}

} // namespace
} // namespace core::text::base64
