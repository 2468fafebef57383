// The display of a text that is not valid TOML, and of a reading error with
// its place in the user's text.
#include <gtest/gtest.h>

#include "core/config/settings.hpp"

namespace core::config {
namespace {

// `label` becomes part of the gtest name, so it has to be unique and made of letters, digits and
// underscores. `text` is the whole display, with its final newline.
struct SyntaxCase {
    const char* label;
    std::string_view toml;
    std::string_view text;
};

const SyntaxCase syntax_cases[] = {
    {"duplicate_key", "[ocr]\ndpi = 1\ndpi = 2\n",
     "TOML parse error at line 3, column 1\n  |\n3 | dpi = 2\n  | ^^^\nduplicate key\n"},
    {"duplicate_table", "[ocr]\ndpi = 1\n[ocr]\n",
     "TOML parse error at line 3, column 2\n  |\n3 | [ocr]\n  |  ^^^\nduplicate key\n"},
    {"above_i64", "[ocr]\ndpi = 9223372036854775808\n",
     "TOML parse error at line 2, column 7\n  |\n2 | dpi = 9223372036854775808\n  |       ^^^^^^^^^^^^^^^^^^^\n"
     "u64 value was too large\n"},
    {"above_u64", "x = [1, 18446744073709551616]\n",
     "TOML parse error at line 1, column 9\n  |\n1 | x = [1, 18446744073709551616]\n  |         ^^^^^^^^^^^^^^^^^^^^\n"
     "integer number overflowed\n"},
    {"float_beyond_f64", "[panel]\nwidth = -1e400\n",
     "TOML parse error at line 2, column 9\n  |\n2 | width = -1e400\n  |         ^^^^^^\n"
     "floating-point number overflowed\n"},
    {"two_digit_line", "\n\n\n\n\n\n\n\n\n\n[ocr]\ndpi = 1 2\n",
     "TOML parse error at line 12, column 9\n   |\n12 | dpi = 1 2\n   |         ^\n"
     "expected a comment or whitespace, saw '2'\n"},
    {"wide_characters_count_once", "a = \"\xC3\xA9\" x\n",
     "TOML parse error at line 1, column 9\n  |\n1 | a = \"\xC3\xA9\" x\n  |         ^\n"
     "expected a comment or whitespace, saw 'x'\n"},
};

class SyntaxErrors : public testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrors, ShowTheLineWithCaretsUnderTheFault) {
    auto parsed = parse_document(GetParam().toml);
    // This has to stop the test on failure, because `std::get` on the next line throws when the
    // variant holds a parsed table.
    ASSERT_TRUE(std::holds_alternative<SyntaxError>(parsed));
    EXPECT_EQ(std::get<SyntaxError>(parsed).text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Settings, SyntaxErrors, testing::ValuesIn(syntax_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// `from_toml` puts its own prefix before the display and leaves the rest alone, so the carets
// still line up with the quoted line.
TEST(SyntaxErrors, BecomeConfigurationErrorsUnchanged) {
    auto settings = Settings::from_toml("[ocr]\ndpi = 1\ndpi = 2\n");
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().text(),
              "configuration error: TOML parse error at line 3, column 1\n  |\n3 | dpi = 2\n  | ^^^\nduplicate key\n");
}

TEST(Diagnose, PutsCaretsUnderTheWrongValue) {
    EXPECT_EQ(diagnose("[ocr]\ndpi = \"300\"\n"),
              "invalid value at line 2, column 7\n  |\n2 | dpi = \"300\"\n  |       ^^^^^\n"
              "invalid type: string \"300\", expected u32\nin `ocr.dpi`\n");
    // Carets stop at the end of the line for a value that runs over several.
    EXPECT_EQ(diagnose("[papers]\nreferat = [\n  4,\n  20,\n]\n"),
              "invalid value at line 2, column 11\n  |\n2 | referat = [\n  |           ^\n"
              "invalid length 2, expected struct PageRange with 3 elements\nin `papers.referat`\n");
    // A document without a wrong value gives no text at all, not an empty string.
    EXPECT_EQ(diagnose("[ocr]\ndpi = 200\n"), std::nullopt);
}

// The three bytes of the mark take no column: `ui_language` fills 1 to 11, ` = ` fills 12 to 14,
// and the value stands at 15. The quoted line leaves the mark out too.
TEST(Diagnose, CountsColumnsAfterAByteOrderMark) {
    EXPECT_EQ(diagnose("\xEF\xBB\xBFui_language = 5\n"),
              "invalid value at line 1, column 15\n  |\n1 | ui_language = 5\n  |               ^\n"
              "invalid type: integer `5`, expected a string\nin `ui_language`\n");
}

} // namespace
} // namespace core::config
