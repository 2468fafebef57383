/*
 * Checks what inserting or deleting rows or columns does to a workbook's XML, from single indexes
 * and ranges up to whole parts. Each test states the change as a Shift and compares the exact text
 * that comes back. Sheet parts go through part_for, which turns either outcome of the rewrite, new
 * text or a blocker, into one string. A part is treated either as the shifted sheet's own, where
 * plain references move, or as another part, where a reference must name the sheet to move. The
 * last test asks a loaded workbook, where a chart can block a change to the sheet it refers to.
 */
#include <gtest/gtest.h>

#include "tests/core/xlsx/book_fixture.hpp"

namespace core::workbook {
namespace {

using structure::Shift;
using structure::ShiftBlocker;

// The position counts from zero, while A1 references count from one: rows(2, 2, true) deletes rows
// 3 and 4. The third field of Shift picks columns over rows, the fourth deletion over insertion.
Shift rows(std::uint32_t at, std::uint32_t count, bool remove) { return {at, count, false, remove}; }
Shift columns(std::uint32_t at, std::uint32_t count, bool remove) { return {at, count, true, remove}; }

// The own flag says whether the part belongs to the sheet being shifted. The blocker's name is put
// after "blocked: ", so a table of cases can hold both outcomes as plain text.
std::string part_for(std::string_view part, bool own, std::string_view sheet, Shift shift) {
    structure::Target target{sheet, shift};
    auto result = structure::sheet_part(part, own, target);
    if (const auto* blocker = std::get_if<ShiftBlocker>(&result))
        return std::string("blocked: ") + std::string(structure::blocker_name(*blocker));
    return std::get<std::string>(result);
}

TEST(Structure, IndexRules) {
    // The second argument is the number of rows or columns that exist. Deleting 2 and 3 leaves 1
    // alone, removes 3, and moves 5 down by two to 3.
    EXPECT_EQ(structure::point(1, 10, rows(2, 2, true)), 1u);
    EXPECT_EQ(structure::point(3, 10, rows(2, 2, true)), std::nullopt);
    EXPECT_EQ(structure::point(5, 10, rows(2, 2, true)), 3u);
    EXPECT_EQ(structure::point(5, 10, rows(2, 2, false)), 7u);
    // 8 + 2 = 10 is no longer below the limit of 10, so the index has been pushed off the sheet
    // and has no new place.
    EXPECT_EQ(structure::point(8, 10, rows(2, 2, false)), std::nullopt);
    using Span = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    // A span lying wholly in the deleted part vanishes, and one that overlaps it shrinks: 1 to 3
    // keeps just 1, while 3 to 6 keeps 4 to 6, which become 2 to 4.
    EXPECT_EQ(structure::span(2, 3, 10, rows(2, 2, true)), Span());
    EXPECT_EQ(structure::span(1, 3, 10, rows(2, 2, true)), Span({1, 1}));
    EXPECT_EQ(structure::span(3, 6, 10, rows(2, 2, true)), Span({2, 4}));
    // On insertion the end would move to 10 and is held at 9, the last valid index. A span whose
    // start is pushed past the limit, as with 9 to 9 below, is gone altogether.
    EXPECT_EQ(structure::span(1, 8, 10, rows(2, 2, false)), Span({1, 9}));
    EXPECT_EQ(structure::span(9, 9, 10, rows(2, 2, false)), Span());
    EXPECT_EQ(structure::area_text("A3:B4", rows(2, 2, true)), std::nullopt);
    EXPECT_EQ(structure::area_text("A5:B6", rows(2, 2, true)), "A3:B4");
    // A range cut down to one cell keeps its two-part form, while a single reference such as B2
    // below stays single.
    EXPECT_EQ(structure::area_text("A1:A3", rows(1, 2, true)), "A1:A1");
    EXPECT_EQ(structure::area_text("B2", columns(0, 1, false)), "C2");
    // Areas in the list are dropped one by one. The whole list gives no value once none of its
    // areas is left.
    EXPECT_EQ(structure::sqref_text("A1:A5 C1:C5", columns(2, 1, true)), "A1:A5");
    EXPECT_EQ(structure::sqref_text("A1:A5 C1:C5", columns(0, 3, true)), std::nullopt);
}

TEST(Structure, OwnPartMovesAnchorsAndCounts) {
    const std::string_view head = "<worksheet xmlns=\"m\">";
    // The body goes inside a worksheet element. The expected text does too, unless it starts with
    // "blocked".
    struct Case {
        std::string body;
        Shift shift;
        std::string expected;
    };
    // An element that loses all its entries goes with them, and count attributes follow what is
    // left. Rows and cells without numbers get them written out, and a column shift drops spans. A
    // reference to a deleted cell becomes #REF!, while a range shrinks: with row 3 deleted,
    // SUM(A1:A3) becomes SUM(A1:A2) and its own row 4 becomes row 3. A break inside the deleted
    // rows moves to where the deletion starts: id 10 with rows(4, 8, true) becomes 4.
    const Case cases[] = {
        {"<mergeCells count=\"2\"><mergeCell ref=\"A3:B4\"/><mergeCell ref=\"A5:B6\"/></mergeCells>", rows(2, 2, true),
         "<mergeCells count=\"1\"><mergeCell ref=\"A3:B4\"/></mergeCells>"},
        {"<mergeCells count=\"1\"><mergeCell ref=\"A3:B4\"/></mergeCells>", rows(2, 2, true), ""},
        {"<cols><col min=\"2\" max=\"4\" width=\"9\"/></cols>", columns(1, 1, false),
         "<cols><col min=\"3\" max=\"5\" width=\"9\"/></cols>"},
        {"<cols><col min=\"2\" max=\"4\" width=\"9\"/></cols>", columns(1, 3, true), ""},
        {"<conditionalFormatting sqref=\"A1:A5 C1:C5\"><cfRule type=\"expression\"><formula>C1&gt;0</formula></cfRule></conditionalFormatting>",
         columns(2, 1, true),
         "<conditionalFormatting sqref=\"A1:A5\"><cfRule type=\"expression\"><formula>#REF!&gt;0</formula></cfRule></conditionalFormatting>"},
        {"<sheetData><row><c><v>1</v></c></row></sheetData>", rows(5, 1, false),
         "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"},
        {"<sheetData><row r=\"2\" spans=\"1:2\"><c r=\"B2\"><f>A2*2</f></c></row></sheetData>", columns(0, 1, false),
         "<sheetData><row r=\"2\"><c r=\"C2\"><f>B2*2</f></c></row></sheetData>"},
        {"<sheetData><row r=\"3\"><c r=\"A3\"><v>1</v></c></row><row r=\"4\"><c r=\"A4\"><f>SUM(A1:A3)</f></c></row></sheetData>",
         rows(2, 1, true), "<sheetData><row r=\"3\"><c r=\"A3\"><f>SUM(A1:A2)</f></c></row></sheetData>"},
        {"<sheetViews><sheetView><pane topLeftCell=\"A6\"/><selection activeCell=\"A6\" sqref=\"A6\"/></sheetView></sheetViews>",
         rows(4, 3, true),
         "<sheetViews><sheetView><pane topLeftCell=\"A1\"/><selection activeCell=\"A1\" sqref=\"A1\"/></sheetView></sheetViews>"},
        {"<rowBreaks count=\"1\"><brk id=\"10\" max=\"16383\"/></rowBreaks>", rows(4, 8, true),
         "<rowBreaks count=\"1\"><brk id=\"4\" max=\"16383\"/></rowBreaks>"},
        {"<rowBreaks count=\"1\"><brk id=\"10\" max=\"16383\"/></rowBreaks>", rows(2, 3, false),
         "<rowBreaks count=\"1\"><brk id=\"13\" max=\"16383\"/></rowBreaks>"},
        {"<hyperlinks><hyperlink ref=\"B9\" location=\"S!C7\"/></hyperlinks>", rows(0, 2, false),
         "<hyperlinks><hyperlink ref=\"B11\" location=\"S!C9\"/></hyperlinks>"},
        {"<dataValidations count=\"1\"><dataValidation sqref=\"G1:G5\"><formula1>0</formula1></dataValidation></dataValidations>",
         rows(0, 5, true), ""},
        // Elements that take back what lies inside them on closing, between rewrites in the part's order.
        {"<cols><col min=\"1\" max=\"1\" width=\"5\"/></cols><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
         "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f>A2</f></c></row><row r=\"3\"><c r=\"A3\"><f>SUM(A1:A2)</f>"
         "</c></row></sheetData><mergeCells count=\"2\"><mergeCell ref=\"A2:B2\"/><mergeCell ref=\"A3:B4\"/></mergeCells>"
         "<hyperlinks><hyperlink ref=\"A2\"/></hyperlinks><rowBreaks count=\"1\"><brk id=\"3\"/></rowBreaks>",
         rows(1, 1, true),
         "<cols><col min=\"1\" max=\"1\" width=\"5\"/></cols><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
         "<row r=\"2\"><c r=\"A2\"><f>SUM(A1:A1)</f></c></row></sheetData><mergeCells count=\"1\">"
         "<mergeCell ref=\"A2:B3\"/></mergeCells><rowBreaks count=\"1\"><brk id=\"2\"/></rowBreaks>"},
        {"<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>", rows(0, 1, false), "blocked: Table"},
        {"<drawing r:id=\"rId1\"/>", rows(0, 1, false), "blocked: Drawing"},
        {"<legacyDrawing r:id=\"rId1\"/>", rows(0, 1, false), "blocked: Comments"},
        {"<extLst><ext><x14:dataValidations count=\"1\"/></ext></extLst>", rows(0, 1, false), "blocked: Extension"},
        {"<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"dataTable\" ref=\"A1:B2\"/></c></row></sheetData>", rows(0, 1, false),
         "blocked: DataTable"},
    };
    for (const auto& c : cases) {
        std::string part = std::string(head) + c.body + "</worksheet>";
        // A blocked part gives no XML, so that expectation is left bare, while the others get the
        // same wrapping as the input.
        std::string expected =
            c.expected.starts_with("blocked") ? c.expected : std::string(head) + c.expected + "</worksheet>";
        // The sheet name "S" matters for the hyperlink case, whose location S!C7 moves because it
        // names this sheet.
        EXPECT_EQ(part_for(part, true, "S", c.shift), expected) << c.body;
        // The check alone finds the same blocker, or none.
        const auto blocker = structure::sheet_part_blocker(part, true, {"S", c.shift});
        EXPECT_EQ(blocker ? "blocked: " + std::string(structure::blocker_name(*blocker)) : expected, expected) << c.body;
    }
}

TEST(Structure, OtherPartsChangeOnlyQualifiedReferences) {
    // Both names hold the same range, but just the first names the sheet. Two rows inserted before
    // row 5 fall inside A1:A10, so that range grows to A12, and the unqualified one stays.
    std::string workbook = "<workbook><definedNames><definedName name=\"a\">Sheet1!$A$1:$A$10</definedName>"
                           "<definedName name=\"b\">$A$1:$A$10</definedName></definedNames></workbook>";
    EXPECT_EQ(part_for(workbook, false, "Sheet1", rows(4, 2, false)),
              "<workbook><definedNames><definedName name=\"a\">Sheet1!$A$1:$A$12</definedName>"
              "<definedName name=\"b\">$A$1:$A$10</definedName></definedNames></workbook>");
    std::string other = "<worksheet><sheetData><row r=\"1\" spans=\"1:1\"><c r=\"A1\"><f>'Data 2'!C7+C7</f></c></row></sheetData>"
                        "<hyperlinks><hyperlink ref=\"A1\" location=\"'Data 2'!C7\"/></hyperlinks></worksheet>";
    // The sheet is matched without regard to case. C7 without a sheet name belongs to the other
    // sheet and stays, as do the cell's own reference and the row's spans. A rewritten attribute
    // is escaped anew, so its apostrophes come back as &apos;.
    EXPECT_EQ(part_for(other, false, "data 2", columns(0, 1, false)),
              "<worksheet><sheetData><row r=\"1\" spans=\"1:1\"><c r=\"A1\"><f>'Data 2'!D7+C7</f></c></row></sheetData>"
              "<hyperlinks><hyperlink ref=\"A1\" location=\"&apos;Data 2&apos;!D7\"/></hyperlinks></worksheet>");
    // The location names the shifted sheet but cannot be parsed, so the change is blocked rather
    // than leaving a reference that may be out of date.
    EXPECT_EQ(part_for("<worksheet><hyperlinks><hyperlink location=\"'Data 2'!(\"/></hyperlinks></worksheet>", false, "Data 2",
                       rows(0, 1, false)),
              "blocked: UnreadableFormula");
    // Tables block a shift of their own sheet. In another sheet's part they are no obstacle, and
    // the part comes back as it was.
    EXPECT_EQ(part_for("<worksheet><tableParts/></worksheet>", false, "S", rows(0, 1, false)), "<worksheet><tableParts/></worksheet>");
}

TEST(Structure, ChartsAndPivotsNameTheirSheet) {
    std::string chart = "<c:chartSpace xmlns:c=\"c\"><c:ser><c:val><c:numRef><c:f>Sheet1!$B$2:$B$9</c:f></c:numRef></c:val></c:ser></c:chartSpace>";
    EXPECT_TRUE(structure::chart_mentions(chart, {"Sheet1", rows(0, 1, false)}));
    EXPECT_FALSE(structure::chart_mentions(chart, {"Sheet2", rows(0, 1, false)}));
    // The names differ in the case of a Cyrillic letter, so matching has to fold case beyond
    // ASCII.
    std::string cyrillic = "<c:chartSpace xmlns:c=\"c\"><c:f>Жами!$B$2</c:f></c:chartSpace>";
    EXPECT_TRUE(structure::chart_mentions(cyrillic, {"жами", rows(0, 1, false)}));
    std::string pivot = "<pivotCacheDefinition><cacheSource><worksheetSource ref=\"A1:B5\" sheet=\"Жами\"/></cacheSource></pivotCacheDefinition>";
    EXPECT_TRUE(structure::pivot_mentions(pivot, {"жами", rows(0, 1, false)}));
    EXPECT_FALSE(structure::pivot_mentions(pivot, {"Other", rows(0, 1, false)}));

    fixture::Book b;
    b.sheets = {{"Sheet1", fixture::worksheet("")}, {"Sheet2", fixture::worksheet("")}};
    // The chart's series refers to Sheet1, so it must block a shift of that sheet, whichever sheet
    // shows the chart.
    b.extra_parts = {{"xl/charts/chart1.xml", chart}};
    auto book = b.load();
    ASSERT_TRUE(book);
    auto blocked = book->structure_parts(0, {"Sheet1", rows(0, 1, false)});
    ASSERT_TRUE(blocked);
    EXPECT_EQ(std::get<ShiftBlocker>(*blocked), ShiftBlocker::Chart);
    // Nothing in the chart names Sheet2, so the same kind of change is allowed there and gives
    // parts instead of a blocker.
    auto allowed = book->structure_parts(1, {"Sheet2", rows(0, 1, false)});
    ASSERT_TRUE(allowed);
    EXPECT_EQ(std::get<0>(*allowed).size(), 3u);
}

} // namespace
} // namespace core::workbook
