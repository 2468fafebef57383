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

// Groups are decoded four letters at a time: every length, every byte value,
// and a stranger at each place of the text.
TEST(Base64, RoundTripsEveryLengthAndRefusesAStrangerAnywhere) {
    std::vector<std::byte> bytes;
    for (int i = 0; i < 300; ++i)
        bytes.push_back(static_cast<std::byte>(i * 151 + 17));
    for (std::size_t length = 0; length <= bytes.size(); length += length < 12 ? 1 : 37) {
        const std::span<const std::byte> part(bytes.data(), length);
        for (Alphabet alphabet : {Alphabet::Standard, Alphabet::Url}) {
            const std::string text = encode(part, alphabet);
            EXPECT_EQ(decode(text, alphabet), std::vector<std::byte>(part.begin(), part.end())) << length;
            for (std::size_t at = 0; at < text.size(); ++at) {
                std::string bad = text;
                bad[at] = at % 2 ? '\x80' : '.';
                EXPECT_EQ(decode(bad, alphabet), std::nullopt) << length << " at " << at;
            }
        }
    }
}

TEST(Base64, AppendsAfterWhatIsThereAndLeavesItOnRefusal) {
    std::vector<std::byte> out = bytes_of("ab");
    EXPECT_TRUE(decode_append("Zm9v", out));
    EXPECT_EQ(out, bytes_of("abfoo"));
    for (std::string_view bad : {"Zm9vYm=y", "Zm9vYh==", "Zm9"}) {
        EXPECT_FALSE(decode_append(bad, out)) << bad;
        EXPECT_EQ(out, bytes_of("abfoo")) << bad;
    }
}

} // namespace
} // namespace core::text::base64
