/*
 * Checks that random_token turns a byte count into unpadded URL-safe text that differs between
 * calls, and that base64url encodes known inputs exactly. Fixed bytes pin the encoding in the
 * second test, which the random output of the first cannot do.
 */
#include "core/account/random_token.hpp"

#include <set>

#include <gtest/gtest.h>

using core::account::base64url;
using core::account::random_token;

namespace {

std::vector<std::byte> bytes_of(std::string_view text) {
    std::vector<std::byte> out;
    for (char c : text)
        out.push_back(static_cast<std::byte>(c));
    return out;
}

TEST(RandomToken, ThirtyTwoBytesGiveFortyThreeUrlSafeCharacters) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string token = random_token(32);
        // 32 bytes are 256 bits; at 6 bits a character, 42 characters hold 252 and a 43rd carries
        // the last 4.
        ASSERT_EQ(token.size(), 43u);
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(random_token(0), "");
}

TEST(RandomToken, Base64UrlMatchesTheStandardVectors) {
    // RFC 4648 §10, without padding, plus the two URL-safe letters.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"},
        {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"},
    };
    for (auto [raw, encoded] : cases)
        EXPECT_EQ(base64url(bytes_of(raw)), encoded) << raw;
}

} // namespace
