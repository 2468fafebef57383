/*
 * Checks the small readers that turn attribute text and WordprocessingML elements into typed
 * values such as numbers, style definitions, lengths, colours, list levels and fields. Markup
 * fragments pass through parsed and then straight into the reader under test, without a package or
 * document around them. Many cases pin what happens to unreadable input, which ends as an empty
 * optional or a fixed default. The tests keep no shared state and can run in any order.
 */
#include "core/docx/property_readers.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

// A parse failure is recorded without stopping the test, and an empty element stands in for the
// result. The error is read only when the expectation fails, since the streamed message is not
// evaluated otherwise.
xml::Element parsed(std::string_view markup) {
    auto element = xml::parse(markup);
    EXPECT_TRUE(element) << element.error().text();
    return element ? std::move(*element) : xml::Element{};
}

TEST(PropertyReaders, NumbersAreStrictAndLocaleFree) {
    EXPECT_EQ(parse_float("1440"), 1440.0f);
    EXPECT_EQ(parse_float("-1.5e2"), -150.0f);
    EXPECT_EQ(parse_float("+.5"), 0.5f);
    EXPECT_TRUE(std::isinf(*parse_float("Infinity")));
    EXPECT_TRUE(std::isnan(*parse_float("NaN")));
    // Too small for a float, this underflows to zero and still counts as a number.
    EXPECT_EQ(parse_float("1e-60"), 0.0f);
    // The whole text must be one number: surrounding spaces, a decimal comma, a second sign or an
    // exponent without digits reject it.
    for (std::string_view bad : {"", " 1", "1 ", "1,5", "0x10", "--1", "+-1", "abc", "1e"})
        EXPECT_EQ(parse_float(bad), std::nullopt) << bad;
    EXPECT_EQ(parse_u8("+255"), 255);
    // 256 is refused and does not wrap round to 0.
    for (std::string_view bad : {"256", "-1", "++1", "", "1a", " 1"})
        EXPECT_EQ(parse_u8(bad), std::nullopt) << bad;
    EXPECT_EQ(parse_u64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_u64("18446744073709551616"), std::nullopt);
}

TEST(PropertyReaders, StyleDefParse) {
    // With no w:type the style counts as a paragraph style. The w:numPr has no w:ilvl, so its
    // level becomes 0.
    auto def = StyleDef::parse(parsed(R"(<w:style xmlns:w="u" w:styleId="Heading1"><w:name w:val="Heading 1"/>
        <w:basedOn w:val="Normal"/><w:pPr><w:outlineLvl w:val="0"/><w:numPr><w:numId w:val="4"/></w:numPr></w:pPr></w:style>)"));
    ASSERT_TRUE(def);
    EXPECT_EQ(def->style_id, "Heading1");
    EXPECT_EQ(def->name_key, "heading1");
    EXPECT_EQ(def->based_on, "Normal");
    EXPECT_EQ(def->outline_level, 0);
    EXPECT_EQ(def->numbering, (std::pair<std::string, std::uint8_t>{"4", 0}));
    EXPECT_FALSE(def->character);
    EXPECT_FALSE(StyleDef::parse(parsed(R"(<w:style w:type="table" w:styleId="T"/>)")));
    EXPECT_FALSE(StyleDef::parse(parsed(R"(<w:style w:type="paragraph"/>)")));
    EXPECT_TRUE(StyleDef::parse(parsed(R"(<w:style w:type="character" w:styleId="C"/>)"))->character);
    // 300 does not fit the 8-bit level, so only the outline level is lost and the style itself
    // still parses.
    EXPECT_EQ(StyleDef::parse(parsed(R"(<w:style w:styleId="X"><w:pPr><w:outlineLvl w:val="300"/></w:pPr></w:style>)"))->outline_level,
              std::nullopt);
}

TEST(PropertyReaders, StyleKeyDropsWhiteSpaceAndLowerCasesFully) {
    EXPECT_EQ(style_key("Heading 1"), "heading1");
    // The no-break space counts as white space too.
    EXPECT_EQ(style_key("Intense\u00A0Quote"), "intensequote");
    EXPECT_EQ(style_key("HTML Preformatted"), "htmlpreformatted");
    // One code point becomes two here, so the key cannot be built by mapping characters one to
    // one.
    EXPECT_EQ(style_key("\u0130"), "i\u0307") << "full lower-case mapping";
    EXPECT_EQ(style_key("Заголовок 1"), "заголовок1");
}

TEST(PropertyReaders, OnOffAndLengths) {
    EXPECT_TRUE(is_on(parsed("<w:b/>")));
    EXPECT_FALSE(is_on(parsed("<w:b w:val='0'/>")));
    EXPECT_FALSE(is_on(parsed("<w:u w:val='none'/>")));
    // The off words are matched with their case, so "False" leaves the property on.
    EXPECT_TRUE(is_on(parsed("<w:b w:val='False'/>")));
    EXPECT_TRUE(is_on(parsed("<w:b w:other='0'/>")));
    EXPECT_EQ(twips(parsed("<x w:w='1440'/>"), "w"), 72.0f);
    // Both w:w and w answer to the name "w". The search ends at the first, unreadable one and does
    // not go on to 1440.
    EXPECT_EQ(twips(parsed("<x w:w='abc' w='1440'/>"), "w"), std::nullopt) << "only the first attribute counts";
    EXPECT_EQ(twips(parsed("<x w:w='nan'/>"), "w"), std::nullopt);
    EXPECT_EQ(twips(parsed("<x w:w='inf'/>"), "w"), std::nullopt);
    // 720 / 20 = 36 points on the left; a hanging indent is the first line's indent negated, so
    // 360 gives -18.
    EXPECT_EQ(indent_of(parsed("<w:ind w:start='720' w:hanging='360'/>")), (Indent{36, 0, -18}));
    // An unreadable w:left gives way to w:start, and a negative hanging indent turns into a
    // positive first-line indent: -(-360) / 20 = 18.
    EXPECT_EQ(indent_of(parsed("<w:ind w:left='x' w:start='720' w:hanging='-360' w:end='20'/>")), (Indent{36, 1, 18}));
    EXPECT_EQ(indent_of(parsed("<w:ind w:firstLine='240'/>")), (Indent{0, 0, 12}));
}

TEST(PropertyReaders, AlignHighlightAndColours) {
    EXPECT_EQ(read_align("center"), Align::Center);
    EXPECT_EQ(read_align("end"), Align::Right);
    EXPECT_EQ(read_align("distribute"), Align::Justify);
    // Unknown names, including known ones in another case, fall back to Left.
    EXPECT_EQ(read_align("Center"), Align::Left);
    // A w:highlight of none settles the matter, so the yellow shading beside it is not consulted.
    EXPECT_EQ(read_highlight(parsed("<w:rPr><w:highlight w:val='none'/><w:shd w:fill='FFFF00'/></w:rPr>")), std::nullopt);
    EXPECT_EQ(read_highlight(parsed("<w:rPr><w:shd w:fill='FFFF00'/></w:rPr>")), (Rgb{255, 255, 0}));
    EXPECT_EQ(read_highlight(parsed("<w:rPr><w:shd w:fill='auto'/></w:rPr>")), std::nullopt);
    EXPECT_EQ(read_highlight(parsed("<w:rPr><w:highlight w:val='darkCyan'/></w:rPr>")), (Rgb{0, 0x80, 0x80}));
    EXPECT_EQ(highlight_name({0xC0, 0xC0, 0xC0}), "lightGray");
    EXPECT_EQ(highlight_name({1, 2, 3}), std::nullopt);
    EXPECT_EQ(parse_hex("ff8000"), (Rgb{255, 128, 0}));
    EXPECT_EQ(parse_hex("12345"), std::nullopt);
    EXPECT_EQ(parse_hex("GG0000"), std::nullopt);
    // Six characters long, but a sign is no hex digit, so a length check alone would not do.
    EXPECT_EQ(parse_hex("+12345"), std::nullopt);
}

TEST(PropertyReaders, ListLevelsOutlinesFieldsAndNotes) {
    EXPECT_EQ(level_kind(parsed("<w:lvl w:ilvl='2'><w:numFmt w:val='decimal'/></w:lvl>")), (std::pair{std::uint8_t{2}, ListKind::Numbered}));
    EXPECT_EQ(level_kind(parsed("<w:lvl w:ilvl='2'><w:numFmt w:val='none'/></w:lvl>")), (std::pair{std::uint8_t{2}, ListKind::Bullet}));
    EXPECT_EQ(level_kind(parsed("<w:lvl w:ilvl='x'/>")), (std::pair{std::uint8_t{0}, ListKind::Bullet}));
    // Level 0 is overridden twice and the later one wins. Level 1 only overrides its start, so it
    // gets no entry in the map.
    auto overrides = level_overrides(parsed(R"(<w:num><w:lvlOverride w:ilvl="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:lvlOverride>
        <w:lvlOverride w:ilvl="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:lvlOverride><w:lvlOverride w:ilvl="1"><w:startOverride w:val="1"/></w:lvlOverride></w:num>)"));
    EXPECT_EQ(overrides, (std::map<std::uint8_t, ListKind>{{0, ListKind::Numbered}}));
    EXPECT_EQ(outline_heading(parsed("<w:pPr><w:outlineLvl w:val='9'/></w:pPr>")), std::nullopt);
    // Outline levels count from 0 and headings stop at 3 here: 1 becomes heading 2, while 5 would
    // be 6 and is cut to 3.
    EXPECT_EQ(outline_heading(parsed("<w:pPr><w:outlineLvl w:val='5'/></w:pPr>")), Role::heading(3));
    EXPECT_EQ(outline_heading(parsed("<w:pPr><w:outlineLvl w:val='1'/></w:pPr>")), Role::heading(2));
    EXPECT_EQ(field_kind(" PAGE \\* MERGEFORMAT "), Field::Page);
    EXPECT_EQ(field_kind("numPages"), Field::NumPages);
    // The first word must match as a whole, or PAGEREF would pass for PAGE.
    EXPECT_EQ(field_kind("PAGEREF _Toc1"), std::nullopt);
    EXPECT_EQ(field_kind("   "), std::nullopt);
    EXPECT_EQ(reference_kind(parsed("<w:headerReference w:type='first'/>")), "first");
    EXPECT_EQ(reference_kind(parsed("<w:headerReference/>")), "default");
    EXPECT_TRUE(is_regular_note(parsed("<w:footnote w:id='1'/>")));
    EXPECT_TRUE(is_regular_note(parsed("<w:footnote w:type='normal'/>")));
    EXPECT_FALSE(is_regular_note(parsed("<w:footnote w:type='separator'/>")));
    // A note with neither an id nor a type is not regular, though either "1" as id or "normal" as
    // type is enough above.
    EXPECT_FALSE(is_regular_note(parsed("<w:endnote/>")));
}

} // namespace
} // namespace core::document::docx
