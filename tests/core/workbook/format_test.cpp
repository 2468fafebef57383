/*
 * Checks how cell formatting becomes records of the XLSX styles part. Many of the tests load a
 * small styles part, apply one change to a range, then look at two results: the XML records added
 * to the collections and the format that format_at reads back. A cell holds an index into cellXfs,
 * and that record points into fonts, fills and borders, so the expected numbers depend on how many
 * records the loaded part already had. The last tests cover typed text with a leading apostrophe
 * and whole-column styles, both carried through a save and a reload.
 */
#include <gtest/gtest.h>

#include "books.hpp"
#include "core/workbook/style.hpp"

namespace core::workbook {
namespace {

using style::BorderChoice;
using style::CellAlign;
using style::FormatChange;
using style::NumberFormat;
using style::Rgb;
using test_support::area;
using test_support::at;

// The blank workbook's styles part: one font, the two standard fills, one
// empty border and one cell format.
constexpr std::string_view blank_styles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

// Gives a one-sheet workbook whose styles come from the given part, so a test knows the record
// indexes in advance. With the default part the single cell format is index 0 and the first one a
// change adds is index 1. Parsing is checked with EXPECT because GoogleTest's ASSERT macros need a
// function that returns void.
Workbook styled(std::string_view part = blank_styles) {
    Workbook workbook = test_support::book({"Sheet1"});
    auto styles = style::Styles::parse(std::string(part), {});
    EXPECT_TRUE(styles) << styles.error().text();
    workbook.styles = std::move(*styles);
    return workbook;
}

TEST(NumberFormatPreset, NamesPresetCodes) {
    using style::number_format::of;
    // A missing code counts as General. Codes match without regard to case, so DD.MM.YYYY finds
    // the date preset.
    EXPECT_EQ(of(std::nullopt), NumberFormat::General);
    EXPECT_EQ(of("general"), NumberFormat::General);
    EXPECT_EQ(of("DD.MM.YYYY"), NumberFormat::Date);
    EXPECT_EQ(of("#,##0 \"SO'M\""), NumberFormat::Currency);
    // A valid code that belongs to no preset gives nullopt, not the nearest preset. The leading
    // space in the next case shows that the text is compared untrimmed.
    EXPECT_EQ(of("#,##0"), std::nullopt);
    EXPECT_EQ(of(" General"), std::nullopt);
}

// A styles part that is one empty root element gets its root opened around
// the collections the edit adds, and reads back.
TEST(ApplyFormat, AnEmptyRootElementIsOpenedForAddedCollections) {
    // The two forms differ in the namespace prefix and in the space before the slash. The opened
    // root has to keep its prefix, or the closing tag would not match and the second parse would
    // fail.
    for (std::string_view part : {R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>)",
                                  R"(<x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" />)"}) {
        Workbook workbook = styled(part);
        ASSERT_TRUE(workbook.set_input(0, at("A1"), "1"));
        ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::Bold{true}}));
        auto bytes = workbook.styles.to_bytes();
        ASSERT_TRUE(bytes) << bytes.error().text();
        auto again = style::Styles::parse(*bytes, {});
        ASSERT_TRUE(again) << part << "\n" << *bytes << "\n" << again.error().text();
        // The suffix leaves out the start of the closing tag so that it fits the root with and
        // without the x prefix; a root still closed in itself would end in a slash instead.
        EXPECT_TRUE(bytes->ends_with("styleSheet>")) << *bytes;
        // The default font the empty part lacked, and the bold one.
        EXPECT_EQ(again->collections["fonts"].items.size(), 2u) << *bytes;
    }
}

TEST(ApplyFormat, BoldCreatesOneFontAndOneFormat) {
    Workbook workbook = styled();
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "1"));
    ASSERT_TRUE(workbook.apply_format(0, area("A1:B2"), {FormatChange::Bold{true}}));
    const Sheet& sheet = workbook.sheets[0];
    // Only A1 had input. The other three cells are stored now because a changed format needs a
    // cell to hold its index.
    EXPECT_EQ(sheet.cells.size(), 4u);
    for (const auto& [ref, cell] : sheet.cells) {
        EXPECT_EQ(cell.style, 1u) << ref.a1();
        EXPECT_TRUE(workbook.format_at(0, ref).bold);
    }
    EXPECT_EQ(sheet.restyled.size(), 4u);
    // The list holds just the new records. The bold font is a copy of font 0 with the b element
    // put first, so size, name and family carry over.
    EXPECT_EQ(workbook.styles.collections["fonts"].added,
              (std::vector<std::string>{R"(<font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"}));
    // fontId 1 follows from the one font in the part plus the one just added. The other ids are
    // copied from format 0.
    EXPECT_EQ(workbook.styles.collections["cellXfs"].added,
              (std::vector<std::string>{R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"}));

    // Bold again: nothing new, nothing changed, yet marked modified.
    const auto restyled = sheet.restyled;
    // Cleared by hand so that the check after the call proves the second apply_format set it,
    // although that call reuses the existing record.
    workbook.modified = false;
    ASSERT_TRUE(workbook.apply_format(0, area("A1:B2"), {FormatChange::Bold{true}}));
    EXPECT_EQ(workbook.styles.collections["cellXfs"].added.size(), 1u);
    EXPECT_TRUE(workbook.modified);

    // Bold off derives from the bold format: the first font again, with the
    // apply flag that makes it a format of its own.
    ASSERT_TRUE(workbook.apply_format(0, area("A1:B2"), {FormatChange::Bold{false}}));
    // Index 2, because 0 is the part's own format and 1 the bold one. The bold format stays in the
    // list although no cell uses it now, so indexes already given out keep their meaning.
    EXPECT_EQ(sheet.cell(at("B2"))->style, 2u);
    EXPECT_FALSE(workbook.format_at(0, at("B2")).bold);
    // Still one added font: the font without bold equals font 0 of the part and is found there,
    // not written a second time.
    EXPECT_EQ(workbook.styles.collections["fonts"].added.size(), 1u);
    EXPECT_EQ(workbook.styles.collections["cellXfs"].added.size(), 2u);
}

// Removing what a cell does not have succeeds but leaves no trace: C3 is not stored and the styles
// part does not count as changed.
TEST(ApplyFormat, NothingToChangeCreatesNothing) {
    Workbook workbook = styled();
    ASSERT_TRUE(workbook.apply_format(0, area("C3"), {FormatChange::Bold{false}}));
    ASSERT_TRUE(workbook.apply_format(0, area("C3"), {FormatChange::Fill{std::nullopt}}));
    EXPECT_TRUE(workbook.sheets[0].cells.empty());
    EXPECT_FALSE(workbook.styles.is_changed());
}

TEST(ApplyFormat, FillColourAlignmentAndPresets) {
    Workbook workbook = styled();
    ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::Fill{Rgb{0x1F, 0x4E, 0x79}}}));
    EXPECT_EQ(workbook.format_at(0, at("A1")).fill, (Rgb{0x1F, 0x4E, 0x79}));
    // The colour is written as hex behind an opaque alpha byte, so 0x1F, 0x4E, 0x79 becomes
    // FF1F4E79.
    EXPECT_EQ(workbook.styles.collections["fills"].added.back(),
              R"(<fill><patternFill patternType="solid"><fgColor rgb="FF1F4E79"/><bgColor indexed="64"/></patternFill></fill>)");
    // A change builds on the format the cell has now, so the fill set before must survive the new
    // font colour.
    ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::FontColor{Rgb{255, 0, 0}}}));
    EXPECT_EQ(workbook.format_at(0, at("A1")).font_color, (Rgb{255, 0, 0}));
    EXPECT_EQ(workbook.format_at(0, at("A1")).fill, (Rgb{0x1F, 0x4E, 0x79}));
    ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::Align{CellAlign::Right}}));
    EXPECT_EQ(workbook.format_at(0, at("A1")).align, CellAlign::Right);
    ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::Align{std::nullopt}}));
    EXPECT_EQ(workbook.format_at(0, at("A1")).align, std::nullopt);

    // B1 and B2 ask for the same code and must share one id. Custom ids start at 164, which Date
    // takes, so Currency gets 165.
    ASSERT_TRUE(workbook.apply_format(0, area("B1"), {FormatChange::Format{NumberFormat::Date}}));
    ASSERT_TRUE(workbook.apply_format(0, area("B2"), {FormatChange::Format{NumberFormat::Date}}));
    ASSERT_TRUE(workbook.apply_format(0, area("B3"), {FormatChange::Format{NumberFormat::Currency}}));
    // Number adds no entry to added_numfmts, because its code is the built-in format with id 4.
    ASSERT_TRUE(workbook.apply_format(0, area("B4"), {FormatChange::Format{NumberFormat::Number}}));
    using Ids = std::vector<std::pair<std::uint32_t, std::string>>;
    EXPECT_EQ(workbook.styles.added_numfmts, (Ids{{164, "dd.mm.yyyy"}, {165, "#,##0 \"so'm\""}}));
    EXPECT_EQ(workbook.sheets[0].cell(at("B1"))->number_format, "dd.mm.yyyy");
    EXPECT_EQ(workbook.sheets[0].cell(at("B4"))->number_format, "#,##0.00");
    // B4 was formatted last, so the newest cell format is the one made for it.
    EXPECT_NE(workbook.styles.collections["cellXfs"].added.back().find("numFmtId=\"4\""), std::string::npos);
}

TEST(ApplyFormat, AlignmentKeepsItsOtherAttributes) {
    // Protection stands before alignment in this part on purpose: the rewritten record must put
    // alignment first, as the schema orders them.
    constexpr std::string_view part =
        R"(<styleSheet><fonts count="1"><font/></fonts><cellXfs count="2"><xf numFmtId="0"/>)"
        R"(<xf numFmtId="0"><protection locked="0"/><alignment horizontal="left" wrapText="1"/></xf></cellXfs></styleSheet>)";
    Workbook workbook = styled(part);
    // Puts A1 (row 0, column 0) on format 1, the one with an alignment. Without this the change
    // would start from format 0 and find nothing to clear.
    workbook.sheets[0].restyle(0, 0, 1, std::nullopt);
    // Clearing the alignment drops just the horizontal attribute. The element itself stays, since
    // wrapText is still in it.
    ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::Align{std::nullopt}}));
    EXPECT_EQ(workbook.styles.collections["cellXfs"].added.back(),
              R"(<xf numFmtId="0" applyAlignment="1"><alignment wrapText="1"/><protection locked="0"/></xf>)");
}

TEST(ApplyFormat, OutlineBordersGiveEachCellItsOuterSides) {
    Workbook workbook = styled();
    ASSERT_TRUE(workbook.apply_format(0, area("B2:D4"), {FormatChange::Borders{BorderChoice::Outline}}));
    // Copies the four border flags into a vector, which can be compared and printed whole. Their
    // order is left, right, top, bottom, so the top left corner B2 reads true, false, true, false.
    const auto sides = [&](std::string_view ref) {
        const auto& f = workbook.format_at(0, at(ref));
        return std::vector<bool>(f.borders, f.borders + 4);
    };
    using B = std::vector<bool>;
    EXPECT_EQ(sides("B2"), (B{true, false, true, false}));
    EXPECT_EQ(sides("D4"), (B{false, true, false, true}));
    EXPECT_EQ(sides("C2"), (B{false, false, true, false}));
    EXPECT_EQ(sides("C3"), (B{false, false, false, false}));
    // C3 is the centre of the range and gains no side, so no cell is stored for it.
    EXPECT_EQ(workbook.sheets[0].cell(at("C3")), nullptr);
    // A range of one cell lies on all four edges at once.
    ASSERT_TRUE(workbook.apply_format(0, area("F1"), {FormatChange::Borders{BorderChoice::Outline}}));
    EXPECT_EQ(sides("F1"), (B{true, true, true, true}));
    EXPECT_NE(workbook.styles.collections["borders"].added.back().find(
                  R"(<left style="thin"><color indexed="64"/></left>)"),
              std::string::npos);
    ASSERT_TRUE(workbook.apply_format(0, area("B2:D4"), {FormatChange::Borders{BorderChoice::None}}));
    EXPECT_EQ(sides("B2"), (B{false, false, false, false}));
}

// All draws thin lines just where a side is missing. The double red left line stays as it was, and
// the three new sides go in before the diagonal element to keep the schema's order.
TEST(ApplyFormat, AllBordersKeepExistingSides) {
    constexpr std::string_view part =
        R"(<styleSheet><borders count="1"><border><left style="double"><color rgb="FFFF0000"/></left><diagonal/></border></borders>)"
        R"(<cellXfs count="1"><xf numFmtId="0" borderId="0"/></cellXfs></styleSheet>)";
    Workbook workbook = styled(part);
    ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::Borders{BorderChoice::All}}));
    EXPECT_EQ(workbook.styles.collections["borders"].added.back(),
              R"(<border><left style="double"><color rgb="FFFF0000"/></left>)"
              R"(<right style="thin"><color indexed="64"/></right><top style="thin"><color indexed="64"/></top>)"
              R"(<bottom style="thin"><color indexed="64"/></bottom><diagonal/></border>)");
}

TEST(ApplyFormat, AStylesPartWithoutFontsGetsTheDefaultFirst) {
    Workbook workbook = styled(R"(<styleSheet><cellXfs count="1"><xf numFmtId="0"/></cellXfs></styleSheet>)");
    // The part has no fonts at all, so the change first adds a plain default font as index 0 and
    // derives the italic one from it as index 1.
    ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::Italic{true}}));
    const auto& fonts = workbook.styles.collections["fonts"].added;
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0], R"(<font><sz val="11"/><name val="Calibri"/><family val="2"/></font>)");
    EXPECT_EQ(fonts[1], R"(<font><i/><sz val="11"/><name val="Calibri"/><family val="2"/></font>)");
    EXPECT_TRUE(workbook.format_at(0, at("A1")).italic);
}

TEST(ApplyFormat, StyleIndexesBeyondTheFormatsDeriveFromTheFirst) {
    Workbook workbook = styled();
    // The part has one cell format, so index 40 points past the end; reading it must fall back to
    // the default format.
    workbook.sheets[0].restyle(0, 0, 40, std::nullopt);
    EXPECT_EQ(workbook.format_at(0, at("A1")), workbook.styles.default_format);
    ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::Bold{true}}));
    // The new format is derived from format 0 and appended as index 1. The stray 40 does not shift
    // the numbering.
    EXPECT_EQ(workbook.sheets[0].cell(at("A1"))->style, 1u);
}

TEST(ApplyFormat, CustomIdsContinueAfterTheLargest) {
    Workbook workbook = styled(R"(<styleSheet><numFmts count="2"><numFmt numFmtId="200" formatCode="0.0"/>)"
                               R"(<numFmt numFmtId="4" formatCode="0.000"/></numFmts>)"
                               R"(<cellXfs count="1"><xf numFmtId="0"/></cellXfs></styleSheet>)");
    // format_id registers a code it does not know, so the order of these calls decides the ids:
    // 200 is the largest in the part, this new code takes 201, and the next new one takes 202.
    EXPECT_EQ(workbook.styles.format_id("dd.mm.yyyy"), 201u);
    EXPECT_EQ(workbook.styles.format_id("0.0"), 200u);
    // The file gives id 4 another code, so the preset's code gets its own id.
    EXPECT_EQ(workbook.styles.format_id("#,##0.00"), 202u);
    // The part does not redefine id 10, so this code keeps its built-in id.
    EXPECT_EQ(workbook.styles.format_id("0.00%"), 10u);
}

TEST(ApplyFormat, RefusedRanges) {
    Workbook workbook = styled();
    // Rows count from zero and last_row is still inside the sheet, so one more is the first row
    // that is refused.
    EXPECT_EQ(test_support::message(workbook.apply_format(0, {{0, 0}, {last_row + 1, 0}}, {FormatChange::Bold{true}}).error()),
              "range is outside the sheet");
    // The sheet is given by a zero-based index, and the message repeats that index.
    EXPECT_EQ(test_support::message(workbook.apply_format(2, area("A1"), {FormatChange::Bold{true}}).error()),
              "sheet 2 does not exist");
    // With no cell format in the part there is no format 0 to derive from, so the change is
    // refused.
    Workbook empty = styled(R"(<styleSheet><cellXfs count="0"/></styleSheet>)");
    EXPECT_EQ(test_support::message(empty.apply_format(0, area("A1"), {FormatChange::Bold{true}}).error()),
              "style record is missing");
}

} // namespace
} // namespace core::workbook

namespace core::workbook {
namespace {

// xf 1 formats as Text ("@", built-in 49); xf 2 carries the quote prefix.
constexpr std::string_view text_styles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>)"
    R"(<xf numFmtId="49" fontId="0" fillId="0" borderId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" quotePrefix="1"/></cellXfs></styleSheet>)";

TEST(TypedText, TextCellsAndALeadingApostropheKeepWhatWasTyped) {
    Workbook workbook = *Workbook::blank();
    auto styles = style::Styles::parse(std::string(text_styles), {});
    ASSERT_TRUE(styles);
    workbook.styles = std::move(*styles);
    Sheet& sheet = workbook.sheets[0];
    // A1, B1 and C1 go on the Text format. The sheet is given the code along with the index, since
    // a cell carries its number format code beside its style.
    for (std::uint32_t column : {0u, 1u, 2u})
        sheet.restyle(0, column, 1, "@");
    sheet.restyle(0, 3, 2, std::nullopt);
    // set_text leaves the quote prefix of D1 in place; the D1 case below then shows that typing a
    // plain 5 removes it.
    ASSERT_TRUE(workbook.set_text(0, at("D1"), "kept"));
    EXPECT_TRUE(workbook.format_at(0, at("D1")).quote_prefix);
    struct Case {
        const char* cell;
        const char* typed;
        CellValue value;
        bool quoted;
        const char* edited; // what the cell then edits as
    };
    // A Text cell keeps what is typed, even a leading equals sign. In other cells an apostrophe
    // has the same effect: it is taken off the value and kept as the quote prefix. C1 has both. A5
    // has neither, so 003 becomes the number 3.
    const Case cases[] = {
        {"A1", "003", CellValue::text("003"), false, "003"},
        {"B1", "=text", CellValue::text("=text"), false, "=text"},
        {"A2", "'=text", CellValue::text("=text"), true, "'=text"},
        {"A3", "'003", CellValue::text("003"), true, "'003"},
        {"A4", "'", CellValue::text(""), true, "'"},
        {"C1", "'7", CellValue::text("7"), true, "'7"},
        {"D1", "5", CellValue::number(5), false, "5"},
        {"A5", "003", CellValue::number(3), false, "3"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(workbook.set_input(0, at(c.cell), c.typed)) << c.typed;
        const Cell* cell = sheet.cell(at(c.cell));
        ASSERT_NE(cell, nullptr) << c.cell;
        EXPECT_EQ(cell->value, c.value) << c.cell;
        // None of these inputs may become a formula, not even the ones that start with an equals
        // sign.
        EXPECT_FALSE(cell->formula) << c.cell;
        EXPECT_EQ(workbook.format_at(0, at(c.cell)).quote_prefix, c.quoted) << c.cell;
        // input puts the apostrophe back for a cell with the quote prefix, so that typing the
        // returned text again gives the same cell.
        EXPECT_EQ(workbook.input(0, at(c.cell)), c.edited) << c.cell;
    }
    // An emptied Text cell keeps its format; typed into again it takes text.
    ASSERT_TRUE(workbook.set_input(0, at("A1"), ""));
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "=1+1"));
    EXPECT_EQ(sheet.cell(at("A1"))->value, CellValue::text("=1+1"));

    // Saved and read again, the quote prefix stays with its cells.
    auto bytes = workbook.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    auto again = Workbook::from_bytes(std::move(*bytes));
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->input(0, at("A2")), "'=text");
    EXPECT_EQ(again->input(0, at("C1")), "'7");
    // The apostrophe typed into C1 led to a format derived from the Text one, so the code survives
    // next to the prefix.
    EXPECT_EQ(again->sheets[0].cell(at("C1"))->number_format, "@");
    EXPECT_EQ(again->input(0, at("A3")), "'003");
    EXPECT_EQ(again->input(0, at("D1")), "5");
    // The shown text has no apostrophe; it appears only in the text for editing.
    EXPECT_EQ(again->sheets[0].display(at("A2")), "=text");
}

TEST(ColumnStyle, AWholeColumnKeepsItsStyleThroughSavesAndGivesItToNewCells) {
    Workbook workbook = *Workbook::blank();
    ASSERT_TRUE(workbook.set_inputs(0, {{at("A1"), "1"}, {at("C1"), "x"}, {at("C2"), "y"}}));
    // Columns count from zero and both ends are included, so 2 to 2 is column C alone.
    ASSERT_TRUE(workbook.format_columns(0, 2, 2, {FormatChange::Bold{true}}));
    // Borders stay with cells: a column given them gets no style.
    ASSERT_TRUE(workbook.format_columns(0, 3, 3, {FormatChange::Borders{BorderChoice::All}}));
    const Sheet& sheet = workbook.sheets[0];
    const std::optional<std::uint32_t> bold = sheet.column_style(2);
    ASSERT_TRUE(bold);
    EXPECT_FALSE(sheet.column_style(3));
    // Still the three cells typed above: formatting a whole column stores no empty cells.
    EXPECT_EQ(sheet.cells.size(), 3u);
    // C5000 has no cell of its own, so its format comes from the column.
    EXPECT_TRUE(workbook.format_at(0, at("C5000")).bold);
    // C10 takes over the style of its column, D10 has none to take, and empty input into C11 must
    // not store a cell just because the column has a style.
    ASSERT_TRUE(workbook.set_inputs(0, {{at("C10"), "new"}, {at("D10"), "plain"}, {at("C11"), ""}}));
    EXPECT_EQ(sheet.cell(at("C10"))->style, bold);
    EXPECT_FALSE(sheet.cell(at("D10"))->style);
    EXPECT_FALSE(sheet.cell(at("C11")));

    auto bytes = workbook.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    auto again = Workbook::from_bytes(std::move(*bytes));
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->sheets[0].column_style(2), bold);
    EXPECT_FALSE(again->sheets[0].column_style(1));
    EXPECT_TRUE(again->format_at(0, at("C10")).bold);
    EXPECT_TRUE(again->format_at(0, at("C900")).bold);
    EXPECT_FALSE(again->format_at(0, at("D10")).bold);

    // Columns each side of the file's entry for C, and C itself split from it.
    ASSERT_TRUE(again->format_columns(0, 1, 3, {FormatChange::Italic{true}}));
    bytes = again->to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    auto third = Workbook::from_bytes(std::move(*bytes));
    ASSERT_TRUE(third) << third.error().text();
    for (const char* cell : {"B20", "C20", "D20"})
        EXPECT_TRUE(third->format_at(0, at(cell)).italic) << cell;
    EXPECT_TRUE(third->format_at(0, at("C20")).bold);
    EXPECT_FALSE(third->format_at(0, at("B20")).bold);
    // A and E lie just outside the range and show that the split of the column entries did not
    // spill over.
    EXPECT_FALSE(third->format_at(0, at("E20")).italic);
    EXPECT_FALSE(third->format_at(0, at("A20")).italic);
    // A column style read from a file must reach new cells just as one set in memory does.
    ASSERT_TRUE(third->set_input(0, at("B30"), "later"));
    EXPECT_TRUE(third->format_at(0, at("B30")).italic);
    EXPECT_EQ(third->sheets[0].cell(at("B30"))->style, third->sheets[0].column_style(1));
}

} // namespace
} // namespace core::workbook
