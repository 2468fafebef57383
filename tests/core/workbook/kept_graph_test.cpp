// The dependency graph a workbook keeps between edits: an edit re-evaluates
// its dependents only, and the kept graph follows changed formulas, added
// and renamed sheets and shifts as a graph built anew would.
#include <gtest/gtest.h>

#include "core/workbook/eval/eval.hpp"

namespace core::workbook {
namespace {

CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

// A missing cell reads as a default value, so a removed cell and a blank one compare equal. A
// wrong sheet index throws.
CellValue value(const Workbook& book, std::size_t sheet, std::string_view a1) {
    const Cell* cell = book.sheets.at(sheet).cell(at(a1));
    return cell ? cell->value : CellValue();
}

TEST(KeptGraph, AnEditRecalculatesOnlyWhatReadsIt) {
    Workbook made = *Workbook::blank();
    // 999 is a wrong result on purpose: A1 is empty, so evaluating A1*2 could not give it. As long
    // as it is still there, A2 has not been evaluated.
    made.sheets[0].cells[at("A2")] = Cell{"A1*2", std::nullopt, std::nullopt, CellValue::number(999)};
    made.sheets[0].edits[at("A2")] = Edit::Content;
    // The trip through bytes yields a workbook whose A2 value was loaded and not calculated.
    auto book = Workbook::from_bytes(*made.to_bytes());
    ASSERT_TRUE(book) << book.error().text();
    ASSERT_EQ(value(*book, 0, "A2"), CellValue::number(999));
    // A2 does not read B1, so it keeps 999; the write to A1 then replaces it with 1 * 2 = 2.
    ASSERT_TRUE(book->set_input(0, at("B1"), "5"));
    EXPECT_EQ(value(*book, 0, "A2"), CellValue::number(999));
    ASSERT_TRUE(book->set_input(0, at("A1"), "1"));
    EXPECT_EQ(value(*book, 0, "A2"), CellValue::number(2));
}

// Every formula of a copy evaluated with a graph built anew.
std::vector<Sheet> recomputed(const Workbook& book) {
    // Recalculation writes into the sheets it is given, so it works on a copy and leaves the
    // workbook under test as it was.
    std::vector<Sheet> sheets = book.sheets;
    std::vector<Position> seeds;
    for (std::size_t s = 0; s < sheets.size(); ++s)
        for (const auto& [ref, cell] : sheets[s].cells)
            if (cell.formula)
                seeds.push_back({s, ref});
    eval::recalc(sheets, seeds);
    return sheets;
}

TEST(KeptGraph, FollowsFormulasSheetsAndShiftsAsAFreshGraphDoes) {
    Workbook book = *Workbook::blank();
    // A failed ASSERT returns from this lambda, not from the test, so the remaining steps still
    // run.
    const auto input = [&](std::size_t sheet, std::string_view a1, std::string_view text) {
        auto written = book.set_input(sheet, at(a1), text);
        ASSERT_TRUE(written) << a1 << " " << text << ": " << written.error().text();
    };
    // The order matters, as each step builds on the last. B1 loses its link to A1 with =10 and
    // regains it with =A1*3; D1 gains and then drops a range of 5000 cells. The shift puts two
    // rows on top, so the old A1 is A3 afterwards and the new A1 is free to refer to it.
    const std::vector<std::function<void()>> steps = {
        [&] { input(0, "A1", "1"); },
        [&] { input(0, "B1", "=A1+1"); },
        [&] { input(0, "C1", "=B1*2"); },
        [&] { input(0, "B1", "=10"); },
        [&] { input(0, "A1", "5"); },
        [&] { input(0, "B1", "=A1*3"); },
        [&] { input(0, "A1", "7"); },
        [&] { input(0, "D1", "=SUM(A1:A5000)"); },
        [&] { input(0, "A4000", "2"); },
        [&] { input(0, "D1", ""); },
        [&] { input(0, "A4000", "3"); },
        [&] { ASSERT_TRUE(book.add_sheet()); },
        [&] { input(1, "A1", "=Sheet1!C1+1"); },
        [&] { input(0, "A1", "8"); },
        [&] { ASSERT_TRUE(book.rename_sheet(0, "Main")); },
        [&] { input(0, "A1", "9"); },
        [&] { ASSERT_TRUE(book.shift(0, {0, 2, false, false})); },
        [&] { input(0, "A3", "11"); },
        [&] { input(0, "A1", "=A3"); },
        [&] { input(0, "A3", "12"); },
    };
    // Comparing after each step, not just at the end, names the first step at which the kept graph
    // goes astray.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        const std::vector<Sheet> fresh = recomputed(book);
        for (std::size_t s = 0; s < fresh.size(); ++s)
            for (const auto& [ref, cell] : fresh[s].cells)
                EXPECT_EQ(value(book, s, ref.a1()), cell.value) << "step " << i << " at " << ref.a1();
    }
    // The second sheet's reference has followed the renamed sheet and the shifted rows: 12 * 3 =
    // 36, doubled to 72, plus 1 is 73.
    EXPECT_EQ(value(book, 1, "A1"), CellValue::number(12 * 3 * 2 + 1));
}

TEST(KeptGraph, ACopyBuildsItsOwn) {
    Workbook book = *Workbook::blank();
    ASSERT_TRUE(book.set_input(0, at("A1"), "1"));
    ASSERT_TRUE(book.set_input(0, at("B1"), "=A1+1"));
    // The copy is taken once B1 already depends on A1. The edits then alternate between the two
    // workbooks, so state shared by mistake would mix the results: 2 + 1 = 3 here, 3 + 100 = 103
    // in the copy.
    Workbook copy = book;
    ASSERT_TRUE(copy.set_input(0, at("B1"), "=A1+100"));
    ASSERT_TRUE(book.set_input(0, at("A1"), "2"));
    ASSERT_TRUE(copy.set_input(0, at("A1"), "3"));
    EXPECT_EQ(value(book, 0, "B1"), CellValue::number(3));
    EXPECT_EQ(value(copy, 0, "B1"), CellValue::number(103));
}

} // namespace
} // namespace core::workbook
