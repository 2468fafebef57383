// Formatting, paragraphs, tables, pictures, stories, fields, revisions and page setup.
#include <gtest/gtest.h>

#include "core/document/conversion_losses.hpp"
#include "core/rtf/parser.hpp"
#include "tests/core/rtf/rtf_support.hpp"

namespace core::document::rtf {
namespace {

using namespace testing_support;

// Returns a reference into the document, or to a shared empty run when the paragraph has none, so
// a missing run fails a comparison instead of reading past the end. On a temporary document, as in
// first_run(read_body(...)), the reference lasts only to the end of that expression. A test that
// keeps the run must first keep the Document in a variable.
const document::Run& first_run(const Document& d, std::size_t block = 0) {
    static const document::Run none;
    const Paragraph& p = paragraph_at(d, block);
    return p.runs.empty() ? none : p.runs.front();
}

TEST(RtfCharacters, OnOffWordsAndSizes) {
    Document d = read_body("{\\b bold}{\\b0 plain}");
    ASSERT_EQ(paragraph_at(d, 0).runs.size(), 2u);
    EXPECT_TRUE(paragraph_at(d, 0).runs[0].style.bold);
    EXPECT_FALSE(paragraph_at(d, 0).runs[1].style.bold);
    // \fs counts half points, so 25 gives 12.5. A size of 0 takes the earlier size away instead of
    // setting one.
    EXPECT_EQ(first_run(read_body("\\fs25 x")).style.size, 12.5f);
    EXPECT_EQ(first_run(read_body("\\fs25\\fs0 x")).style.size, std::nullopt);
    EXPECT_TRUE(first_run(read_body("\\ulwave x")).style.underline);
    EXPECT_FALSE(first_run(read_body("\\ul\\ul0 x")).style.underline);
    EXPECT_FALSE(first_run(read_body("\\ul\\ulnone x")).style.underline);
    EXPECT_TRUE(first_run(read_body("\\ul\\ulc x")).style.underline);
    EXPECT_EQ(first_run(read_body("\\super x")).style.vertical, superscript);
    Document plain = read_body("\\b\\i\\strike\\fs30\\plain x");
    // \plain puts every character property back to its default at once.
    EXPECT_EQ(first_run(plain).style, RunStyle{});
}

TEST(RtfCharacters, ColoursFontsAndHighlights) {
    // The colour table opens with an empty entry, ended by the first semicolon. Index 0 therefore
    // means no colour of its own, and red is index 1. An index past the end, such as \cf7 or \f9,
    // leaves the property unset.
    std::string tables = "{\\fonttbl{\\f0 Arial;}{\\f1\\froman Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}";
    EXPECT_EQ(first_run(read_body(tables + "\\cf0 x")).style.color, std::nullopt);
    EXPECT_EQ(first_run(read_body(tables + "\\cf1 x")).style.color, (Rgb{255, 0, 0}));
    EXPECT_EQ(first_run(read_body(tables + "\\cf7 x")).style.color, std::nullopt);
    EXPECT_EQ(first_run(read_body(tables + "\\highlight1 x")).style.highlight, (Rgb{255, 0, 0}));
    EXPECT_EQ(first_run(read_body(tables + "\\cb0 x")).style.highlight, std::nullopt);
    EXPECT_EQ(first_run(read_body(tables + "\\f1 x")).style.font, std::optional<Symbol>(Symbol("Times New Roman")));
    EXPECT_EQ(first_run(read_body(tables + "\\f9 x")).style.font, std::nullopt);
    // A component outside 0 to 255 becomes 0 and is not clamped to 255; the other components are
    // kept.
    EXPECT_EQ(first_run(read_body("{\\colortbl;\\red300\\green5;}\\cf1 x")).style.color, (Rgb{0, 5, 0}));
}

TEST(RtfTables, FontEntryWithoutSemicolon) {
    // The closing brace ends an entry as a semicolon would. In an ungrouped list the next \f word
    // arrives before font 1 is finished, and font 1 then has no name.
    EXPECT_EQ(first_run(read_body("{\\fonttbl{\\f1 Lonely}}\\f1 x")).style.font, std::optional<Symbol>(Symbol("Lonely")));
    EXPECT_EQ(first_run(read_body("{\\fonttbl\\f1 Lost\\f2 Kept;}\\f1 x")).style.font, std::nullopt);
}

// One style sheet with a paragraph that uses it, and the role the paragraph must get.
struct RoleCase {
    const char* label;
    std::string_view body;
    Role role;
};

// Style names match in any letter case, and heading numbers are held to 1 to 3: 7 gives 3 and 0
// gives 1. \outlinelevel counts from 0, so level 1 is heading 2. A heading name without a number
// gives no role, which leaves the paragraph's own outline level to decide. An entry without \s is
// style 0, and a later entry with the same number wins.
const RoleCase role_cases[] = {
    {"heading_2_any_case", "{\\stylesheet{\\s1 HEADING 2;}}\\s1 x\\par", Role::heading(2)},
    {"heading_7", "{\\stylesheet{\\s1 heading 7;}}\\s1 x\\par", Role::heading(3)},
    {"heading_0", "{\\stylesheet{\\s1 heading 0;}}\\s1 x\\par", Role::heading(1)},
    {"intense_quote", "{\\stylesheet{\\s1 Intense Quote;}}\\s1 x\\par", Role::quote()},
    {"source_code", "{\\stylesheet{\\s1 Source Code;}}\\s1 x\\par", Role::code()},
    {"title", "{\\stylesheet{\\s4 Title;}}\\s4 x\\par", Role::title()},
    {"normal_with_outline", "{\\stylesheet{\\s1\\outlinelevel1 Normal;}}\\s1 x\\par", Role::heading(2)},
    {"heading_x", "{\\stylesheet{\\s1 heading x;}}\\s1 x\\par", Role::normal()},
    {"heading_x_own_outline", "{\\stylesheet{\\s1 heading x;}}\\s1\\outlinelevel0 x\\par", Role::heading(1)},
    {"entry_without_s_is_0", "{\\stylesheet{Title;}}\\s0 x\\par", Role::title()},
    {"later_entry_replaces", "{\\stylesheet{\\s1 Title;}{\\s1 Quote;}}\\s1 x\\par", Role::quote()},
    {"unknown_style", "\\s3 x\\par", Role::normal()},
};

class RtfRoles : public testing::TestWithParam<RoleCase> {};

TEST_P(RtfRoles, ComeFromTheStyleSheet) { EXPECT_EQ(paragraph_at(read_body(GetParam().body), 0).format.role, GetParam().role); }

INSTANTIATE_TEST_SUITE_P(Rtf, RtfRoles, testing::ValuesIn(role_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RtfParagraphs, RoleLookLeavesRuns) {
    std::string sheet = "{\\stylesheet{\\s4 Title;}{\\s1 heading 1;}}";
    // \fs56 is 28 points. Bold and size both leave the title's run, as the role already brings
    // that look.
    Document title_doc = read_body(sheet + "\\s4 {\\b\\fs56 x}\\par");
    const auto& title = first_run(title_doc);
    EXPECT_FALSE(title.style.bold);
    EXPECT_EQ(title.style.size, std::nullopt);
    Document heading_doc = read_body(sheet + "\\s1 {\\b\\fs40 x}\\par");
    const auto& heading = first_run(heading_doc);
    EXPECT_FALSE(heading.style.bold);
    // The heading loses its bold but keeps its 20 points, written as \fs40.
    EXPECT_EQ(heading.style.size, 20.0f);
    // Once the bold is gone, a and b have the same style and become one run.
    Document merged = read_body(sheet + "\\s1 {\\b a}b\\par");
    EXPECT_EQ(paragraph_at(merged, 0).runs.size(), 1u);
}

TEST(RtfParagraphs, ListsAndIndents) {
    // The lambda returns by value, so the format outlives the temporary document it came from.
    auto format = [](std::string_view body) { return paragraph_at(read_body(body), 0).format; };
    // Without \ilvl the level comes from the indent in steps of 720 twips: 1440 is level 1 and 720
    // is level 0. The indent is then cleared, since the list level already stands for it.
    ParagraphFormat deep = format("\\ls1\\li1440\\fi-360 x\\par");
    EXPECT_EQ(deep.list, (ListItem{ListKind::Bullet, 1}));
    EXPECT_EQ(deep.indent_left, 0.0f);
    EXPECT_EQ(deep.first_line_indent, 0.0f);
    ParagraphFormat shallow = format("\\ls1\\li720\\fi-360 x\\par");
    EXPECT_EQ(shallow.list, (ListItem{ListKind::Bullet, 0}));
    EXPECT_EQ(shallow.indent_left, 0.0f);
    // The list text decides the kind: a number makes a numbered item, a bullet character a bullet.
    // No start is stored for 1, where counting begins anyway.
    EXPECT_EQ(format("{\\listtext 1.\\tab}x\\par").list, (ListItem{ListKind::Numbered, 0, std::nullopt, NumberStyle::Decimal}));
    EXPECT_EQ(format("{\\listtext \\'b7\\tab}x\\par").list, (ListItem{ListKind::Bullet, 0}));
    EXPECT_EQ(format("{\\*\\pn\\pnlvlblt}x\\par").list, (ListItem{ListKind::Bullet, 0}));
    // \pnlvl counts from 1, so 3 is level 2, while \ilvl counts from 0 and is capped at 8.
    EXPECT_EQ(format("{\\*\\pn\\pnlvl3\\pndec}x\\par").list, (ListItem{ListKind::Numbered, 2}));
    EXPECT_EQ(format("\\ls1\\ilvl12 x\\par").list, (ListItem{ListKind::Bullet, 8}));
    ParagraphFormat spaced = format("\\qc\\sb240\\sa120\\sl360\\slmult1\\ri200 x\\par");
    EXPECT_EQ(spaced.align, Align::Center);
    EXPECT_EQ(spaced.space_before, 12.0f);
    EXPECT_EQ(spaced.space_after, 6.0f);
    // With \slmult1, \sl counts 240ths of a line: 360 gives 1.5. Without it the same number is an
    // absolute height, and the spacing stays unset.
    EXPECT_EQ(spaced.line_spacing, 1.5f);
    EXPECT_EQ(spaced.indent_right, 10.0f);
    EXPECT_EQ(format("\\sl360 x\\par").line_spacing, std::nullopt);
}

TEST(RtfParagraphs, PropertiesOutliveGroupsUntilPard) {
    // A closing brace restores character formatting but not paragraph formatting: the \qc set
    // inside the group still centres b, and only \pard ends it.
    Document d = read_body("{\\qc a\\par}b\\par\\pard c\\par");
    EXPECT_EQ(paragraph_at(d, 1).format.align, Align::Center);
    EXPECT_EQ(paragraph_at(d, 2).format.align, Align::Left);
}

TEST(RtfParagraphs, RulesAndPageBreaks) {
    Document d = read_body("\\brdrb\\par\\pard\\brdrb text\\par\\pard a\\page\\page");
    // An empty paragraph with a bottom border becomes a rule, while one with text stays a
    // paragraph. The first \page ends the paragraph a, and the second adds a break with no empty
    // paragraph between the two.
    ASSERT_EQ(d.blocks.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<document::Rule>(d.blocks[0]));
    EXPECT_EQ(paragraph_at(d, 1).text(), "text");
    EXPECT_EQ(paragraph_at(d, 2).text(), "a");
    EXPECT_TRUE(std::holds_alternative<PageBreak>(d.blocks[3]));
    EXPECT_TRUE(std::holds_alternative<PageBreak>(d.blocks[4]));
}

// Fails the test and returns a shared empty table when block i is missing or of another kind. The
// result refers into the document, so a caller that passes a temporary copies the Table, and one
// that keeps the reference holds the Document in a variable.
const Table& table_at(const Document& d, std::size_t i) {
    static const Table none;
    if (i >= d.blocks.size() || !std::holds_alternative<Table>(d.blocks[i])) {
        ADD_FAILURE() << "no table at " << i;
        return none;
    }
    return std::get<Table>(d.blocks[i]);
}

std::vector<std::size_t> spans(const Row& row) {
    std::vector<std::size_t> out;
    for (const Cell& c : row.cells)
        out.push_back(c.span);
    return out;
}

// The model keeps no paragraph border, background or tab stop, but an empty
// paragraph's bottom rule: what a paragraph loses of these is named, a
// cell's border is not, nor tab stops where no tab lands on them.
TEST(RtfParagraphs, BordersShadingsAndTabStopsAreNamed) {
    // named is the number of losses counted, and these go by paragraph: a border that lasts over
    // two paragraphs until \pard counts twice.
    struct Case {
        std::string_view body;
        const LossKind* kind;
        std::size_t named;
    };
    // A lone bottom border on an empty paragraph survives as a rule and costs nothing, but \box
    // has three more sides and is counted. \brdrnone sets no border, and a background counts with
    // the borders. In the last case the first line begins at 720 - 360 = 360 twips, so the stop at
    // 360 is not ahead of the dash, and the tab goes on to the indent.
    const Case cases[] = {
        {"\\brdrt\\brdrs text\\par", &paragraph_borders, 1},
        {"\\brdrb\\brdrhair\\brdrw1 text\\par", &paragraph_borders, 1},
        {"\\brdrb\\brdrs\\par", &paragraph_borders, 0},
        {"\\box\\brdrs\\par", &paragraph_borders, 1},
        {"\\brdrt\\brdrnone\\brdrl\\brdrnone text\\par", &paragraph_borders, 0},
        {"\\cbpat2 shaded\\par", &paragraph_borders, 1},
        {"\\brdrt\\brdrdb one\\par two\\par\\pard three\\par", &paragraph_borders, 2},
        {"\\trowd\\clbrdrt\\brdrs\\cellx1000\\pard\\intbl a\\cell\\row", &paragraph_borders, 0},
        {"\\tqr\\tx9000 Name\\tab 1\\par", &tab_stops, 1},
        {"\\tqc\\tx4819 Centred footer\\par", &tab_stops, 0},
        {"{\\listtext 1.\\tab}\\tx360 Item\\par", &tab_stops, 0},
        // A hanging indent's tab goes to the indent without a stop there.
        {"\\li360\\fi-360 \\bullet\\tx360\\tab Item\\par", &tab_stops, 0},
        {"\\li360\\fi-360 \\tqr\\tx360 a\\tab b\\par", &tab_stops, 1},
        {"\\li360\\fi-360 \\tx720 a\\tab b\\par", &tab_stops, 1},
        {"\\li720\\fi-360 \\endash\\tx360\\tab Inner item\\par", &tab_stops, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_losses_of(read_body(c.body)).count(*c.kind), c.named) << c.body;
}

TEST(RtfTablesRead, GridFromBoundaries) {
    const Table t = table_at(read_body("\\trowd\\cellx1000\\cellx3000\\cellx4000\\intbl a\\cell b\\cell c\\cell\\row"), 0);
    // \cellx gives a cell's right edge in twips from the left, so edges at 1000, 3000 and 4000
    // make columns of 50, 100 and 50 points.
    EXPECT_EQ(t.widths, (std::vector<float>{50, 100, 50}));
    EXPECT_EQ(spans(t.rows[0]), (std::vector<std::size_t>{1, 1, 1}));
    Document two = read_body("\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
                             "\\trowd\\cellx1000\\cellx4000\\intbl c\\cell d\\cell\\row\\pard after\\par");
    const Table& u = table_at(two, 0);
    // The grid takes the edges of all rows together: 1000, 2000 and 4000. The first row's cell up
    // to 2000 covers two of these columns, and so does the second row's cell from 1000 to 4000.
    EXPECT_EQ(u.widths, (std::vector<float>{50, 50, 100}));
    EXPECT_EQ(spans(u.rows[0]), (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(spans(u.rows[1]), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(paragraph_at(two, 1).text(), "after");
}

TEST(RtfTablesRead, MergesAndMissingBoundaries) {
    // \clmrg joins a cell to the one on its left, and the text of the joined cell is dropped. The
    // second row still has an edge at 1000, so the grid keeps both columns.
    const Table merged = table_at(read_body("\\trowd\\cellx1000\\clmrg\\cellx2000\\intbl a\\cell lost\\cell\\row"
                                            "\\trowd\\cellx1000\\cellx2000\\intbl c\\cell d\\cell\\row"), 0);
    ASSERT_EQ(merged.rows[0].cells.size(), 1u);
    EXPECT_EQ(merged.rows[0].cells[0].span, 2u);
    EXPECT_EQ(merged.rows[0].cells[0].text(), "a");
    EXPECT_EQ(merged.widths, (std::vector<float>{50, 50}));
    // Two cells with only one edge: the cells are both kept, but no widths can be worked out for
    // the table.
    const Table loose = table_at(read_body("\\trowd\\cellx1000\\intbl a\\cell b\\cell\\row"), 0);
    EXPECT_EQ(loose.rows[0].cells.size(), 2u);
    EXPECT_TRUE(loose.widths.empty());
    const Table one_row = table_at(read_body("\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
                                             "\\trowd\\cellx4000\\intbl c\\cell\\row"), 0);
    EXPECT_EQ(one_row.widths, (std::vector<float>{100, 100}));
    // The second row has no edge at 2000, so its one cell covers both columns.
    EXPECT_EQ(one_row.rows[1].cells[0].span, 2u);
}

// A nested row's definition follows its cells; the fallback for readers
// without nested tables repeats what they hold.
TEST(RtfTablesRead, NestedCellsNest) {
    const Table t = table_at(read_body("\\trowd\\cellx2000\\intbl\\itap1 a\\par\\pard\\intbl\\itap2 b\\nestcell c\\nestcell"
                                       "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables b\\tab c\\par}"
                                       "\\pard\\intbl\\itap1 d\\cell\\row"),
                             0);
    ASSERT_EQ(t.rows.size(), 1u);
    ASSERT_EQ(t.rows[0].cells.size(), 1u);
    // The outer cell holds three paragraphs: a, one that carries the inner table, and d. The copy
    // of b and c inside \nonesttables must be skipped, or their text would come twice.
    const auto& paragraphs = t.rows[0].cells[0].paragraphs;
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0].text(), "a");
    const Table* inner = nested_table(paragraphs[1]);
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->rows.size(), 1u);
    ASSERT_EQ(inner->rows[0].cells.size(), 2u);
    EXPECT_EQ(inner->rows[0].cells[1].text(), "c");
    EXPECT_EQ(inner->widths, (std::vector<float>{50, 50}));
    EXPECT_EQ(paragraphs[2].text(), "d");
    // Cells ended as nested ones without their row's words still nest.
    const Table loose = table_at(read_body("\\trowd\\cellx1000\\intbl a\\nestcell b\\nestcell c\\cell\\row"), 0);
    // The first paragraph carries a nested table made of a and b. The text c, ended by \cell,
    // belongs to the outer cell.
    ASSERT_EQ(loose.rows[0].cells[0].paragraphs.size(), 2u);
    ASSERT_TRUE(nested_table(loose.rows[0].cells[0].paragraphs[0]));
    EXPECT_EQ(nested_table(loose.rows[0].cells[0].paragraphs[0])->rows[0].cells.size(), 2u);
    EXPECT_EQ(loose.rows[0].cells[0].paragraphs[1].text(), "c");
}

// The list text says what number an item shows: a list may start at 7,
// count in Roman numerals or begin again after a paragraph.
TEST(RtfParagraphs, ListTextNamesTheNumber) {
    Document d = read_body("{\\listtext 7.\\tab}\\ls1 seven\\par{\\listtext 8.\\tab}\\ls1 eight\\par\\pard gap\\par"
                           "{\\listtext IV.\\tab}\\ls2 four\\par{\\listtext (c)\\tab}\\ls3 c\\par");
    // A paragraph without a list gives a default item, so the comparison fails instead of an
    // absent value being read.
    auto list = [&](std::size_t i) { return paragraph_at(d, i).format.list.value_or(ListItem{}); };
    // The start is stored only where counting on would not give the number: 7 opens the list, and
    // 8 simply follows it. Paragraph 2 is the gap and is not looked at.
    EXPECT_EQ(list(0), (ListItem{ListKind::Numbered, 0, 7, NumberStyle::Decimal}));
    EXPECT_EQ(list(1), (ListItem{ListKind::Numbered, 0, std::nullopt, NumberStyle::Decimal}));
    EXPECT_EQ(list(3), (ListItem{ListKind::Numbered, 0, 4, NumberStyle::UpperRoman}));
    // Text around the number is the item's label.
    EXPECT_EQ(list(4), (ListItem{ListKind::Numbered, 0, 3, NumberStyle::LowerLetter, std::string("(%1)")}));
}

// LibreOffice writes a space before the number and the upper levels' numbers
// of an outline before the item's own; the last number is the item's.
TEST(RtfParagraphs, ListTextGivesTheLabel) {
    Document d = read_body("{\\listtext\\pard\\plain  4.\\tab}\\ls1 four\\par"
                           "{\\listtext\\pard\\plain 1.\\tab}\\ilvl0\\ls2 top\\par"
                           "{\\listtext\\pard\\plain 1.2.\\tab}\\ilvl1\\ls2 sub\\par"
                           "{\\listtext\\pard\\plain SECTION 3\\tab}\\ilvl0\\ls3 section\\par");
    auto list = [&](std::size_t i) { return paragraph_at(d, i).format.list.value_or(ListItem{}); };
    EXPECT_EQ(list(0), (ListItem{ListKind::Numbered, 0, 4, NumberStyle::Decimal}));
    // %1 and %2 stand for the numbers of the first and second level. In "1.2." the item's own
    // number is the 2, so that is its start.
    EXPECT_EQ(list(2).label.value_or(""), "%1.%2.");
    EXPECT_EQ(list(2).start, std::optional<std::uint32_t>(2));
    EXPECT_EQ(list(3).label.value_or(""), "SECTION %1");
    EXPECT_EQ(list(3).start, std::optional<std::uint32_t>(3));
}

TEST(RtfCharacters, HiddenTextStaysHidden) {
    // Hiding ends with its group, with \v0 or with \plain. The first blank after a control word
    // belongs to the word, so only the second one in "\v0  too" is text.
    EXPECT_EQ(read_body("shown{\\v hidden} again{\\v\\v0  too}\\par").plain_text(), "shown again too");
    EXPECT_EQ(read_body("a\\v b\\plain  c\\par").plain_text(), "a c");
}

// A 1 x 1 PNG.
const std::string_view png_hex =
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360f8cfc0000003010100c9fe92ef0000000049454e44ae426082";

TEST(RtfPictures, SizesFormatsAndData) {
    // A goal of 1440 twips is 72 points, and 50 percent of that is 36. No height is given, so it
    // comes from the picture: one pixel at 96 to the inch is 0.75 points.
    Document d = read_body("{\\pict\\pngblip\\picwgoal1440\\picscalex50 " + std::string(png_hex) + "}");
    ASSERT_EQ(d.images.size(), 1u);
    EXPECT_EQ(d.images[0].media_type, "png");
    EXPECT_EQ(d.images[0].width, 36.0f);
    EXPECT_EQ(d.images[0].height, 0.75f);
    EXPECT_EQ(first_run(d).image, std::optional<std::size_t>(0));
    EXPECT_EQ(read_body("{\\pict\\emfblip 0102}").images.at(0).media_type, "emf");
    // A Windows metafile without its size is kept as its records.
    Document wmf = read_body("{\\pict\\wmetafile8 0102}");
    ASSERT_EQ(wmf.images.size(), 1u);
    EXPECT_EQ(wmf.images[0].media_type, "wmf");
    EXPECT_EQ(wmf.images[0].data, SharedBytes(Bytes{std::byte{1}, std::byte{2}}));
    EXPECT_TRUE(read_losses_of(wmf).entries().empty());
    // A format no target holds is named.
    Document old_format = read_body("{\\pict\\pmmetafile 0102}");
    EXPECT_TRUE(old_format.images.empty());
    EXPECT_EQ(read_losses_of(old_format).count(dropped_pictures), 1u);
    // Without a format word, or without data, there is no picture.
    EXPECT_TRUE(read_body("{\\pict 0102}").images.empty());
    EXPECT_TRUE(read_body("{\\pict\\pngblip }").images.empty());
    // The raw bytes after \bin2 take the place of the hex digits before them. They are no real
    // JPEG and no goal is given, so the width stays 0.
    Document bin = read_body("{\\pict\\jpegblip 4142\\bin2 xy}");
    ASSERT_EQ(bin.images.size(), 1u);
    EXPECT_EQ(bin.images[0].data, SharedBytes::copy_of(std::string_view("xy")));
    EXPECT_EQ(bin.images[0].width, 0.0f);
    // A picture inside a table of fonts is not part of the body.
    EXPECT_TRUE(read_body("{\\fonttbl{\\pict\\pngblip 00}}").images.empty());
}

TEST(RtfPictures, HexIgnoresBreaksAndOddDigits) {
    // Digits pair up across blanks and line breaks: 4 and 1 make 0x41, 4 and 2 make 0x42, and the
    // last 5, left without a partner, is dropped.
    EXPECT_EQ(decode_hex("4 1\n4\r2 5"), (Bytes{std::byte{0x41}, std::byte{0x42}}));
}

TEST(RtfObjects, KeepTheirRawSource) {
    using namespace std::string_literals;
    // The s suffix keeps the zero byte; a plain literal would be cut short there when it became a
    // string. The three bytes after \bin3 are raw data and must come back unchanged.
    std::string object = "{\\object\\objemb{\\*\\objdata \\bin3 \xFF\x00\xFE}{\\result{\\pict\\pngblip 00}}}"s;
    Document d = read_body("a" + object + "b");
    const Paragraph& p = paragraph_at(d, 0);
    // The object is a run of its own between a and b and holds its source whole. The picture in
    // its \result stays within that source and is not also added to the images.
    ASSERT_EQ(p.runs.size(), 3u);
    ASSERT_TRUE(p.runs[1].native);
    EXPECT_EQ(p.runs[1].native->xml, object);
    EXPECT_EQ(p.runs[1].native->format, DocFormat::Rtf);
    EXPECT_TRUE(d.images.empty());
}

TEST(RtfStories, NotesBandsAndFirstPage) {
    Document d = read_body("{\\super x{\\footnote note text}}y\\par{\\header one}{\\header two}{\\footerf first}");
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0].paragraphs.at(0).text(), "note text");
    const Paragraph& body = paragraph_at(d, 0);
    // The runs are x, the note's mark and y. The mark takes the superscript of the group around
    // the note.
    ASSERT_EQ(body.runs.size(), 3u);
    EXPECT_EQ(body.runs[1].note, std::optional<std::size_t>(0));
    EXPECT_EQ(body.runs[1].style.vertical, superscript);
    // A later header of the same kind replaces the earlier one. \footerf has no effect without
    // \titlepg, so no first-page band is made.
    EXPECT_EQ(d.section.bands.header.at(0).text(), "two");
    EXPECT_FALSE(d.section.first);
    Document titled = read_body("\\titlepg{\\headerf first}x");
    ASSERT_TRUE(titled.section.first);
    EXPECT_EQ(titled.section.first->header.at(0).text(), "first");
    Document empty_note = read_body("{\\footnote}");
    // A note without text still gets one paragraph.
    EXPECT_EQ(empty_note.notes.at(0).paragraphs.size(), 1u);
}

// A band whose group another destination word takes over still ends with
// its group: what follows is the body's again.
TEST(RtfStories, ABandTakenOverByAnObjectEndsWithItsGroup) {
    Document d = read_body("before{\\header{\\header\\object}}after\\par");
    EXPECT_EQ(paragraph_at(d, 0).text(), "beforeafter");
}

TEST(RtfStories, TableBeforeANoteContinuesAfterIt) {
    Document d = read_body("\\trowd\\cellx1000\\intbl a{\\footnote n}\\cell\\row");
    const Table& t = table_at(d, 0);
    // The two runs are the text a and the note's mark. Reading the note must leave the open row as
    // it was, or the cell would lose one of them.
    EXPECT_EQ(t.rows[0].cells[0].paragraphs[0].runs.size(), 2u);
}

TEST(RtfFields, PageNumbersAndLinks) {
    Document page = read_body("{\\field{\\*\\fldinst page}{\\fldrslt 3}}");
    // The saved result 3 is not kept as text beside the field. Instruction names match in any
    // letter case.
    ASSERT_EQ(paragraph_at(page, 0).runs.size(), 1u);
    EXPECT_EQ(first_run(page).field, std::optional(Field::Page));
    EXPECT_EQ(first_run(read_body("{\\field{\\*\\fldinst NUMPAGES }{\\fldrslt 9}}")).field, std::optional(Field::NumPages));
    EXPECT_EQ(first_run(read_body("\\chpgn")).field, std::optional(Field::Page));
    Document link = read_body("{\\field{\\*\\fldinst HYPERLINK \"http://x.test/a b\"}{\\fldrslt site}}after");
    ASSERT_EQ(paragraph_at(link, 0).runs.size(), 2u);
    EXPECT_EQ(first_run(link).style.link, std::optional<Symbol>(Symbol("http://x.test/a b")));
    // The link ends with its field, so the text after it has none.
    EXPECT_EQ(paragraph_at(link, 0).runs[1].style.link, std::nullopt);
    // The instruction is HYPERLINK \l "top", its backslash escaped once for RTF and again for C++.
    // \l names a place in the same document, which becomes a link with a leading #.
    Document anchor = read_body("{\\field{\\*\\fldinst{HYPERLINK \\\\l \"top\"}}{\\fldrslt Top}}");
    EXPECT_EQ(first_run(anchor).style.link, std::optional<Symbol>(Symbol("#top")));
    // A target without quotes ends at the first blank.
    Document word = read_body("{\\field{\\*\\fldinst HYPERLINK http://a.test/x more}{\\fldrslt w}}");
    EXPECT_EQ(first_run(word).style.link, std::optional<Symbol>(Symbol("http://a.test/x")));
    EXPECT_EQ(text_of(read_body("{\\field{\\*\\fldinst DATE}{\\fldrslt today}}")), "today");
}

// A field other than a page number or a link is kept as the text it shows,
// and named; a macro button shows the text its instruction ends with.
TEST(RtfFields, OthersAreKeptAsTheirTextAndNamed) {
    struct Case {
        std::string_view body, text;
        std::size_t named;
    };
    // The text after a macro's name is shown when the field has no result; when there is one, it
    // is shown once and not repeated. A link loses nothing, and a SHAPE field is not counted
    // either.
    const Case cases[] = {
        {"{\\field{\\*\\fldinst DATE \\\\@\"d\"}{\\fldrslt today}}", "today", 1},
        {"{\\field{\\*\\fldinst MACROBUTTON  None Company Name}}", "Company Name", 1},
        {"{\\field{\\*\\fldinst{MACROBUTTON NoMacro [Your name]}}{\\fldrslt [Your name]}}!", "[Your name]!", 1},
        {"{\\field{\\*\\fldinst HYPERLINK \"http://x.test/\"}{\\fldrslt site}}", "site", 0},
        {"{\\field{\\*\\fldinst SHAPE }{\\fldrslt x}}", "x", 0},
    };
    for (const auto& c : cases) {
        Document d = read_body(c.body);
        EXPECT_EQ(text_of(d), c.text) << c.body;
        EXPECT_EQ(read_losses_of(d).count(fields), c.named) << c.body;
    }
}

TEST(RtfRevisions, AuthorsFromTheTable) {
    // Authors are indexed from 0, and the entry Unknown, like an index past the end, gives no
    // author.
    std::string table = "{\\*\\revtbl{Unknown;}{Editor;}}";
    auto author = [&](std::string_view words) { return first_run(read_body(table + std::string(words) + " x")).revision; };
    EXPECT_EQ(author("\\revised\\revauth1"), (Revision{Symbol("Editor"), RevisionKind::Insertion}));
    EXPECT_EQ(author("\\revised\\revauth0"), (Revision{std::nullopt, RevisionKind::Insertion}));
    EXPECT_EQ(author("\\revised\\revauth5"), (Revision{std::nullopt, RevisionKind::Insertion}));
    // \deleted wins over \revised when both are set.
    EXPECT_EQ(author("\\revised\\deleted\\revauth1"), (Revision{Symbol("Editor"), RevisionKind::Deletion}));
    // A deletion takes its author from \revauthdel if that is given. An author alone, as on the
    // next line, makes no revision.
    EXPECT_EQ(author("\\deleted\\revauth0\\revauthdel1"), (Revision{Symbol("Editor"), RevisionKind::Deletion}));
    EXPECT_EQ(author("\\revauth1"), std::nullopt);
    // Names may also share one group, parted by semicolons. The end after the last semicolon
    // counts as one more, empty entry, so index 2 is an empty name and not a missing author.
    std::string three = "{\\*\\revtbl Unknown;Editor;}";
    EXPECT_EQ(first_run(read_body(three + "\\revised\\revauth2 x")).revision, (Revision{Symbol(""), RevisionKind::Insertion}));
    // An empty entry at the front is passed over, so Ann has index 0.
    std::string leading_empty = "{\\*\\revtbl ;Ann;}";
    EXPECT_EQ(first_run(read_body(leading_empty + "\\revised\\revauth0 x")).revision,
              (Revision{Symbol("Ann"), RevisionKind::Insertion}));
}

TEST(RtfAnnotations, CommentsWithAuthorsIdsAndDates) {
    // 2024-03-05 14:07 and 2020-03-15 10:15 as date-time numbers.
    std::int64_t first = 7 + 14 * 64 + 5 * 2048 + 3 * 65536 + 124 * 1048576;
    // The number packs its parts into bits: minutes from 1, hours from 64, days from 2048, months
    // from 65536 and years since 1900 from 1048576. The 120 here is thus 2020.
    std::int64_t second = 15 + 10 * 64 + 15 * 2048 + 3 * 65536 + 120 * 1048576;
    // An author or a date set before a comment serves only the next one: Ann belongs to the first
    // comment, and the second has no author.
    Document d = read_body("a{\\*\\atnauthor Ann}{\\*\\atndate " + std::to_string(first) +
                           "}\\chatn{\\*\\annotation{\\*\\atnref ref1} said\\par more}b"
                           "{\\*\\annotation x}{\\atndate " + std::to_string(second) +
                           "}{\\*\\annotation y}{\\*\\annotation{\\*\\atndate 0}}{\\*\\annotation{\\*\\atndate 65536}}");
    ASSERT_EQ(d.comments.size(), 5u);
    EXPECT_EQ(d.comments[0].id, "ref1");
    EXPECT_EQ(d.comments[0].author, "Ann");
    EXPECT_EQ(d.comments[0].date, std::optional<std::string>("2024-03-05T14:07:00Z"));
    EXPECT_EQ(d.comments[0].text, " said\nmore");
    // Without an \atnref the comment's index serves as its id.
    EXPECT_EQ(d.comments[1].id, "1");
    EXPECT_EQ(d.comments[1].author, "");
    EXPECT_EQ(d.comments[2].date, std::optional<std::string>("2020-03-15T10:15:00Z"));
    EXPECT_EQ(d.comments[2].id, "2");
    // A date of zeros is how LibreOffice writes a comment that has none.
    EXPECT_EQ(d.comments[3].date, std::nullopt);
    // 65536 is month 1 with day 0, which is no calendar date, so the number itself is kept as
    // text.
    EXPECT_EQ(d.comments[4].date, std::optional<std::string>("65536"));
    const Paragraph& p = paragraph_at(d, 0);
    EXPECT_EQ(p.runs[1].comment, std::optional<std::size_t>(0));
    EXPECT_EQ(decode_dttm(second).day, 15);
}

TEST(RtfPage, SetupWordsLandscapeAndSnapping) {
    Document d = read_body("\\margl1440\\margr-5\\margt720\\paperw12240\\paperh15800 x");
    EXPECT_EQ(d.section.page.margin_left, 72.0f);
    // A negative margin is ignored and the default of 72 points stays.
    EXPECT_EQ(d.section.page.margin_right, 72.0f);
    EXPECT_EQ(d.section.page.margin_top, 36.0f);
    EXPECT_EQ(d.section.page.width, 612.0f);
    // 15800 twips are 790 points, close enough to the Letter height to be set to exactly 792.
    EXPECT_EQ(d.section.page.height, 792.0f);
    Document wide = read_body("\\landscape\\paperw11906\\paperh16838 x");
    PageSetup a4;
    // The sizes are given upright, so \landscape swaps them. 11906 by 16838 twips also snaps to
    // the exact A4 measures of the default page.
    EXPECT_EQ(wide.section.page.width, a4.height);
    EXPECT_EQ(wide.section.page.height, a4.width);
    Document unsnapped = read_body("\\paperw14000\\paperh14000 x");
    // 14000 twips are 700 points, near no known paper size, so the value is kept as it is.
    EXPECT_EQ(unsnapped.section.page.width, 700.0f);
    // \paperw without a number changes nothing.
    Document given = read_body("\\paperw x");
    EXPECT_EQ(given.section.page, PageSetup{});
}

} // namespace
} // namespace core::document::rtf
