/*
 * Packs small WordprocessingML bodies into in-memory packages, reads them back and checks the
 * looks the reader resolved for paragraphs, runs of text and table cells. Most data takes one
 * path: a Fixture supplies the body and its related parts, read_fixture turns it into a Document,
 * and the assertions compare plain values in points, RGB and font symbols. The theme, style sheet
 * and font table constants are shared through styled(), so changing a number in one of them shifts
 * expected values in several tests. The kerning and pagination tests bring style sheets of their
 * own, and the last test parses a table look element directly, without a package.
 */
#include "core/docx/looks.hpp"

#include <gtest/gtest.h>

#include "core/docx/docx.hpp"
#include "docx_fixture.hpp"

namespace core::document::docx {
namespace {

using namespace testing_fixture;

// The major and minor faces differ for the Latin and complex scripts, so a test can tell which of
// the two a style picked.
constexpr std::string_view theme = R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements><a:fontScheme name="x">)"
                                   R"(<a:majorFont><a:latin typeface="Cambria"/><a:ea typeface=""/><a:cs typeface="Times New Roman"/></a:majorFont>)"
                                   R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface="MS Mincho"/><a:cs typeface="Arial"/></a:minorFont>)"
                                   R"(</a:fontScheme></a:themeElements></a:theme>)";

// Three layers stack here: document defaults, Normal (which adds nothing of its own), then the
// named styles. Heading1 overrides only some of the defaults, Loop names itself as its base, and
// Rule carries whole-table borders plus conditional formatting for the first row and the first
// horizontal band. Rule defines no inside borders and no second band, which the table test relies
// on when it expects empty edges.
constexpr std::string_view styles = R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi" w:eastAsiaTheme="minorEastAsia" w:cstheme="minorBidi"/><w:sz w:val="22"/></w:rPr></w:rPrDefault>)"
                                    R"(<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
                                    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
                                    R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>)"
                                    R"(<w:pPr><w:spacing w:before="240" w:after="0"/></w:pPr><w:rPr><w:rFonts w:asciiTheme="majorHAnsi" w:hAnsiTheme="majorHAnsi"/><w:color w:val="2F5496" w:themeColor="accent1"/><w:sz w:val="32"/></w:rPr></w:style>)"
                                    R"(<w:style w:type="paragraph" w:styleId="Loop"><w:name w:val="Loop"/><w:basedOn w:val="Loop"/><w:rPr><w:b/></w:rPr></w:style>)"
                                    R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/></w:style>)"
                                    R"(<w:style w:type="table" w:styleId="Rule"><w:name w:val="Rule"/><w:basedOn w:val="TableNormal"/>)"
                                    R"(<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>)"
                                    R"(<w:tblPr><w:tblBorders><w:top w:val="single" w:sz="12" w:color="000000"/><w:bottom w:val="single" w:sz="12"/></w:tblBorders></w:tblPr>)"
                                    R"(<w:tblStylePr w:type="firstRow"><w:rPr><w:b/></w:rPr><w:tcPr><w:tcBorders><w:bottom w:val="single" w:sz="4" w:color="FF0000"/></w:tcBorders><w:shd w:val="clear" w:fill="DDDDDD"/></w:tcPr></w:tblStylePr>)"
                                    R"(<w:tblStylePr w:type="band1Horz"><w:tcPr><w:shd w:val="clear" w:fill="EEEEEE"/></w:tcPr></w:tblStylePr>)"
                                    R"(</w:style>)";

// The entries differ in how much they say: a usable family, a family of auto beside a panose
// number, a panose number alone, and nothing but a name.
constexpr std::string_view fonts = R"(<w:font w:name="Calibri"><w:panose1 w:val="020F0502020204030204"/><w:family w:val="swiss"/></w:font>)"
                                   R"(<w:font w:name="Old Face"><w:panose1 w:val="02020603050405020304"/><w:family w:val="auto"/></w:font>)"
                                   R"(<w:font w:name="Typewriter"><w:panose1 w:val="02070309020205020404"/></w:font>)"
                                   R"(<w:font w:name="Plain"/>)";

// Relationship targets are relative to word/, so "styles.xml" has to match the part stored as
// "word/styles.xml"; a mismatch would leave the reader without that part. The theme goes in as it
// stands because it has its own root and namespace, while the other two are fragments that
// word_part wraps.
Fixture styled(std::string body) {
    return Fixture{std::move(body),
                   {{"rId1", "styles", "styles.xml"}, {"rId2", "theme", "theme/theme1.xml"}, {"rId3", "fontTable", "fontTable.xml"}},
                   {{"word/styles.xml", word_part("styles", styles)},
                    {"word/theme/theme1.xml", std::string(theme)},
                    {"word/fontTable.xml", word_part("fonts", fonts)}}};
}

// A function returning a value can't use ASSERT, so a failed read records a failure and yields an
// empty Document. Tests should therefore check the number of blocks before indexing into them.
Document read_fixture(const Fixture& fixture) {
    auto bytes = fixture.bytes();
    auto document = read(as_bytes(bytes));
    EXPECT_TRUE(document) << document.error().text();
    return document ? std::move(*document) : Document{};
}

// Throws std::bad_variant_access when the block is a table. The reference points into the block,
// so the document must outlive it.
const Paragraph& paragraph_of(const Block& block) { return std::get<Paragraph>(block); }

TEST(DocxLooks, ParagraphsTakeTheStyleChainOverTheDefaultsWithThemeFontsResolved) {
    auto document = read_fixture(styled(R"(<w:p><w:r><w:t>body</w:t></w:r></w:p>)"
                                        R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>head</w:t></w:r></w:p>)"
                                        R"(<w:p><w:pPr><w:pStyle w:val="Loop"/><w:spacing w:after="60"/></w:pPr><w:r><w:t>loop</w:t></w:r></w:p>)"));
    ASSERT_EQ(document.blocks.size(), 3u);
    const StyleLook& body = paragraph_of(document.blocks[0]).format.look;
    EXPECT_EQ(body.font, Symbol("Calibri"));
    EXPECT_EQ(body.east_asia_font, Symbol("MS Mincho"));
    EXPECT_EQ(body.complex_font, Symbol("Arial"));
    // Font sizes are stored in half-points: the default of 22 becomes 11 points.
    EXPECT_EQ(body.size, 11.0f);
    // Spacing is stored in twentieths of a point: 160 / 20 = 8.
    EXPECT_EQ(body.space_after, 8.0f);
    ASSERT_TRUE(body.line_spacing);
    // With the auto line rule the value counts 240ths of a single line, so 259 gives a factor of
    // about 1.08 and not a height in points.
    EXPECT_FLOAT_EQ(*body.line_spacing, 259.0f / 240.0f);
    EXPECT_FALSE(body.color);

    const auto& head = paragraph_of(document.blocks[1]).format;
    EXPECT_EQ(head.role, Role::heading(1));
    EXPECT_EQ(head.look->font, Symbol("Cambria"));
    // Heading1 names theme fonts for ascii and hAnsi alone, so the East Asian face still comes
    // from minorEastAsia in the defaults.
    EXPECT_EQ(head.look->east_asia_font, Symbol("MS Mincho")) << "an empty theme face leaves the inherited one";
    // The colour is the literal w:val, although the element names a theme colour too; this theme
    // has no colour scheme to resolve it from.
    EXPECT_EQ(head.look->color, (Rgb{0x2F, 0x54, 0x96}));
    EXPECT_EQ(head.look->size, 16.0f);
    EXPECT_EQ(head.look->space_before, 12.0f);
    // An explicit zero counts as a set value and replaces the inherited 8 points.
    EXPECT_EQ(head.look->space_after, 0.0f);

    // A style based on itself ends its chain; direct spacing stays in the format.
    const auto& loop = paragraph_of(document.blocks[2]).format;
    EXPECT_EQ(loop.look->bold, true);
    // Loop never reaches Normal, so these 8 points come from the document defaults, which apply
    // beneath every chain.
    EXPECT_EQ(loop.look->space_after, 8.0f);
    // The paragraph's own 60 twentieths are 3 points, kept apart from the style's 8 in the look.
    EXPECT_EQ(loop.space_after, 3.0f);
}

TEST(DocxLooks, KerningComesFromTheStyleChain) {
    // Kerning thresholds are in half-points, so 2, 28 and 0 read as 1, 14 and 0 points. Plain has
    // no base style; its zero has to win over the defaults and stay distinct from an absent value.
    constexpr std::string_view kerned = R"(<w:docDefaults><w:rPrDefault><w:rPr><w:kern w:val="2"/></w:rPr></w:rPrDefault></w:docDefaults>)"
                                        R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
                                        R"(<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:rPr><w:kern w:val="28"/></w:rPr></w:style>)"
                                        R"(<w:style w:type="paragraph" w:styleId="Plain"><w:name w:val="Plain"/><w:rPr><w:kern w:val="0"/></w:rPr></w:style>)";
    Fixture fixture{R"(<w:p><w:r><w:t>body</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val="Title"/></w:pPr><w:r><w:t>t</w:t></w:r></w:p>)"
                    R"(<w:p><w:pPr><w:pStyle w:val="Plain"/></w:pPr><w:r><w:t>p</w:t></w:r></w:p>)",
                    {{"rId1", "styles", "styles.xml"}},
                    {{"word/styles.xml", word_part("styles", kerned)}}};
    auto document = read_fixture(fixture);
    ASSERT_EQ(document.blocks.size(), 3u);
    EXPECT_EQ(paragraph_of(document.blocks[0]).format.look->kerning, 1.0f);
    EXPECT_EQ(paragraph_of(document.blocks[1]).format.look->kerning, 14.0f);
    EXPECT_EQ(paragraph_of(document.blocks[2]).format.look->kerning, 0.0f);
    // Without a kern element anywhere, the look says nothing.
    EXPECT_FALSE(paragraph_of(read_fixture(styled(R"(<w:p><w:r><w:t>x</w:t></w:r></w:p>)")).blocks[0]).format.look->kerning);
}

TEST(DocxLooks, PaginationControlsComeFromTheStyleChain) {
    // Normal switches widow control off and Head switches it on again with a bare element: an
    // on/off element without w:val means true.
    constexpr std::string_view kept = R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:pPr><w:widowControl w:val="0"/></w:pPr></w:style>)"
                                      R"(<w:style w:type="paragraph" w:styleId="Head"><w:name w:val="Head"/><w:basedOn w:val="Normal"/><w:pPr><w:keepNext/><w:widowControl/></w:pPr></w:style>)";
    Fixture fixture{R"(<w:p><w:r><w:t>body</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val="Head"/></w:pPr><w:r><w:t>h</w:t></w:r></w:p>)",
                    {{"rId1", "styles", "styles.xml"}},
                    {{"word/styles.xml", word_part("styles", kept)}}};
    auto document = read_fixture(fixture);
    ASSERT_EQ(document.blocks.size(), 2u);
    const StyleLook& body = paragraph_of(document.blocks[0]).format.look;
    // Compared with false on purpose: a plain falsity check would also pass for a value that was
    // never set, as keep_with_next is here.
    EXPECT_EQ(body.widow_control, false);
    EXPECT_FALSE(body.keep_with_next);
    const StyleLook& head = paragraph_of(document.blocks[1]).format.look;
    EXPECT_EQ(head.widow_control, true);
    EXPECT_EQ(head.keep_with_next, true);
}

// Set on the paragraph itself, each stands over its style's; the style's id
// comes along for contextual spacing, none for the default style.
TEST(DocxLooks, PaginationControlsAndContextualSpacingSetOnTheParagraphStandOverTheStyles) {
    constexpr std::string_view kept = R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
                                      R"(<w:style w:type="paragraph" w:styleId="Item"><w:name w:val="Item"/><w:pPr><w:keepNext/><w:contextualSpacing/></w:pPr></w:style>)";
    // The three paragraphs cover direct settings over the default style, direct settings that
    // switch off what Item turns on, and Item left alone. Both spellings of off, "0" and "false",
    // appear.
    Fixture fixture{R"(<w:p><w:pPr><w:keepNext/><w:widowControl w:val="0"/><w:contextualSpacing/></w:pPr><w:r><w:t>own</w:t></w:r></w:p>)"
                    R"(<w:p><w:pPr><w:pStyle w:val="Item"/><w:keepNext w:val="0"/><w:contextualSpacing w:val="false"/></w:pPr><w:r><w:t>item</w:t></w:r></w:p>)"
                    R"(<w:p><w:pPr><w:pStyle w:val="Item"/></w:pPr><w:r><w:t>styled</w:t></w:r></w:p>)",
                    {{"rId1", "styles", "styles.xml"}},
                    {{"word/styles.xml", word_part("styles", kept)}}};
    auto document = read_fixture(fixture);
    ASSERT_EQ(document.blocks.size(), 3u);
    const StyleLook& own = paragraph_of(document.blocks[0]).format.look;
    EXPECT_EQ(own.keep_with_next, true);
    EXPECT_EQ(own.widow_control, false);
    EXPECT_EQ(own.contextual_spacing, true);
    EXPECT_FALSE(own.style) << "the default style";
    const StyleLook& item = paragraph_of(document.blocks[1]).format.look;
    EXPECT_EQ(item.keep_with_next, false);
    EXPECT_EQ(item.contextual_spacing, false);
    EXPECT_EQ(item.style, Symbol("Item"));
    const StyleLook& styled = paragraph_of(document.blocks[2]).format.look;
    EXPECT_EQ(styled.keep_with_next, true);
    EXPECT_EQ(styled.contextual_spacing, true);
    // The markup stays for writing.
    EXPECT_NE(paragraph_of(document.blocks[0]).native->xml.find("keepNext"), std::string::npos);
}

TEST(DocxLooks, TableCellsResolveStyleBordersShadingAndText) {
    std::string row = R"(<w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr>)";
    // The third row's first cell has direct borders and shading, to be laid over what the table
    // style gives.
    std::string own = R"(<w:tr><w:tc><w:tcPr><w:tcBorders><w:left w:val="double" w:sz="8" w:color="00FF00"/></w:tcBorders><w:shd w:val="clear" w:fill="auto"/></w:tcPr><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr>)";
    auto document = read_fixture(styled(
        R"(<w:tbl><w:tblPr><w:tblStyle w:val="Rule"/><w:tblLook w:val="04A0"/></w:tblPr><w:tblGrid><w:gridCol w:w="10"/><w:gridCol w:w="10"/></w:tblGrid>)" +
        row + row + own + "</w:tbl>"
        R"(<w:tbl><w:tblPr><w:tblStyle w:val="Missing"/></w:tblPr><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>)"));
    ASSERT_EQ(document.blocks.size(), 2u);
    const auto& table = std::get<Table>(document.blocks[0]);
    ASSERT_EQ(table.rows.size(), 3u);
    // Border widths are in eighths of a point: 12 gives 1.5 and 4 gives 0.5.
    BorderLine heavy{.width = 1.5f, .color = Rgb{0, 0, 0}};
    BorderLine red{.width = 0.5f, .color = Rgb{0xFF, 0, 0}};

    const auto& header = table.rows[0].cells[0];
    ASSERT_TRUE(header.look);
    EXPECT_EQ(header.look->top, heavy);
    // The first row's conditional border supplies this edge; the table's own bottom line belongs
    // to the last row.
    EXPECT_EQ(header.look->bottom, red);
    EXPECT_FALSE(header.look->left);
    EXPECT_FALSE(header.look->right) << "the style has no inside verticals";
    EXPECT_EQ(header.look->fill, (Rgb{0xDD, 0xDD, 0xDD}));
    EXPECT_EQ(header.paragraphs[0].format.look->bold, true);
    EXPECT_EQ(header.paragraphs[0].format.look->space_after, 0.0f) << "the table style's spacing beats the defaults";
    EXPECT_EQ(header.paragraphs[0].format.look->font, Symbol("Calibri"));

    // Banding starts after the header row, so this row is the first band. Its top stays empty: the
    // header's red bottom line is not copied to the neighbour below.
    const auto& band = table.rows[1].cells[1];
    ASSERT_TRUE(band.look);
    EXPECT_FALSE(band.look->top);
    EXPECT_FALSE(band.look->bottom);
    EXPECT_EQ(band.look->fill, (Rgb{0xEE, 0xEE, 0xEE}));
    // Bold is set by the first-row formatting alone and must not leak into the rows below.
    EXPECT_FALSE(band.paragraphs[0].format.look->bold);

    const auto& last = table.rows[2].cells[0];
    ASSERT_TRUE(last.look);
    // The last row takes the table's bottom border. That border has no colour attribute, so the
    // expected line leaves its colour at the default.
    EXPECT_EQ(last.look->bottom, (BorderLine{.width = 1.5f}));
    EXPECT_EQ(last.look->left, (BorderLine{.width = 1.0f, .color = Rgb{0, 0xFF, 0}}));
    EXPECT_FALSE(last.look->fill) << "the cell's own auto fill clears the band's";

    // An unknown style falls back to the default table style: no lines at all.
    const auto& plain = std::get<Table>(document.blocks[1]).rows[0].cells[0];
    // The look is present even with nothing to draw, so an empty look and a missing one are
    // different results.
    ASSERT_TRUE(plain.look);
    EXPECT_EQ(*plain.look, CellLook{});
}

TEST(DocxLooks, FontTableGivesGenericFamilies) {
    auto document = read_fixture(styled("<w:p/>"));
    // Table order is part of the comparison. Old Face has to become Serif from its panose number
    // since its family is auto, Typewriter becomes Mono with no family element at all, and Plain
    // stays without a family. None of the fonts need be used in the body.
    std::vector<FontEntry> expected{{"Calibri", FontFamily::Sans},
                                    {"Old Face", FontFamily::Serif},
                                    {"Typewriter", FontFamily::Mono},
                                    {"Plain", std::nullopt}};
    EXPECT_EQ(document.fonts, expected);
}

TEST(DocxLooks, TableLookFlagsReadAttributesBeforeTheBitMask) {
    struct Case {
        std::string_view xml;
        bool first_row, last_row, row_bands;
    };
    // In the mask 0x0020 marks the first row, 0x0040 the last row and 0x0200 switches horizontal
    // bands off, so row_bands is the inverse of its bit. 04A0 holds 0x0020 but neither of the
    // others: header and bands. 0260 holds all three: header, last row, no bands. In the third
    // case the attributes overrule the same mask. A value that isn't hexadecimal acts like zero,
    // which leaves the bands on.
    const Case cases[] = {
        {R"(<w:tblLook w:val="04A0"/>)", true, false, true},
        {R"(<w:tblLook w:val="0260"/>)", true, true, false},
        {R"(<w:tblLook w:val="04A0" w:firstRow="0" w:noHBand="1"/>)", false, false, false},
        {R"(<w:tblLook w:val="zz"/>)", false, false, true},
    };
    for (const auto& c : cases) {
        // The wrapper element exists to declare the w prefix, which the bare snippet uses without
        // binding it.
        auto element = xml::parse(fmt::format(R"(<w:x xmlns:w="{}">{}</w:x>)", word_ns, c.xml));
        ASSERT_TRUE(element);
        auto flags = TableLookFlags::parse(element->child("tblLook"));
        EXPECT_EQ(flags.first_row, c.first_row) << c.xml;
        EXPECT_EQ(flags.last_row, c.last_row) << c.xml;
        EXPECT_EQ(flags.row_bands, c.row_bands) << c.xml;
    }
}

} // namespace
} // namespace core::document::docx
