// Decoding, Unicode escapes, destinations and the document frame.
#include <gtest/gtest.h>

#include "core/document/io.hpp"
#include "tests/core/rtf/rtf_support.hpp"

namespace core::document::rtf {
namespace {

using namespace testing_support;

// label becomes the tail of a generated test name, so it must be unique and hold only letters,
// digits and underscores. body is the RTF inside the group that read_body wraps around it; being
// built from a C string, it would end at the first NUL byte.
struct TextCase {
    const char* label;
    std::string_view body;
    std::string_view text;
};

const TextCase text_cases[] = {
    {"hex_default_1252", "\\'e4", "\xC3\xA4"},
    {"hex_in_charset_204_font", "{\\fonttbl{\\f1\\fcharset204 Times;}}{\\f1 \\'c0}", "\xD0\x90"},
    {"hex_under_ansicpg_1251", "\\ansicpg1251 \\'e9", "\xD0\xB9"},
    {"hex_in_charset_238_font", "\\ansicpg1251{\\fonttbl{\\f2\\fcharset238 X;}}{\\f2 \\'e9}", "\xC3\xA9"},
    {"cpg_wins_when_later", "{\\fonttbl{\\f1\\fcharset238\\cpg1251 X;}}{\\f1 \\'e9}", "\xD0\xB9"},
    {"deff_font_decodes", "\\deff1{\\fonttbl{\\f1\\fcharset204 X;}}\\'c0", "\xD0\x90"},
    {"multibyte_across_escapes", "\\ansicpg932 \\'82\\'a0", "\xE3\x81\x82"},
    {"u_drops_fallback", "\\u1234?x", "\xD3\x92x"},
    {"uc0_keeps_fallback", "\\uc0\\u1234?", "\xD3\x92?"},
    {"u_negative", "\\u-10?", "\xEF\xBF\xB6"},
    {"u_f0b7", "\\u-3913?", "\xEF\x82\xB7"},
    {"u_em_dash", "\\u8212?", "\xE2\x80\x94"},
    {"surrogate_pair", "\\u55357?\\u56832?", "\xF0\x9F\x98\x80"},
    {"surrogate_pair_negative", "\\u-10179?\\u-8704?", "\xF0\x9F\x98\x80"},
    {"lone_low_surrogate", "\\u56832?", ""},
    {"out_of_range_keeps_pending_high", "\\u55357?\\u70000 x\\u56832?", "\xF0\x9F\x98\x80"},
    {"uc2_skips_two_hex", "\\uc2\\u1234\\'41\\'42C", "\xD3\x92" "C"},
    {"uc_scoped_to_group", "{\\uc0 a}\\u1234?b", "a\xD3\x92" "b"},
    {"skip_counts_text_bytes", "\\uc3\\u1234 abcd", "\xD3\x92" "d"},
    {"group_resets_skip", "\\uc3\\u1234{x}", "\xD3\x92x"},
    {"controls_dropped", "a\\'01\\'7f\\'81b\\tab c", "ab\tc"},
    {"star_unknown_skipped", "{\\*\\foo hidden}shown", "shown"},
    {"unknown_group_text_kept", "{\\foo kept}", "kept"},
    {"skip_list_word", "{\\info{\\title T}}x", "x"},
    {"symbols", "\\{\\}\\\\\\~\\_\\-\\|", "{}\\\xC2\xA0\xE2\x80\x91"},
    {"line_and_quotes", "a\\line b\\lquote\\rquote\\ldblquote\\rdblquote\\emdash\\endash\\bullet",
     "a\xE2\x80\xA8" "b\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2"},
    {"spaces", "a\\emspace\\enspace\\qmspace b", "a   b"},
    {"word_cut_after_32_letters", "\\abcdefghijklmnopqrstuvwxyzabcdefghijklmn x", "ghijklmn x"},
    {"minus_without_digits_is_text", "\\fs- x", "- x"},
    {"bin_with_braces", "\\bin5 {}{}}after", "after"},
    {"after_closing_brace_ignored", "a}b", "a"},
    {"object_keeps_no_text", "{\\object{\\*\\objdata 01}{\\result{\\pict\\pngblip 00}}}x", "x"},
    {"mac_roman", "\\mac \\'8a", "\xC3\xA4"},
    {"backslash_newline_ends_paragraph", "a\\\nb", "a\nb"},
    {"sect_and_page", "a\\sect b\\page c", "a\nb\n\f\nc"},
    {"page_on_empty_paragraph", "\\page c", "\f\nc"},
};

class ReaderText : public testing::TestWithParam<TextCase> {};

// read_body records a failure itself when the read is refused, so a row that expects empty text
// cannot pass on the empty stand-by document.
TEST_P(ReaderText, DecodesAndRoutesText) { EXPECT_EQ(text_of(read_body(GetParam().body)), GetParam().text); }

// Rows are reported as Rtf/ReaderText.DecodesAndRoutesText/ followed by the label, which also lets
// a filter run a single row.
INSTANTIATE_TEST_SUITE_P(Rtf, ReaderText, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RtfRead, RefusesWhatIsNotRtf) {
    // "{\rt" ends one byte before the signature is complete, "x{\rtf1}" has text in front of it,
    // and the last input has nothing left after the mark and the blanks.
    for (std::string_view input : {"", "hello", "{\\rt", "x{\\rtf1}", "\xEF\xBB\xBF  "}) {
        auto document = read(bytes_of(input));
        // ASSERT is needed because error() is read next and exists only when the read failed. It
        // leaves the whole test, so the inputs after a failing one go unchecked.
        ASSERT_FALSE(document) << input;
        EXPECT_EQ(document.error().text(), "conversion error: not an RTF document");
    }
}

TEST(RtfRead, SkipsMarkAndLeadingWhiteSpace) {
    auto document = read(bytes_of("\xEF\xBB\xBF \r\n\t\f{\\rtf1 hi}"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->plain_text(), "hi");
    // Five bytes are "longer than 4": the bare signature reads as an empty document.
    EXPECT_TRUE(read(bytes_of("{\\rtf")));
}

// A reader that called itself for each brace could exhaust the stack at 200000 levels. The "c"
// shows that the depth comes back to exactly the document's own level, and the missing "tail" that
// the next brace ends the document.
TEST(RtfRead, DeepNestingIsOnlyCounted) {
    std::string input = "{\\rtf1 a" + std::string(200000, '{') + "b" + std::string(200000, '}') + "c}tail";
    auto document = read(bytes_of(input));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->plain_text(), "abc");
}

TEST(RtfRead, UnclosedDocumentKeepsWhatWasRead) {
    // Both the document group and the footnote group are still open at the end. The unfinished
    // paragraph "more" is kept, while the footnote's words stay out of plain_text.
    auto document = read(bytes_of("{\\rtf1 body\\par more{\\footnote inside"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->plain_text(), "body\nmore");
    // ... and says the end is missing; a closed one says nothing of the kind.
    EXPECT_EQ(read_losses_of(*document).count(cut_short), 1u);
    EXPECT_EQ(read_losses_of(*read(bytes_of("{\\rtf1 body}"))).count(cut_short), 0u);
}

} // namespace
} // namespace core::document::rtf
