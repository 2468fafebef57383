/*
 * Checks the recalculation engine on small sheets built in memory. A test passes the positions
 * that changed, the seeds; recalc evaluates the formulas among them and those that read them,
 * directly or through others, writes the values into the sheets and returns the positions that
 * count as changed. Cells whose value can't be brought up to date, and the cells that read them,
 * are listed in the stale_cells of their sheet. Later tests cover the layer above, which fills in
 * missing values and records edits, and the list of ranges a formula depends on. A formula built
 * without a value starts out empty; one built with a value stands for a cell with a cached result.
 */
#include "core/workbook/eval/eval.hpp"

#include <gtest/gtest.h>

#include "tests/core/workbook/sheets_builder.hpp"

namespace core::workbook::eval {
namespace {

using namespace test_support;


// The sheet is its index in the vector, counted from zero.
Position p(std::size_t sheet, std::string_view a1) { return {sheet, at(a1)}; }

TEST(Recalc, EmptySeedsEvaluateNothing) {
    std::vector<Sheet> sheets{sheet("S", {calc("A1", "1+1")})};
    EXPECT_TRUE(recalc(sheets, {}).empty());
    EXPECT_TRUE(value_at(sheets, 0, "A1").is_empty());
}

TEST(Recalc, DependencyOrderAcrossSheets) {
    // C1 is listed before B1, which it reads, so listing order would give a wrong result. A1 is 1,
    // B1 becomes 2, C1 20, and A1 on the second sheet 21.
    std::vector<Sheet> sheets{sheet("S", {number("A1", 1), calc("C1", "B1*10"), calc("B1", "A1+1")}),
                              sheet("T", {calc("A1", "S!C1+1")})};
    const auto changed = recalc(sheets, {p(0, "A1")});
    // The list follows the order of evaluation. The seed A1 holds a number and is not itself
    // reported.
    EXPECT_EQ(changed, (std::vector<Position>{p(0, "B1"), p(0, "C1"), p(1, "A1")}));
    EXPECT_EQ(value_at(sheets, 1, "A1"), n(21));
}

TEST(Recalc, ReadyFormulasRunInNodeOrderThenReadersThenRanges) {
    // A2 reads C3 before A1, and B2's range holds A2: C2 and C3 are ready at
    // once (node order), A2 waits for C3, B2 for A2.
    std::vector<Sheet> sheets{sheet("S", {number("A1", 1), calc("A2", "C3+A1"), calc("B2", "SUM(A1:A5000)"),
                                          calc("C2", "A1*2"), calc("C3", "A1+1")})};
    const auto changed = recalc(sheets, {p(0, "A1")});
    EXPECT_EQ(changed, (std::vector<Position>{p(0, "C2"), p(0, "C3"), p(0, "A2"), p(0, "B2")}));
    // A1 is 1 and A2 is 2 + 1 = 3. A sum taken before A2 was ready would give 1.
    EXPECT_EQ(value_at(sheets, 0, "B2"), n(4));
}

TEST(Recalc, CyclesGiveRefAndMarkStale) {
    // A1 reads itself, B1 and C1 read each other, and D1 merely reads the loop. D1 gets the same
    // error and mark, while E1, outside the loops, is calculated normally.
    std::vector<Sheet> sheets{sheet("S", {calc("A1", "A1+1"), calc("B1", "C1"), calc("C1", "B1"),
                                          calc("D1", "B1+1"), calc("E1", "1")})};
    recalc(sheets, {p(0, "A1"), p(0, "B1"), p(0, "E1")});
    for (const char* cell : {"A1", "B1", "C1", "D1"}) {
        EXPECT_EQ(value_at(sheets, 0, cell), e("#REF!")) << cell;
        EXPECT_TRUE(sheets[0].stale_cells.contains(at(cell))) << cell;
    }
    EXPECT_EQ(value_at(sheets, 0, "E1"), n(1));
}

TEST(Recalc, EmptyResultIsStoredAsZero) {
    std::vector<Sheet> sheets{sheet("S", {calc("A1", "B1")})};
    // B1 does not exist. A formula that refers to it yields 0, so a calculated cell does not look
    // like one without a value.
    recalc(sheets, {p(0, "A1")});
    EXPECT_EQ(value_at(sheets, 0, "A1"), n(0));
}

TEST(Recalc, WholeColumnDependencyAndItsOwnCell) {
    std::vector<Sheet> sheets{sheet("S", {calc("B1", "SUM(A:A)"), number("A700000", 5)})};
    recalc(sheets, {p(0, "A700000")});
    EXPECT_EQ(value_at(sheets, 0, "B1"), n(5));
    // A5 lies in the column it sums, which makes it a cycle even though no cell is named.
    std::vector<Sheet> own{sheet("S", {calc("A5", "SUM(A:A)")})};
    recalc(own, {p(0, "A5")});
    EXPECT_EQ(value_at(own, 0, "A5"), e("#REF!"));
}

TEST(Recalc, SumifFollowsItsResizedSumRange) {
    // SUMIF stretches its sum range to the size of the tested range, so B1 stands for B1:B3. A
    // change in B3, which the formula text does not mention, must therefore reach C1.
    std::vector<Sheet> sheets{sheet("S", {number("A1", 1), number("A2", 1), number("A3", 1), number("B3", 4),
                                          calc("C1", "SUMIF(A1:A3,\">0\",B1)")})};
    recalc(sheets, {p(0, "B3")});
    EXPECT_EQ(value_at(sheets, 0, "C1"), n(4));
}

TEST(Recalc, UnknownFunctionKeepsItsCacheOrGetsName) {
    // FOO is unknown, IF has one argument too many, and "(1" can't be read. Where a cached value
    // exists (B1, D1) it is kept, otherwise the cell gets #NAME?, and in both cases it is stale.
    std::vector<Sheet> sheets{sheet("S", {number("A1", 1), calc("B1", "FOO(A1)", n(5)), calc("C1", "FOO(A1)"),
                                          calc("D1", "IF(1,2,3,4)", n(7)), calc("E1", "(1")})};
    // D1 and E1 do not read A1, so they have to be seeds themselves. B1 and C1 are reached through
    // A1.
    const auto changed = recalc(sheets, {p(0, "A1"), p(0, "D1"), p(0, "E1")});
    EXPECT_EQ(value_at(sheets, 0, "B1"), n(5));
    EXPECT_EQ(value_at(sheets, 0, "C1"), e("#NAME?"));
    EXPECT_EQ(value_at(sheets, 0, "D1"), n(7));
    EXPECT_EQ(value_at(sheets, 0, "E1"), e("#NAME?"));
    for (const char* cell : {"B1", "C1", "D1", "E1"})
        EXPECT_TRUE(sheets[0].stale_cells.contains(at(cell))) << cell;
    // Each value kept is no longer current: all four count as changed.
    EXPECT_EQ(changed, (std::vector<Position>{p(0, "B1"), p(0, "C1"), p(0, "D1"), p(0, "E1")}));
}

TEST(Recalc, StaleCellsSpreadToReadersAndClearAgain) {
    std::vector<Sheet> sheets{sheet("S", {number("Z1", 1), calc("A1", "FOO()", n(3)), calc("B1", "A1+Z1")})};
    recalc(sheets, {p(0, "A1")});
    // B1 is calculated from the kept 3, giving 4, but is stale because what it reads is.
    EXPECT_EQ(value_at(sheets, 0, "B1"), n(4));
    EXPECT_TRUE(sheets[0].stale_cells.contains(at("B1")));
    // Writes the formula straight into the cell, which tells the engine nothing, so A1 has to be
    // passed as a seed again.
    sheets[0].cells[at("A1")].formula = "2";
    recalc(sheets, {p(0, "A1")});
    EXPECT_FALSE(sheets[0].stale_cells.contains(at("A1")));
    EXPECT_FALSE(sheets[0].stale_cells.contains(at("B1")));
    EXPECT_EQ(value_at(sheets, 0, "B1"), n(3));
}

// The engine computes no array formula: one whose input changed keeps its
// value, no longer current, and so does what reads it.
TEST(Recalc, ArrayCellsKeepTheirValueAndGoStale) {
    std::vector<Sheet> sheets{sheet("S", {number("A1", 1), calc("B1", "A1*2", n(9)), calc("C1", "B1+1")})};
    sheets[0].array_cells.insert(at("B1"));
    // B1 would be 2 if it were calculated. Its value stays 9, yet it is reported because it is no
    // longer current.
    EXPECT_EQ(recalc(sheets, {p(0, "A1")}), (std::vector<Position>{p(0, "B1"), p(0, "C1")}));
    EXPECT_EQ(value_at(sheets, 0, "B1"), n(9));
    EXPECT_TRUE(sheets[0].stale_cells.contains(at("B1")));
    EXPECT_TRUE(sheets[0].stale_cells.contains(at("C1")));
    recalc(sheets, {p(0, "B1")});
    EXPECT_EQ(value_at(sheets, 0, "C1"), n(10));
}

TEST(Recalc, SheetNamesMatchWithoutCase) {
    std::vector<Sheet> sheets{sheet("S", {calc("A1", "'other'!A1+1")}), sheet("Other", {number("A1", 2)})};
    recalc(sheets, {p(1, "A1")});
    EXPECT_EQ(value_at(sheets, 0, "A1"), n(3));
}

TEST(Recalc, OnlyChangedValuesAreReturned) {
    // B1 comes out as the 0 it already held and is left out. C1 held the number 1 and now holds
    // the text "1": a change of type counts as a change.
    std::vector<Sheet> sheets{sheet("S", {number("A1", 1), calc("B1", "A1*0", n(0)), calc("C1", "A1&\"\"", n(1))})};
    const auto changed = recalc(sheets, {p(0, "A1")});
    EXPECT_EQ(changed, (std::vector<Position>{p(0, "C1")}));
    EXPECT_EQ(value_at(sheets, 0, "C1"), CellValue::text("1"));
}

TEST(Recalc, ExpandedAndScannedDependenciesAgree) {
    // The two sums end on either side of 4096 rows and must behave alike. Eight cells, A1 to A3585
    // in steps of 512, hold 1. Setting A1025 to 10 makes 17, and adding 100 in A4096 makes 117.
    for (const char* sum : {"SUM(A1:A4096)", "SUM(A1:A4097)"}) {
        std::vector<Entry> entries{calc("B1", sum)};
        for (int i = 1; i < 4097; i += 512)
            entries.push_back(number("A" + std::to_string(i), 1));
        std::vector<Sheet> sheets{sheet("S", entries)};
        recalc(sheets, {p(0, "A1")});
        sheets[0].cells[at("A1025")].value = n(10);
        recalc(sheets, {p(0, "A1025")});
        sheets[0].cells[at("A4096")].value = n(100);
        recalc(sheets, {p(0, "A4096")});
        EXPECT_EQ(value_at(sheets, 0, "B1"), n(117)) << sum;
    }
}

TEST(Recalc, FillMissingValuesRecordsWhatItComputed) {
    std::vector<Sheet> sheets{sheet("S", {number("A1", 2), calc("B1", "A1*3"), calc("C1", "A1", n(2))})};
    Workbook::fill_missing_values(sheets);
    EXPECT_EQ(value_at(sheets, 0, "B1"), n(6));
    // C1 already had a value, so it is neither calculated nor recorded.
    EXPECT_EQ(sheets[0].computed, (std::set<CellRef>{at("B1")}));
}

TEST(Recalc, RecalculateRecordsValueEditsBesideContentEdits) {
    Workbook workbook;
    workbook.sheets.push_back(sheet("S", {number("A1", 2), calc("B1", "A1*3"), calc("C1", "A1+1")}));
    // C1 already carries a content edit. Recalculating changes its value too, but must not replace
    // that mark with the weaker Value, which B1 gets.
    workbook.sheets[0].edits[at("C1")] = Edit::Content;
    workbook.recalculate({p(0, "A1")});
    EXPECT_EQ(workbook.sheets[0].edits.at(at("B1")), Edit::Value);
    EXPECT_EQ(workbook.sheets[0].edits.at(at("C1")), Edit::Content);
    EXPECT_TRUE(workbook.modified);
}

TEST(Recalc, DependenciesOfSumif) {
    const auto deps = dependencies(*formula::parse("SUMIF(A1:A3,\">0\",B1)"));
    ASSERT_EQ(deps.size(), 3u);
    // The third dependency is the sum range after stretching: B1 as written becomes B1:B3 to match
    // the three rows of A1:A3.
    EXPECT_EQ(deps[2].range, (CellRange{at("B1"), at("B3")}));
}

} // namespace
} // namespace core::workbook::eval
