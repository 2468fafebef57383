/*
 * Runs is_usable_text over a table of short UTF-8 strings and compares the verdicts with the
 * expected ones. The rows pin the limit from both sides: four bad characters in ten still pass,
 * five in ten fail.
 */
#include "core/pdf/text_usability.hpp"

#include <gtest/gtest.h>

using core::pdf::is_usable_text;

struct UsabilityCase {
    const char* label;
    const char* text;
    bool usable;
};

// Digits and punctuation alone are not enough to pass. Were no-break spaces bad,
// "nbsp_not_counted" would have 4 bad of 6, about 0.67, and fail.
const UsabilityCase usability_cases[] = {
    {"empty", "", false},
    {"latin", "Hello world", true},
    {"cyrillic", "Привет мир", true},
    {"digits_only", "12 34, 56.", false},
    {"latin1_accents_count_bad", "éééé", false},
    {"three_bad_in_ten", "abcdefg\u00e9\u00e9\u00e9", true},       // 3 of 10 = 0.3
    {"four_bad_in_ten", "abcdef\u00e9\u00e9\u00e9\u00e9", true},     // 0.4 is still usable
    {"five_bad_in_ten", "abcde\u00e9\u00e9\u00e9\u00e9\u00e9", false},
    {"private_use", "ab\ue000\ue001\ue002", false},
    {"replacement", "ab\ufffd\ufffd\ufffd", false},
    {"nbsp_not_counted", "ab\u00a0\u00a0\u00a0\u00a0", true},
    {"broken_utf8_is_bad", "ab\xff\xfe\xfd", false},
};

class Usability : public testing::TestWithParam<UsabilityCase> {};

TEST_P(Usability, FollowsTheGoodAndBadCharacterRatio) { EXPECT_EQ(is_usable_text(GetParam().text), GetParam().usable); }

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(IsUsableText, Usability, testing::ValuesIn(usability_cases),
                         [](const auto& info) { return std::string(info.param.label); });
