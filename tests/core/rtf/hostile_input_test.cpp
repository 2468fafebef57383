// Inputs shaped from RTF's own pieces in random order (fixed seed): the
// reader must give a document or its one error, and what it gives must
// write and read again.
#include <gtest/gtest.h>

#include <random>

#include "core/document/data_uri.hpp"
#include "core/text/decode.hpp"
#include "core/text/utf8.hpp"
#include "tests/core/rtf/rtf_support.hpp"

namespace core::document::rtf {
namespace {

using namespace testing_support;

// Strings 1 to 120 pieces together after a fixed opening. Braces are not balanced, and a piece
// such as \bin3 may swallow the start of the next one.
std::string random_rtf(std::mt19937& random) {
    static const char* const pieces[] = {
        "{", "}", "\\par ", "\\pard", "\\b", "\\u-10179?", "\\u56832 ", "\\'e9", "\\'", "\\bin3 ", "\\bin-1 ",
        "\\*", "\\footnote ", "\\annotation ", "\\header ", "\\field", "\\fldinst HYPERLINK \"x\" ", "\\fldrslt ",
        "\\pict\\pngblip ", "89504e47", "\\object ", "\\trowd", "\\cellx1000", "\\clmrg", "\\cell ", "\\row ",
        "\\intbl ", "\\nestcell ", "\\fonttbl", "\\f1\\fcharset204 ", "\\colortbl;\\red9;", "\\stylesheet", "\\s1 ",
        "heading 2;", "\\revtbl ", "Unknown;", "\\revised\\revauth1 ", "\\atndate 99999999", "\\uc2", "\\uc-3",
        "\\listtext 1.", "\\pn\\pnlvl9", "\\ilvl300", "\\li-999999999", "\\fs2147483647", "\\paperw-5", "\\landscape",
        "\\NeXTGraphic ../x.png", "text ", "\xC3", "\\\n", "\\", "\\fs-", "\\abcdefghijklmnopqrstuvwxyzabcdefgh",
    };
    // Both bounds are inclusive, hence the - 1.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(1, 120);
    std::string out = "{\\rtf1";
    for (int i = count(random); i > 0; --i)
        out += pieces[pick(random)];
    return out;
}

TEST(RtfHostileInput, EveryShapeReadsWritesAndReadsAgain) {
    // The standard fixes the engine's sequence but not that of the distributions, so the inputs
    // repeat only with the same standard library. Failures therefore print the input itself.
    std::mt19937 random(20261227);
    for (int i = 0; i < 3000; ++i) {
        std::string input = random_rtf(random);
        auto document = read(bytes_of(input));
        ASSERT_TRUE(document) << input;
        auto again = read(bytes_of(write(*document)));
        ASSERT_TRUE(again) << input;
        // Compares only whether there is text at all, not the text itself.
        EXPECT_EQ(again->plain_text().size() > 0, document->plain_text().size() > 0) << input;
    }
}

TEST(TextHostileInput, RandomBytesDecodeAndDataUrisNeverThrow) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 600);
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        for (int n = length(random); n > 0; --n)
            bytes += static_cast<char>(byte(random));
        auto decoded = core::text::decode(bytes_of(bytes));
        EXPECT_TRUE(core::text::utf8::is_valid(decoded.text));
        // The result is dropped because only an exception can fail this line.
        parse_data_uri("data:image/png;base64," + bytes);
    }
}

} // namespace
} // namespace core::document::rtf
