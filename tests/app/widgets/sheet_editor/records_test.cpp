// The editor's small records: selection moves, the clip, the assistant's
// target cell, the printed table and the save name.
#include <gtest/gtest.h>

#include "app/widgets/sheet_editor/ops.hpp"
#include "app/widgets/sheet_editor/selection.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"

namespace app::widgets::sheet_editor {
namespace {

using core::workbook::last_column;
using core::workbook::last_row;
using selection::Selection;

// The parse result is dereferenced unchecked, so pass only well-formed references.
CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

// The first cell of a selection is the anchor and the second the end that moves. Without extend
// both land on one cell, counted from the anchor: B2:C3 moved down one row gives B3, not C4.
TEST(Selection, MovesStayInsideTheSheet) {
    struct Case {
        Selection from;
        // Signed 64-bit steps let a case ask for five billion rows, more than 32 bits hold, and
        // still expect a clamp rather than a wrapped number.
        std::int64_t rows, columns;
        bool extend;
        Selection want;
    };
    const CellRef corner{last_row, last_column};
    // Rows and columns are clamped apart: five billion rows up from A1 with three columns right
    // stops at row 1 but still reaches D1. An extended move clamps only the moving end and keeps
    // the anchor.
    const Case cases[] = {
        {{at("A1"), at("A1")}, -1, -1, false, {at("A1"), at("A1")}},
        {{at("B2"), at("B2")}, -5, -5, true, {at("B2"), at("A1")}},
        {{at("B2"), at("C3")}, 1, 0, false, {at("B3"), at("B3")}},
        {{corner, corner}, 1, 1, false, {corner, corner}},
        {{at("A1"), at("A1")}, 5'000'000'000LL, 5'000'000'000LL, true, {at("A1"), corner}},
        {{at("A1"), at("A1")}, -5'000'000'000LL, 3, false, {at("D1"), at("D1")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.from.moved(c.rows, c.columns, c.extend), c.want) << c.rows << "," << c.columns;
    // The range sorts its corners, so an anchor at C5 with its end at A2 still reads A2:C5.
    EXPECT_EQ((Selection{at("C5"), at("A2")}.range().a1()), "A2:C5");
    // Indexes count from zero, so row 3 prints as 4. An end past the sheet is cut to its last row
    // or column.
    EXPECT_EQ(Selection::rows(3, 9'000'000).range().a1(), "A4:XFD1048576");
    EXPECT_EQ(Selection::columns(2, 70'000).range().a1(), "C1:XFD1048576");
}

TEST(Clip, MatchesItsOwnTextWhateverLineEndsFollow) {
    // The values are the text, the source sheet, the source range and whether the clip was cut;
    // matching looks at the text.
    const ops::Clip clip{"a\tb", 0, {}, false};
    EXPECT_TRUE(clip.matches("a\tb\r\n"));
    EXPECT_TRUE(clip.matches("a\tb"));
    // A trailing space is content, unlike a line end, so this text is no longer the clip's own.
    EXPECT_FALSE(clip.matches("a\tb "));
    EXPECT_EQ(ops::literal_input("text\r\n\n"), "text");
    EXPECT_EQ(ops::literal_input("\n\n"), "");
}

TEST(Vacate, EmptiesOnlyTheCutCellsThePasteLeft) {
    // The CSV fills A1 to B2 with 1, 2, 3 and 4; the second sheet serves as another paste target.
    auto book = Workbook::from_csv("1,2\n3,4\n", "data");
    ASSERT_TRUE(book);
    ASSERT_TRUE(book->add_sheet());
    auto same = *book;
    const ops::Clip clip{"", 0, *CellRange::parse("A1:B2"), true};
    // The paste area B2:C3 overlaps the cut A1:B2 in B2 alone. That cell must survive, while A1,
    // B1 and A2 are emptied. No paste is made here, so B2 still reads 4.
    ASSERT_TRUE(ops::vacate(same, clip, 0, *CellRange::parse("B2:C3")));
    const auto& cells = same.sheets[0];
    // A cell with no record and a cell with empty input both count as emptied.
    EXPECT_EQ(cells.cell(at("A1")) ? cells.cell(at("A1"))->input() : "", "");
    EXPECT_EQ(cells.cell(at("B1")) ? cells.cell(at("B1"))->input() : "", "");
    EXPECT_EQ(cells.cell(at("A2")) ? cells.cell(at("A2"))->input() : "", "");
    EXPECT_EQ(cells.cell(at("B2"))->input(), "4");

    auto other = *book;
    // The target has the same addresses but lies on sheet 1, so nothing overlaps and all four
    // source cells must go.
    ASSERT_TRUE(ops::vacate(other, clip, 1, *CellRange::parse("A1:B2")));
    for (auto ref : {"A1", "A2", "B1", "B2"})
        EXPECT_TRUE(!other.sheets[0].cell(at(ref)) || other.sheets[0].cell(at(ref))->input().empty()) << ref;

    // Nothing to empty: the model is not called, so nothing is marked changed.
    auto untouched = *book;
    // Cleared beforehand, so that only the call below could set it.
    untouched.modified = false;
    ASSERT_TRUE(ops::vacate(untouched, {"", 0, *CellRange::parse("E5:F6"), true}, 0, *CellRange::parse("A1")));
    EXPECT_FALSE(untouched.modified);
}

TEST(AssistWrite, InsertBelowTakesTheFirstEmptyCellDownTheColumn) {
    // Column B holds x, a and b in its first three rows; B4 is the first empty cell.
    auto book = *Workbook::from_csv(",x\n,a\n,b\n,\n", "s");
    const auto& sheet = book.sheets[0];
    // Row 1, column 1 is B2. The search starts below it, passes the filled B3 and stops at B4.
    EXPECT_EQ(ops::assist_write(sheet, 1, 1, ops::AssistMode::InsertBelow, "t\n\n").first, at("B4"));
    EXPECT_EQ(ops::assist_write(sheet, 1, 1, ops::AssistMode::InsertBelow, "t\n\n").second, "t");
    // Starting on the empty B4 still gives B5: the starting cell is never its own target, and the
    // search may run past the last filled row.
    EXPECT_EQ(ops::assist_write(sheet, 3, 1, ops::AssistMode::InsertBelow, "t").first, at("B5"));
    // Replace aims at the cell itself, and an answer made only of line ends becomes empty input.
    EXPECT_EQ(ops::assist_write(sheet, 1, 1, ops::AssistMode::Replace, "\r\n").first, at("B2"));
    EXPECT_EQ(ops::assist_write(sheet, 1, 1, ops::AssistMode::Replace, "\r\n").second, "");
}

TEST(SheetDocument, PrintsTheShownAreaAsDisplayedTexts) {
    auto book = *Workbook::blank();
    // Only C3 and D4 are filled, so the printed area is C3:D4, two rows by two columns, and does
    // not begin at A1.
    ASSERT_TRUE(book.set_input(0, at("C3"), "0.5"));
    ASSERT_TRUE(book.set_input(0, at("D4"), "=C3*2"));
    using core::workbook::style::FormatChange;
    ASSERT_TRUE(book.apply_format(0, *CellRange::parse("C3"),
                                  FormatChange{FormatChange::Format{core::workbook::style::NumberFormat::Percent}}));
    auto document = ops::sheet_document(book.sheets[0]);
    ASSERT_TRUE(document) << document.error().text();
    const auto& table = std::get<core::document::Table>(document->blocks.at(0));
    ASSERT_EQ(table.rows.size(), 2u);
    ASSERT_EQ(table.rows[0].cells.size(), 2u);
    // The table carries displayed texts: 0.5 under the percent format prints as 50.00%, the
    // unfilled D3 as an empty string, and D4 as its result, 1, not its formula.
    EXPECT_EQ(table.rows[0].cells[0].text(), "50.00%");
    EXPECT_EQ(table.rows[0].cells[1].text(), "");
    EXPECT_EQ(table.rows[1].cells[1].text(), "1");

    // The blank workbook is a temporary that ends with this statement, so the document has to own
    // what is read from it below.
    auto empty = ops::sheet_document(Workbook::blank()->sheets[0]);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(std::get<core::document::Table>(empty->blocks.at(0)).rows.empty());
}

TEST(SheetDocument, DatesPrintInTheWorkbooksDateSystem) {
    auto book = *Workbook::blank();
    book.date1904 = true;
    // The date system is kept on the workbook and on each sheet. The document is made from a sheet
    // alone, so the sheet's flag has to be set too.
    for (auto& sheet : book.sheets)
        sheet.date1904 = true;
    // Day 0 of the 1904 system is 1 January 1904, so serial 1 is 2 January.
    ASSERT_TRUE(book.set_input(0, at("A1"), "1"));
    using core::workbook::style::FormatChange;
    ASSERT_TRUE(book.apply_format(0, *CellRange::parse("A1"),
                                  FormatChange{FormatChange::Format{core::workbook::style::NumberFormat::Date}}));
    auto document = ops::sheet_document(book.sheets[0]);
    ASSERT_TRUE(document) << document.error().text();
    const auto& table = std::get<core::document::Table>(document->blocks.at(0));
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].cells[0].text(), book.sheets[0].display(at("A1")));
    EXPECT_EQ(table.rows[0].cells[0].text(), "02.01.1904");
}

TEST(SheetDocument, ALoneFarCellIsOneCellAndAHugeAreaIsRefused) {
    auto book = *Workbook::blank();
    // The area starts at the first used cell, so one value in the sheet's last corner prints as a
    // single cell.
    ASSERT_TRUE(book.set_input(0, {last_row, last_column}, "far"));
    auto far = ops::sheet_document(book.sheets[0]);
    ASSERT_TRUE(far) << far.error().text();
    const auto& table = std::get<core::document::Table>(far->blocks.at(0));
    ASSERT_EQ(table.rows.size(), 1u);
    ASSERT_EQ(table.rows[0].cells.size(), 1u);
    EXPECT_EQ(table.rows[0].cells[0].text(), "far");

    // With A1 filled as well, the area spans the whole sheet, 1048576 rows by 16384 columns, and
    // is refused although only two cells hold anything.
    ASSERT_TRUE(book.set_input(0, at("A1"), "near"));
    auto huge = ops::sheet_document(book.sheets[0]);
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().text().find("100000"), std::string::npos) << huge.error().text();
}

TEST(WorkbookOutput, KeepsAWorkbookExtensionElseTakesXlsx) {
    // A kept extension is lowercased while the rest of the name stays: BOOK.XLSM gives BOOK.xlsm.
    // The old xls and csv are replaced, and a name without an extension gains one.
    const std::pair<const char*, const char*> cases[] = {
        {"BOOK.XLSM", "BOOK.xlsm"}, {"a/b.xltx", "a/b.xltx"}, {"book.xls", "book.xlsx"},
        {"list.csv", "list.xlsx"},  {"noext", "noext.xlsx"},  {"t.XlTm", "t.xltm"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(workbook_output(in), fs::path(want)) << in;
}

} // namespace
} // namespace app::widgets::sheet_editor
