/*
 * Feeds token_expiry tokens whose middle part is base64url JSON and checks that a whole,
 * non-negative exp within 64 bits comes back, with an empty optional for the malformed ones. One
 * further test pins how decode_base64url treats leftover bits.
 */
#include "core/account/token_expiry.hpp"

#include <gtest/gtest.h>

#include "tests/core/account/jwt.hpp"

using namespace core::account;
using test_support::base64url;
using test_support::token_with;

namespace {

struct ExpiryCase {
    const char* label;
    std::string token;
    std::optional<std::uint64_t> expected;
};

const std::string standard_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 18446744073709551615 is the largest unsigned 64-bit value, and one more gives no expiry instead
// of wrapping to 0. No signature part is needed: one_dot has none and still reads. In
// one_char_left_over the payload has 13 characters, three groups of four plus one, whose 6 bits
// cannot make a byte.
const ExpiryCase expiry_cases[] = {
    {"plain", token_with(R"({"exp":1700000000})"), 1700000000},
    {"padded", "h." + base64url(R"({"exp":1700000000})") + "==.s", 1700000000},
    {"one_dot", "h." + base64url(R"({"exp":5})"), 5},
    {"max", token_with(R"({"exp":18446744073709551615})"), UINT64_MAX},
    {"zero", token_with(R"({"exp":0})"), 0},
    // The standard form of this payload holds "/" and "+".
    {"standard_alphabet", "h." + base64url(R"({"exp":1,"p":"?>>>"})", standard_alphabet) + ".s", std::nullopt},
    {"exp_as_text", token_with(R"({"exp":"1700000000"})"), std::nullopt},
    {"exp_with_exponent", token_with(R"({"exp":1.7e9})"), std::nullopt},
    {"exp_with_fraction", token_with(R"({"exp":1700000000.0})"), std::nullopt},
    {"negative", token_with(R"({"exp":-1})"), std::nullopt},
    {"above_range", token_with(R"({"exp":18446744073709551616})"), std::nullopt},
    {"no_exp", token_with(R"({"sub":"x"})"), std::nullopt},
    {"not_an_object", token_with("[1700000000]"), std::nullopt},
    {"no_dot", base64url(R"({"exp":1})"), std::nullopt},
    {"not_utf8", token_with("{\"exp\":1,\"n\":\"\xff\"}"), std::nullopt},
    {"trailing_text", token_with(R"({"exp":1} x)"), std::nullopt},
    {"padding_inside", "h.eyJl=eHAiOjF9.s", std::nullopt},
    {"one_char_left_over", "h.eyJleHAiOjF9A.s", std::nullopt},
};

class TokenExpiry : public testing::TestWithParam<ExpiryCase> {};

TEST_P(TokenExpiry, ReadsOnlyAPlainNonNegativeExp) { EXPECT_EQ(token_expiry(GetParam().token), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Account, TokenExpiry, testing::ValuesIn(expiry_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Base64url, RefusesNonZeroUnusedBits) {
    // QQ is 010000 010000: the first 8 bits are 01000001, the letter A, and the last 4 are zero.
    // QR ends in 010001, so its unused bits are 0001 and the text is refused.
    EXPECT_EQ(decode_base64url("QQ"), "A");
    EXPECT_EQ(decode_base64url("QR"), std::nullopt);
    EXPECT_EQ(decode_base64url(""), "");
}

} // namespace
