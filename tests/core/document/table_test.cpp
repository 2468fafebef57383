/*
 * Checks edits to a table's rows, columns, merged cells and widths. A table usually starts as an
 * even Table::grid, is reshaped by hand, then edited and read back. A merged cell is set up by
 * removing one cell from a row and giving another a span of 2, so the row still covers the same
 * number of grid columns with fewer cells. Edits that cannot apply are expected to return false,
 * and insert positions past the end to append.
 */
#include <gtest/gtest.h>

#include "core/document/model.hpp"

namespace core::document {
namespace {

// Lists the stored spans, not effective_span(), so a test sees the exact value an edit left
// behind.
std::vector<std::size_t> spans(const Row& row) {
    std::vector<std::size_t> out;
    for (const auto& cell : row.cells)
        out.push_back(cell.span);
    return out;
}

Cell text_cell(const char* text) { return Cell{{Paragraph::plain(text)}, 1}; }

TEST(Table, GridHasAtLeastOneCell) {
    // A request for zero rows and columns is raised to one row holding one empty cell.
    auto table = Table::grid(0, 0);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].cells, std::vector<Cell>{Cell::empty()});
    EXPECT_EQ(Table::grid(2, 3).columns(), 3u);
}

TEST(Table, RowsInsertWithTheTableWidthAndTheLastNeverGoes) {
    auto table = Table::grid(1, 3);
    EXPECT_FALSE(table.delete_row(0));
    // Row 0 now has two cells, spanning 2 and 1, over three grid columns, so a count of cells and
    // a count of columns give different answers.
    table.rows[0].cells.pop_back();
    table.rows[0].cells[0].span = 2;
    // Index 5 is past the single row, so the new row is appended at index 1.
    table.insert_row(5);
    // The new row gets one cell per grid column, three, and not the two cells that row 0 holds.
    EXPECT_EQ(table.rows[1].cells.size(), 3u);
    EXPECT_TRUE(table.delete_row(0));
    // One row is left by now, so index 1 is out of range and the table is also at its minimum.
    EXPECT_FALSE(table.delete_row(1));
}

Native stored(const char* xml) { return Native{.xml = xml, .text = {}, .format = DocFormat::Docx}; }

TEST(Table, InsertedRowTakesTheStoredPropertiesOfTheRowBelowWithoutText) {
    auto table = Table::grid(2, 3);
    for (std::size_t r = 0; r < 2; ++r) {
        // Each row and its cells get their own markers, so the asserts can tell which row an
        // inserted one was copied from.
        table.rows[r].native = stored(r == 0 ? "head" : "body");
        for (std::size_t c = 0; c < 3; ++c) {
            table.rows[r].cells[c].native = stored(r == 0 ? "h" : "b");
            table.rows[r].cells[c].paragraphs = {Paragraph::plain("text")};
        }
    }
    // Row 1 becomes a "wide" cell over columns 0 and 1, followed by a "b" cell over column 2.
    table.rows[1].cells.pop_back();
    table.rows[1].cells[0].span = 2;
    table.rows[1].cells[0].native = stored("wide");
    // The source is the row that stood at index 1, "body", and not the "head" row above the gap.
    table.insert_row(1);
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[1].native, stored("body"));
    ASSERT_EQ(table.rows[1].cells.size(), 3u);
    // Properties are looked up by grid column: columns 0 and 1 both fall in the wide cell and take
    // its properties, column 2 takes "b". The span is not copied, so the new cells stay single.
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(table.rows[1].cells[c].native, stored(c < 2 ? "wide" : "b")) << c;
        EXPECT_EQ(table.rows[1].cells[c].text(), "") << c;
        EXPECT_EQ(table.rows[1].cells[c].span, 1u) << c;
    }
    // The table has three rows, so index 9 appends at index 3. There is no row below to copy, and
    // the last row serves instead.
    table.insert_row(9);
    EXPECT_EQ(table.rows[3].native, stored("body")) << "an appended row takes the last row";
    // Removing "head" moves the earlier inserted row up to index 0, still with its own properties.
    EXPECT_TRUE(table.delete_row(0));
    EXPECT_EQ(table.rows[0].native, stored("body")) << "the others keep their own";
    EXPECT_EQ(Table::grid(1, 1).rows[0].native, std::nullopt);
}

TEST(Table, InsertedRowCellsTakeTheParagraphAndRunFormatOfTheRowTheyCopy) {
    RunStyle body;
    body.font = Symbol("Liberation Serif");
    body.size = 9;
    body.bold = true;
    // Differs from body only by the link, which must be dropped from the copied format while the
    // font, size and bold stay.
    RunStyle linked = body;
    linked.link = Symbol("https://ravilo.uz");
    auto table = Table::grid(2, 2);
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t c = 0; c < 2; ++c) {
            Paragraph paragraph;
            // The image comes first and an unstyled "!" last, so only a search for the first text
            // run finds the expected style.
            paragraph.runs = {Run::image_atom(0), Run::plain("Toshkent", c == 0 ? body : linked), Run::plain("!")};
            paragraph.format.align = Align::Right;
            paragraph.format.space_after = 2;
            paragraph.format.list = ListItem{.kind = ListKind::Numbered, .start = 4};
            paragraph.native = stored("<w:p><w:pPr><w:pStyle w:val=\"Cell\"/></w:pPr></w:p>");
            // The second paragraph must not be carried over: an inserted cell gets a single
            // paragraph, shaped after the first one.
            table.rows[r].cells[c].paragraphs = {paragraph, Paragraph::plain("second")};
        }
    }
    // Leaves a cell with no paragraph to copy from, which the insert at row 0 below has to cope
    // with.
    table.rows[0].cells[1].paragraphs = {};
    // Index 2 equals the row count, so this appends and copies row 1, whose cells are both filled.
    table.insert_row(2);
    ASSERT_EQ(table.rows.size(), 3u);
    RunStyle unlinked = linked;
    unlinked.link.reset();
    for (std::size_t c = 0; c < 2; ++c) {
        const Cell& cell = table.rows[2].cells[c];
        ASSERT_EQ(cell.paragraphs.size(), 1u) << c;
        const Paragraph& paragraph = cell.paragraphs[0];
        EXPECT_EQ(cell.text(), "") << c;
        EXPECT_EQ(paragraph.format.align, Align::Right) << c;
        EXPECT_EQ(paragraph.format.space_after, 2.0f) << c;
        ASSERT_TRUE(paragraph.format.list) << c;
        // With the copied start of 4 kept, the new item would restart the numbering.
        EXPECT_EQ(paragraph.format.list->start, std::nullopt) << "the item follows on from the one above";
        EXPECT_EQ(paragraph.native, table.rows[1].cells[c].paragraphs[0].native) << c;
        // The one run has no text; it is there to hold the style.
        ASSERT_EQ(paragraph.runs.size(), 1u) << c;
        EXPECT_TRUE(paragraph.runs[0].is_plain());
        EXPECT_EQ(paragraph.runs[0].style, c == 0 ? body : unlinked) << "the first text run's format, no link";
    }
    table.insert_row(0);
    EXPECT_EQ(table.rows[0].cells[0].paragraphs[0].runs.at(0).style, body) << "a row above takes the row below";
    EXPECT_EQ(table.rows[0].cells[1].paragraphs, std::vector<Paragraph>{Paragraph{}})
        << "a cell without paragraphs gives a plain one";
}

TEST(Table, InsertColumnWidensMergedCellsAndCopiesWidths) {
    auto table = Table::grid(2, 3);
    table.rows[0].cells.pop_back();
    // Row 0 now spans {2, 1} and row 1 {1, 1, 1}, both covering three columns.
    table.rows[0].cells[0].span = 2;
    table.widths = {5, 30, 40};
    // Column 1 lies inside the merged cell, so that cell grows to 3 and row 0 gets no new cell,
    // while row 1 gains one.
    table.insert_column(1);
    EXPECT_EQ(spans(table.rows[0]), (std::vector<std::size_t>{3, 1}));
    EXPECT_EQ(spans(table.rows[1]), (std::vector<std::size_t>{1, 1, 1, 1}));
    // The new width is 12, not a plain copy of 5 or 30; the border drag test stops at the same
    // figure.
    EXPECT_EQ(table.widths, (std::vector<float>{5, 12, 30, 40}));

    // Past the last column the insert appends, so each row gains a cell even where row 0 has a
    // merged one.
    table.insert_column(10);
    EXPECT_EQ(table.rows[0].cells.size(), 3u);
    EXPECT_EQ(table.rows[1].cells.size(), 5u);
    EXPECT_EQ(table.widths.back(), 40);
}

TEST(Table, DeleteColumnNarrowsMergedCellsAndKeepsOneColumn) {
    EXPECT_FALSE(Table::grid(2, 1).delete_column(0));
    auto table = Table::grid(2, 3);
    table.rows[0].cells.pop_back();
    table.rows[0].cells[0].span = 2;
    table.widths = {1, 2, 3};
    // Column 1 is the second half of the merged cell, so the span drops from 2 to 1 and the cell
    // stays. Row 1 loses a whole cell, and the middle width goes too.
    EXPECT_TRUE(table.delete_column(1));
    EXPECT_EQ(spans(table.rows[0]), (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(table.rows[1].cells.size(), 2u);
    EXPECT_EQ(table.widths, (std::vector<float>{1, 3}));
    // Two columns remain, so index 2 is just out of range.
    EXPECT_FALSE(table.delete_column(2));
}

TEST(Table, MergeRightKeepsOnlyCellsWithCharacters) {
    Table table;
    table.rows.push_back(Row{{Cell::empty(), text_cell("x"), text_cell("a"), text_cell("b")}});
    // The empty cell adds no blank line: the text is "x" and not "\nx".
    EXPECT_TRUE(table.merge_right(0, 0));
    EXPECT_EQ(table.rows[0].cells[0].text(), "x");
    EXPECT_EQ(table.rows[0].cells[0].span, 2u);
    // The second argument counts cells, not grid columns: after the first merge "a" is cell 1,
    // although it starts at grid column 2.
    EXPECT_TRUE(table.merge_right(0, 1));
    EXPECT_EQ(table.rows[0].cells[1].text(), "a\nb");
    // Cell 1 is now the last in its row, so it has no right neighbour to take in.
    EXPECT_FALSE(table.merge_right(0, 1));
    EXPECT_FALSE(table.merge_right(3, 0));
}

TEST(Table, SplitNeedsAMergedCell) {
    auto table = Table::grid(1, 2);
    EXPECT_FALSE(table.split(0, 0));
    table.merge_right(0, 0);
    EXPECT_TRUE(table.split(0, 0));
    EXPECT_EQ(spans(table.rows[0]), (std::vector<std::size_t>{1, 1}));
}

TEST(Table, ColumnWidthsAndBorderDrag) {
    auto table = Table::grid(1, 3);
    table.widths = {1, 1, 2};
    // Widths are shares of the total: 600 / (1 + 1 + 2) gives 150 for each unit.
    EXPECT_EQ(table.column_widths(600), (std::vector<float>{150, 150, 300}));
    // Two widths for three columns do not match the grid, so they are ignored and the space is
    // divided evenly.
    table.widths = {1, 1};
    EXPECT_EQ(table.column_widths(600), (std::vector<float>{200, 200, 200}));

    auto pair = Table::grid(1, 2);
    pair.widths = {100, 100};
    // The pair shares 200, and the neighbour must keep 12, so the 500 asked for is cut to 188.
    pair.set_width(0, 500, 200);
    EXPECT_EQ(pair.widths, (std::vector<float>{188, 12}));
    pair.widths = {100, 100};
    // The same limit holds for the dragged column: 5 is raised to 12.
    pair.set_width(0, 5, 200);
    EXPECT_EQ(pair.widths, (std::vector<float>{12, 188}));
    pair.widths = {};
    // Without widths the columns start even at 150 each. Column 1 is the last and has no right
    // neighbour, so the 100 it gives up goes to column 0.
    pair.set_width(1, 50, 300);
    EXPECT_EQ(pair.widths, (std::vector<float>{250, 50}));
}

// However a model came to hold it, a huge span covers at most the widest grid.
TEST(Table, HugeSpansStayInsideTheWidestGrid) {
    auto table = Table::grid(2, 1);
    // Set directly on the cell, so no edit has had a chance to limit it; the limit has to come
    // from the readers below.
    table.rows[0].cells[0].span = 1000000000;
    EXPECT_EQ(table.rows[0].cells[0].effective_span(), max_table_columns);
    EXPECT_EQ(table.columns(), max_table_columns);
    EXPECT_EQ(table.column_widths(600).size(), max_table_columns);
    // Columns count from zero, so this index is the first one past the widest grid.
    EXPECT_EQ(table.rows[0].cell_at(max_table_columns), std::nullopt);
}

} // namespace
} // namespace core::document
