/*
 * Checks the workbook operations that act on a block of cells: copying, filling down, clearing,
 * and moving text to and from the clipboard as tab-separated values. Tests set up a workbook by
 * typed input or by writing cells directly, run one operation, and read the result back as the
 * input a user would see or as the stored value. Operations that can be refused return a result
 * whose error message is compared word for word. For refused copies and pastes, the cells are also
 * compared with a snapshot taken beforehand, since a failure must not leave part of the work
 * behind.
 */
#include <gtest/gtest.h>

#include "books.hpp"
#include "core/workbook/csv.hpp"

namespace core::workbook {
namespace {

using test_support::area;
using test_support::at;
using test_support::book;
using test_support::message;

// Builds two sheets and writes the inputs to the first in one call, so a formula may come before
// the cells it reads. The check is EXPECT because ASSERT returns without a value and cannot be
// used in a function that returns one.
Workbook with(std::vector<std::pair<std::string, std::string>> inputs) {
    Workbook workbook = book({"Sheet1", "Sheet2"});
    std::vector<std::pair<CellRef, std::string>> items;
    for (auto& [ref, text] : inputs)
        items.emplace_back(at(ref), std::move(text));
    EXPECT_TRUE(workbook.set_inputs(0, items));
    return workbook;
}

// "(none)" marks a position with no cell at all, which an empty string would confuse with a cell
// whose input is empty.
std::string input_at(const Workbook& workbook, std::string_view ref, std::size_t sheet = 0) {
    const Cell* cell = workbook.sheets[sheet].cell(at(ref));
    return cell ? cell->input() : "(none)";
}

TEST(CopyCells, FormulasMoveByTheDistanceAndAbsolutePartsStay) {
    Workbook workbook = with({{"A1", "=A2+1"}, {"B1", "=$A$1"}, {"A2", "5"}});
    // The last two arguments are rows down and columns right, so A1 lands on D5. Its relative A2
    // moves with it to D6, while $A$1 in B1 arrives at E5 unchanged.
    ASSERT_TRUE(workbook.copy_cells(0, area("A1:B2"), 0, 4, 3));
    EXPECT_EQ(input_at(workbook, "D5"), "=D6+1");
    EXPECT_EQ(input_at(workbook, "E5"), "=$A$1");
    EXPECT_EQ(input_at(workbook, "D6"), "5");
    EXPECT_EQ(workbook.sheets[0].cell(at("D5"))->value, CellValue::number(6));
    // The empty source position empties its target.
    ASSERT_TRUE(workbook.set_input(0, at("E6"), "x"));
    // B2 was never filled, so the x typed into its target E6 has to go.
    ASSERT_TRUE(workbook.copy_cells(0, area("A1:B2"), 0, 4, 3));
    EXPECT_EQ(input_at(workbook, "E6"), "(none)");
}

TEST(CopyCells, OverlappingCopiesReadTheUntouchedSource) {
    Workbook workbook = with({{"A1", "1"}, {"A2", "2"}, {"A3", "3"}});
    // Source A1:A3 and target A2:A4 share two cells. Reading while writing from the top would
    // carry the 1 all the way down instead of giving 1, 2, 3.
    ASSERT_TRUE(workbook.copy_cells(0, area("A1:A3"), 0, 1, 0));
    EXPECT_EQ(input_at(workbook, "A2"), "1");
    EXPECT_EQ(input_at(workbook, "A3"), "2");
    EXPECT_EQ(input_at(workbook, "A4"), "3");
}

TEST(CopyCells, AcrossSheetsWithStyles) {
    Workbook workbook = with({{"A1", "7"}});
    workbook.styles.formats.resize(3);
    workbook.styles.formats[2].number_format = "0.00%";
    // Sets just the style index on the source. The number format expected on the copy is the one
    // that entry 2 of the style table holds, and the target must also be listed as restyled.
    workbook.sheets[0].cells[at("A1")].style = 2;
    ASSERT_TRUE(workbook.copy_cells(0, area("A1"), 1, 0, 0));
    const Cell* copied = workbook.sheets[1].cell(at("A1"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->style, 2u);
    EXPECT_EQ(copied->number_format, "0.00%");
    EXPECT_TRUE(workbook.sheets[1].restyled.contains(at("A1")));
}

TEST(CopyCells, RefusalsChangeNothing) {
    Workbook workbook = with({{"A1", "1"}});
    const auto before = workbook.sheets;
    struct Case {
        Result<void> result;
        std::string message;
    };
    // Each refused call works on its own copy, so the array range added to c for the third case
    // does not affect the other two.
    Workbook a = workbook, b = workbook, c = workbook;
    c.sheets[0].array_ranges.push_back(area("C3:C4"));
    // Moving A1:B1 right by last_column puts A1 in the last column and B1 beyond it. In the third
    // case A1:A2 would land on C3:C4, exactly the array range, and the message names its first
    // cell.
    const std::vector<Case> cases = {
        {a.copy_cells(0, area("A1:B1"), 0, 0, last_column), "range is outside the sheet"},
        {b.copy_cells(0, area("A1"), 9, 0, 0), "sheet 9 does not exist"},
        {c.copy_cells(0, area("A1:A2"), 0, 2, 2), "cell C3 cannot be edited here"},
    };
    for (const Case& each : cases) {
        ASSERT_FALSE(each.result);
        EXPECT_EQ(message(each.result.error()), each.message);
    }
    EXPECT_EQ(a.sheets[0].cells, before[0].cells);
    EXPECT_EQ(c.sheets[0].cells, before[0].cells);
}

TEST(FillDown, TheTopRowFillsEveryRowBelow) {
    Workbook workbook = with({{"A1", "=B1"}, {"B1", "1"}, {"B2", "2"}, {"B3", "3"}, {"B4", "4"}});
    // The top row is the source and each row below gets it moved by its own distance: A4 lies
    // three rows down, so =B1 becomes =B4. The value 4 shows that the filled formulas were also
    // calculated.
    ASSERT_TRUE(workbook.fill_down(0, area("A1:A4")));
    EXPECT_EQ(input_at(workbook, "A2"), "=B2");
    EXPECT_EQ(input_at(workbook, "A4"), "=B4");
    EXPECT_EQ(workbook.sheets[0].cell(at("A4"))->value, CellValue::number(4));

    Workbook single = with({{"A1", "=B1"}});
    const auto edits = single.sheets[0].edits;
    // A range of one row has nothing below to fill. It succeeds and records no edit.
    ASSERT_TRUE(single.fill_down(0, area("A1:C1")));
    EXPECT_EQ(single.sheets[0].edits, edits);
    EXPECT_EQ(message(single.fill_down(0, {{0, 0}, {last_row + 1, 0}}).error()), "range is outside the sheet");
}

// An array formula is not repeated as a formula: A3 gets the value 9, where an ordinary fill would
// have written =SUM(B3:B4).
TEST(FillDown, ArrayFormulasFillAsValues) {
    Workbook workbook = book({"Sheet1"});
    workbook.sheets[0].cells[at("A1")] = Cell{"SUM(B1:B2)", std::nullopt, std::nullopt, CellValue::number(9)};
    workbook.sheets[0].array_cells.insert(at("A1"));
    ASSERT_TRUE(workbook.fill_down(0, area("A1:A3")));
    EXPECT_EQ(input_at(workbook, "A3"), "9");
}

TEST(ClearRange, ValuesGoFormatsStay) {
    Workbook workbook = with({{"A1", "5"}, {"A2", "=A1"}});
    Sheet& sheet = workbook.sheets[0];
    sheet.cells[at("A1")].style = 1;
    sheet.cells[at("A1")].number_format = "0%";
    sheet.restyle(2, 0, 3, std::nullopt); // A3: bold, empty
    // Forgets the edits made by the set-up, so that the check on A3 sees just what clear_range
    // records.
    sheet.edits.clear();
    ASSERT_TRUE(workbook.clear_range(0, area("A1:A3")));
    // A1 has a style and stays as an empty cell that carries it. A2 has none and disappears
    // altogether. A3 was already empty, so clearing it counts as no edit.
    EXPECT_EQ(*sheet.cell(at("A1")), (Cell{std::nullopt, "0%", 1, CellValue()}));
    EXPECT_EQ(sheet.cell(at("A2")), nullptr);
    EXPECT_FALSE(sheet.edits.contains(at("A3")));
    EXPECT_EQ(message(workbook.clear_range(4, area("A1")).error()), "sheet 4 does not exist");
}

TEST(Clipboard, CopiesWhatTheGridShows) {
    Workbook workbook = book({"Sheet1"});
    ASSERT_TRUE(workbook.set_text(0, at("A1"), "x\ty"));
    ASSERT_TRUE(workbook.set_input(0, at("B1"), "0.5"));
    workbook.sheets[0].cells[at("B1")].number_format = "0%";
    // The tab inside A1 forces quotes around that field, since it would otherwise split into two.
    // B1 is copied as shown, 50%, not as the stored 0.5.
    EXPECT_EQ(workbook.copy_tsv(0, area("A1:B1")), "\"x\ty\"\t50%\n");
    EXPECT_EQ(workbook.copy_tsv(0, area("A1:B2")), "\"x\ty\"\t50%\n\t\n");
    // Copying has no error to return: a sheet that does not exist, or a range past the last row,
    // gives empty text.
    EXPECT_EQ(workbook.copy_tsv(1, area("A1")), "");
    EXPECT_EQ(workbook.copy_tsv(0, {{0, 0}, {last_row + 1, 0}}), "");
}

TEST(Clipboard, TextThatWouldRunAsAFormulaIsGuarded) {
    Workbook workbook = book({"Sheet1"});
    ASSERT_TRUE(workbook.set_text(0, at("A1"), "=HYPERLINK(\"http://x\")"));
    ASSERT_TRUE(workbook.set_text(0, at("B1"), "@cmd"));
    ASSERT_TRUE(workbook.set_input(0, at("C1"), "-5"));
    // Text beginning with = or @ gets an apostrophe in front, inside the quotes where the field
    // has them. The -5 is a number and is left alone despite its sign. Turning the guard off drops
    // the apostrophes but not the quoting.
    EXPECT_EQ(workbook.copy_tsv(0, area("A1:C1")), "\"'=HYPERLINK(\"\"http://x\"\")\"\t'@cmd\t-5\n");
    EXPECT_EQ(workbook.copy_tsv(0, area("A1:C1"), {.guard_formulas = false}),
              "\"=HYPERLINK(\"\"http://x\"\")\"\t@cmd\t-5\n");
}

TEST(Clipboard, PastesAsTypedInput) {
    Workbook workbook = book({"Sheet1"});
    ASSERT_TRUE(workbook.set_input(0, at("C3"), "keep"));
    // The second row has one field fewer than the first. The returned range is still the full
    // rectangle B2:C3, but C3 has no field of its own and keeps its content.
    auto range = workbook.paste_tsv(0, at("B2"), "1\t2\n3\n");
    ASSERT_TRUE(range);
    EXPECT_EQ(*range, area("B2:C3"));
    EXPECT_EQ(input_at(workbook, "B2"), "1");
    EXPECT_EQ(input_at(workbook, "C2"), "2");
    EXPECT_EQ(input_at(workbook, "B3"), "3");
    EXPECT_EQ(input_at(workbook, "C3"), "keep");

    // The quoted line break stays inside A10, and the CRLF ends the row. "1 234,5" remains text
    // while "1,234.50" is read as the number 1234.5, and =a10 is stored in upper case.
    ASSERT_TRUE(workbook.paste_tsv(0, at("A10"), "\"a\nb\"\t1 234,5\t\"1,234.50\"\r\n=a10"));
    EXPECT_EQ(input_at(workbook, "A10"), "a\nb");
    EXPECT_EQ(workbook.sheets[0].cell(at("B10"))->value, CellValue::text("1 234,5"));
    EXPECT_EQ(workbook.sheets[0].cell(at("C10"))->value, CellValue::number(1234.5));
    EXPECT_EQ(input_at(workbook, "A11"), "=A10");

    // A lone line break is one row with one empty field, so it empties B2. Empty text, or a byte
    // order mark by itself, holds no row, and the paste reports just its start cell.
    ASSERT_TRUE(workbook.paste_tsv(0, at("B2"), "\n"));
    EXPECT_EQ(input_at(workbook, "B2"), "(none)");
    for (std::string_view empty : {std::string_view(""), std::string_view("\xEF\xBB\xBF")}) {
        auto nothing = workbook.paste_tsv(0, at("D4"), empty);
        ASSERT_TRUE(nothing);
        EXPECT_EQ(*nothing, area("D4"));
    }
}

TEST(Clipboard, AFailingPasteChangesNothing) {
    Workbook workbook = book({"Sheet1"});
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "1"));
    const auto cells = workbook.sheets[0].cells;
    // 1001 rows of 1000 fields make 1,001,000 cells, just over the limit. ALL is the 1000th
    // column.
    std::string big;
    for (int r = 0; r < 1001; ++r) {
        for (int c = 0; c < 1000; ++c)
            big += c ? "\t9" : "9";
        big += '\n';
    }
    auto result = workbook.paste_tsv(0, at("A1"), big);
    ASSERT_FALSE(result);
    EXPECT_EQ(message(result.error()), "range A1:ALL1001 is larger than 1000000 cells");
    // The first field is fine and the second is not. A1 must still hold 1 afterwards, so the valid
    // field may not be written ahead of the failure.
    result = workbook.paste_tsv(0, at("A1"), "2\t=SUM(");
    ASSERT_FALSE(result);
    EXPECT_EQ(message(result.error()), "invalid formula: =SUM(");
    EXPECT_EQ(workbook.sheets[0].cells, cells);
}

TEST(Clipboard, TsvRoundTrips) {
    // Fields that need quoting to survive: a tab, a quote, a line break, quotes around the whole
    // field. The record of one empty field has to come back as a record rather than vanish, and
    // blanks at either end are kept.
    const std::vector<csv::Record> records = {
        {"a", "b\tc", "d\"e"}, {""}, {"x\ny", "", "z"}, {" lead", "trail ", "\"q\""},
    };
    EXPECT_EQ(csv::parse_tsv(csv::to_tsv(records)), records);
}

} // namespace
} // namespace core::workbook
