// A workbook read in part for an edit of a few cells saves the file a
// workbook read whole saves for the same edit, and refuses what reading in
// part cannot do soundly.
#include <gtest/gtest.h>

#include "tests/core/xlsx/book_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::workbook {
namespace {

// Dereferences the parse result unchecked, so a1 has to be a valid reference.
CellRef cell_at(std::string_view a1) { return *CellRef::parse(a1); }

// The rows leave gaps at 3 and at 5 to 8 for new rows, and mix plain numbers, a shared string, a
// styled number, an inline string and, in D9, a cell with a style and no value. No cell has a
// formula, since one would rule out reading in part.
const std::string rows = "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>0</v></c></row>"
                         "<row r=\"4\" spans=\"1:3\"><c r=\"A4\" s=\"1\"><v>4</v></c><c r=\"C4\"><v>5</v></c></row>"
                         "<row r=\"9\"><c r=\"B9\" t=\"inlineStr\"><is><t>nine</t></is></c><c r=\"D9\" s=\"1\"/></row>";

// The shared strings and styles serve the rows above: string 0 is zero, and style 1 brings the
// format 0.000. The sheet Other holds a plain number, so it does not stand in the way of reading
// Data in part.
fixture::Book book_of(std::string sheet) {
    fixture::Book book;
    book.sheets = {{"Data", std::move(sheet)}, {"Other", fixture::worksheet("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>")}};
    book.shared = "<?xml version=\"1.0\"?><sst xmlns=\"" + std::string(fixture::main_ns) + "\" count=\"1\" uniqueCount=\"1\"><si><t>zero</t></si></sst>";
    book.styles = "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + std::string(fixture::main_ns) +
                  "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
                  "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    return book;
}

// Rows in the plain form, which are skimmed rather than read.
const std::string plain_rows = "\n<row r=\"2\" spans=\"1:4\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>0</v></c></row>\n"
                               "<row r=\"4\" ht=\"20\" customHeight=\"1\"><c r=\"A4\" s=\"1\"><v>4</v></c><c r=\"C4\" t=\"b\"><v>1</v></c></row>\n"
                               "<row r=\"9\"><c r=\"B9\"><v/></c><c r=\"C9\" t=\"str\"><v>nine</v></c><c r=\"D9\" s=\"1\"/></row>\n";

// inputs holds one text for each cell of range, in the order range.cells() gives. The loop indexes
// it by that order, so a shorter list would be read past its end.
struct Case {
    std::string name;
    std::string sheet;
    std::string range;
    std::vector<std::string> inputs;
};

// Both paths start from the same bytes and take the same inputs, and the saved files must match
// byte for byte. The workbook read whole is the reference, so the test shows that the two agree
// and not that their common output is right.
TEST(PartialRead, SavesWhatTheWholeWorkbookSaves) {
    const std::string dimension = "<dimension ref=\"A2:D9\"/>";
    const std::string merged = "<mergeCells count=\"1\"><mergeCell ref=\"E2:F3\"/></mergeCells>";
    // The inputs aim at places where the layout changes: H12 lies outside the dimension A2:D9, D9
    // is its corner, B6 and A6 need a row between existing ones, B20 needs one after the last, and
    // clearing A2:B2 empties the whole first row.
    const std::vector<Case> cases = {
        {"first row", fixture::worksheet(rows, "", dimension), "A2", {"10"}},
        {"middle row, styled cell", fixture::worksheet(rows, "", dimension), "A4", {"40.5"}},
        {"last row, inline string", fixture::worksheet(rows, "", dimension), "B9", {"more & <less>"}},
        {"a shared string again", fixture::worksheet(rows, "", dimension), "C4", {"zero"}},
        {"a new row", fixture::worksheet(rows, "", dimension), "B6", {"TRUE"}},
        {"past the dimension", fixture::worksheet(rows, merged, dimension), "H12", {"12"}},
        {"cleared on the edge", fixture::worksheet(rows, merged, dimension), "D9", {""}},
        {"cleared, the rest keeps the span", fixture::worksheet(rows, "", dimension), "A2:B2", {"", ""}},
        {"a range over rows", fixture::worksheet(rows, "", dimension), "A3:C5", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"plain, first row", fixture::worksheet(plain_rows, "", dimension), "A2", {"10"}},
        {"plain, middle row", fixture::worksheet(plain_rows, merged, dimension), "C4", {"text"}},
        {"plain, last row", fixture::worksheet(plain_rows, "", dimension), "C9", {"3"}},
        {"plain, a new row", fixture::worksheet(plain_rows, "", "<cols><col min=\"1\" max=\"2\" width=\"12\" customWidth=\"1\"/></cols>" + dimension),
         "A6", {"6"}},
        {"plain, a new last row", fixture::worksheet(plain_rows, merged, dimension), "B20", {"20"}},
        {"plain, cleared on the edge", fixture::worksheet(plain_rows, "", dimension), "D9", {""}},
        {"plain, the rest keeps the span", fixture::worksheet(plain_rows, "", dimension), "A2:B2", {"", ""}},
        {"plain, typed forms that bring a format", fixture::worksheet(plain_rows, "", dimension), "A3:D3", {"12%", "2024-01-05", "1,234.5", "$7"}},
        {"plain, a range over rows", fixture::worksheet(plain_rows, "", dimension), "B3:C5", {"1", "2", "3", "4", "5", "6"}},
        {"prefixed part",
         "<x:worksheet xmlns:x=\"" + std::string(fixture::main_ns) + "\"><x:dimension ref=\"A1:B2\"/><x:sheetData>"
         "<x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row><x:row r=\"2\"><x:c r=\"B2\"><x:v>2</x:v></x:c></x:row>"
         "</x:sheetData></x:worksheet>",
         "A2", {"3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = package::build(book_of(c.sheet).entries());
        ASSERT_TRUE(bytes);
        const auto range = *CellRange::parse(c.range);
        std::vector<std::pair<CellRef, std::string>> items;
        const auto cells = range.cells();
        for (std::size_t i = 0; i < cells.size(); ++i)
            items.emplace_back(cells[i], c.inputs[i]);

        test_support::TempDir dir;
        auto whole = Workbook::from_bytes(*bytes);
        ASSERT_TRUE(whole);
        ASSERT_TRUE(whole->set_inputs(0, items));
        ASSERT_TRUE(whole->save(dir / "whole.xlsx"));

        // No cell is in memory yet. read_cells has to come before set_inputs, and the edits have
        // to stay within the range it read.
        auto part = Workbook::with_sheets_unread(*bytes);
        ASSERT_TRUE(part);
        auto read = part->read_cells(0, range);
        // There are three outcomes: an error, false when the sheet cannot be read in part, and
        // true. Both levels are checked.
        ASSERT_TRUE(read && *read);
        ASSERT_TRUE(part->set_inputs(0, items));
        auto saved = part->save(dir / "part.xlsx");
        ASSERT_TRUE(saved) << *saved.error().as_text();
        EXPECT_EQ(test_support::read_file(dir / "part.xlsx"), test_support::read_file(dir / "whole.xlsx"));
        // Afterwards the workbook is one with its sheets unread.
        EXPECT_TRUE(part->sheets[0].cells.empty());
        EXPECT_FALSE(part->sheets[0].partial);
    }
}

// A refusal is a successful result that holds false, with partial left unset, so it can be told
// from an error.
TEST(PartialRead, NotWhereAFormulaOrTheLayoutNeedsTheWhole) {
    // The reason need not lie near the cell asked for: A2 is refused for a formula that reads A4,
    // for 1+1, which reads no cell, and for a cell doubled in row 4.
    const std::vector<std::pair<std::string, fixture::Book>> books = {
        {"a formula on the sheet", book_of(fixture::worksheet(rows + "<row r=\"10\"><c r=\"A10\"><f>A4*2</f></c></row>"))},
        {"a prefixed formula", book_of("<x:worksheet xmlns:x=\"" + std::string(fixture::main_ns) + "\"><x:sheetData>"
                                       "<x:row r=\"1\"><x:c r=\"A1\"><x:f>1+1</x:f></x:c></x:row></x:sheetData></x:worksheet>")},
        {"rows out of order", book_of(fixture::worksheet("<row r=\"4\"><c r=\"A4\"/></row><row r=\"2\"><c r=\"A2\"/></row>"))},
        {"a cell twice", book_of(fixture::worksheet("<row r=\"4\"><c r=\"C4\"><v>1</v></c><c r=\"C4\"/></row>"))},
    };
    for (auto [name, book] : books) {
        SCOPED_TRACE(name);
        auto bytes = package::build(book.entries());
        ASSERT_TRUE(bytes);
        auto part = Workbook::with_sheets_unread(*bytes);
        ASSERT_TRUE(part);
        auto read = part->read_cells(0, CellRange{cell_at("A2"), cell_at("A2")});
        ASSERT_TRUE(read);
        EXPECT_FALSE(*read);
        EXPECT_FALSE(part->sheets[0].partial);
    }
    // A formula on another sheet may read the edited cells too.
    fixture::Book other = book_of(fixture::worksheet(rows));
    // Data itself has the formula-free rows that the other tests read in part, so the refusal
    // comes from this formula alone.
    other.sheets[1].second = fixture::worksheet("<row r=\"1\"><c r=\"A1\"><f>Data!A2</f><v>1</v></c></row>");
    auto part = Workbook::with_sheets_unread(*package::build(other.entries()));
    ASSERT_TRUE(part);
    auto read = part->read_cells(0, CellRange{cell_at("A2"), cell_at("A2")});
    ASSERT_TRUE(read);
    EXPECT_FALSE(*read);
}

TEST(PartialRead, AnEditPastTheCellsReadIsRefused) {
    auto bytes = package::build(book_of(fixture::worksheet(rows)).entries());
    ASSERT_TRUE(bytes);
    auto part = Workbook::with_sheets_unread(*bytes);
    ASSERT_TRUE(part);
    ASSERT_TRUE(*part->read_cells(0, CellRange{cell_at("A2"), cell_at("B2")}));
    // C4 is in the file but outside A2:B2. set_input takes the edit, and the refusal comes at the
    // save.
    ASSERT_TRUE(part->set_input(0, cell_at("C4"), "3"));
    test_support::TempDir dir;
    // Puts known text at the target path, so the test can see that a refused save leaves the
    // existing file as it was.
    test_support::write_file(dir / "book.xlsx", "kept");
    auto saved = part->save(dir / "book.xlsx");
    ASSERT_FALSE(saved);
    EXPECT_EQ(*saved.error().as_text(), "sheet \"Data\" was read in part and an edit reaches past the cells read");
    EXPECT_EQ(test_support::read_file(dir / "book.xlsx"), "kept");
}

// The read-back of the written rows catches a part that does not hold the
// typed cell where the layout says.
TEST(PartialRead, TheWrittenRowsAreReadBack) {
    auto bytes = package::build(book_of(fixture::worksheet(rows)).entries());
    ASSERT_TRUE(bytes);
    auto part = Workbook::with_sheets_unread(*bytes);
    ASSERT_TRUE(part);
    ASSERT_TRUE(*part->read_cells(0, CellRange{cell_at("A4"), cell_at("A4")}));
    ASSERT_TRUE(part->set_input(0, cell_at("A4"), "44"));
    // written fills this map with the layout of the new part, keyed by the path of the part, and
    // check_rows_written uses it to find the rows.
    std::unordered_map<std::string, std::shared_ptr<const scan::SheetLayout>> layouts;
    auto written = part->written(&layouts);
    ASSERT_TRUE(written);
    auto reread = package::Package::open(written->first);
    ASSERT_TRUE(reread);
    // The matching layouts pass first, which shows that the failures below come from the layouts
    // and not from the bytes.
    ASSERT_TRUE(check_rows_written(*part, *reread, layouts));
    // The layout of the part as loaded places row 4 where the written part has other bytes.
    layouts[part->sheets[0].path()] = part->sheets[0].layout;
    auto wrong = check_rows_written(*part, *reread, layouts);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(*wrong.error().as_text(), "the saved sheet \"Data\" does not read back as written; nothing was written");
    // With no layout for the sheet the check fails too; a missing entry is not taken as nothing to
    // check.
    layouts.clear();
    EXPECT_FALSE(check_rows_written(*part, *reread, layouts));
}

} // namespace
} // namespace core::workbook
