/*
 * Checks the conversions between cell text and its XML form: _xHHHH_ escapes, references, CDATA
 * sections, white space that needs preserving, and the cleaning of control characters and line
 * ends. Writing and reading must be inverses, which one test proves by going there and back.
 */
#include <gtest/gtest.h>

#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace {

struct Case {
    std::string_view input;
    std::string_view expected;
};

TEST(CellText, DecodeReadsOnlyWellFormedEscapes) {
    // An escape needs a small x, four hex digits of either case and a closing underscore, and a
    // surrogate such as D800 stays as text. In _x005F_x0041_ the first escape gives "_" and
    // reading goes on after it, so the rest is not decoded again.
    const Case cases[] = {
        {"_x0041_", "A"},
        {"_x00e9_", "\xC3\xA9"},
        {"_x00E9_", "\xC3\xA9"},
        {"_X0041_", "_X0041_"},
        {"_x041_", "_x041_"},
        {"_x00G1_", "_x00G1_"},
        {"_xD800_", "_xD800_"},
        {"a_x000A_b", "a\nb"},
        {"ab_x0041", "ab_x0041"},
        {"_x005F_x0041_", "_x0041_"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmltext::decode(c.input), c.expected) << c.input;
    // Kept out of the table because a view made from a literal would end at the zero byte.
    EXPECT_EQ(xmltext::decode("_x0000_"), std::string(1, '\0'));
}

TEST(CellText, ContentProtectsLiteralEscapesAndRoundTrips) {
    // Text that looks like an escape has its first underscore escaped, so it reads back as typed;
    // _x12_ could not be mistaken and stays.
    const Case cases[] = {
        {"_x0041_", "_x005F_x0041_"},
        {"_", "_"},
        {"_x12_", "_x12_"},
        {"<&>", "&lt;&amp;&gt;"},
        {"\"q\"", "\"q\""},
        {"a\x01" "b", "a_x0001_b"},
        {"a\rb", "a_x000D_b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmltext::content(c.input), c.expected) << c.input;
        // The order mirrors writing: references are resolved first, then the escapes.
        EXPECT_EQ(xmltext::decode(xmltext::raw_text(xmltext::content(c.input))), c.input) << c.input;
    }
}

TEST(CellText, FormulaAttributeAndPreserve) {
    EXPECT_EQ(xmltext::formula("A1<>\"x\""), "A1&lt;&gt;\"x\"");
    EXPECT_EQ(xmltext::attribute("it's \"a\" & <b>"), "it&apos;s &quot;a&quot; &amp; &lt;b&gt;");
    const std::pair<std::string_view, bool> preserve[] = {
        {" a", true}, {"a ", true}, {"a\n", true}, {" ", true}, {"", false}, {"a", false}, {"a b", false},
        {"a\xC2\xA0", true},
    };
    for (const auto& [text, expected] : preserve)
        EXPECT_EQ(xmltext::needs_preserve(text), expected) << text;
}

TEST(CellText, RawTextResolvesReferencesOutsideCdata) {
    // One unreadable reference leaves the whole run as written, so the good &amp; after &foo;
    // stays too.
    const Case cases[] = {
        {"a &amp; b", "a & b"},
        {"<![CDATA[&amp;]]>", "&amp;"},
        {"&lt;<![CDATA[&amp;]]>&gt;", "<&amp;>"},
        {"&foo; &amp;", "&foo; &amp;"},
        {"&#0; x", "&#0; x"},
        {"<![CDATA[open", "open"},
        {"\xFF" "A", "\xEF\xBF\xBD" "A"},
        {"&#65;&#x42;", "AB"},
        {"&#X42;", "&#X42;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmltext::raw_text(c.input), c.expected) << c.input;
}

TEST(CellText, SanitizeUnifiesLineEndsAndDropsControls) {
    // A carriage return with its line feed counts as one line end, not two.
    const Case cases[] = {
        {"a\r\nb\rc", "a\nb\nc"},
        {"x\x07y\x7Fz\xC2\x85w", "xyzw"},
        {"\t\xC2\xA0", "\t\xC2\xA0"},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmltext::sanitize(c.input), c.expected) << c.input;
}

} // namespace
} // namespace core::workbook
