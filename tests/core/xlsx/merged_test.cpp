// The cells a merged area hides take no content, as in the spreadsheet
// programs: what was typed there would never show.
#include <gtest/gtest.h>

#include <functional>

#include "tests/core/xlsx/book_fixture.hpp"

namespace core::workbook {
namespace {

using fixture::Book;
using fixture::worksheet;

// This and the next helper dereference the parsed address unchecked, so they take only valid ones.
CellRef ref(std::string_view a1) { return *CellRef::parse(a1); }
CellRange area(std::string_view a1) { return *CellRange::parse(a1); }
// Drops the pasted range and passes on just success or the error, so that a paste fits the common
// signature of the edits below.
Result<void> done(const Result<CellRange>& pasted) {
    if (!pasted)
        return fail(pasted.error());
    return {};
}

// B2 is the visible corner of the area and holds 1; B3, C2 and C3 are hidden. A5 lies outside and
// serves as content to copy.
Workbook merged_book() {
    Book b;
    b.sheets = {{"S", worksheet("<row r=\"2\"><c r=\"B2\"><v>1</v></c></row><row r=\"5\"><c r=\"A5\"><v>5</v></c></row>",
                                "<mergeCells count=\"1\"><mergeCell ref=\"B2:C3\"/></mergeCells>")}};
    return *b.load();
}

TEST(MergedCells, HiddenCellsTakeNoContent) {
    const std::string refused = "cell C3 lies under the merged cells B2:C3; type into B2";
    struct Case {
        std::string_view name;
        std::function<Result<void>(Workbook&)> edit;
        // A view that does not own its text, so the string called refused must outlive the cases.
        std::string_view error; // empty: allowed
    };
    // Targets of a copy are row and column from 0: 2, 2 is C3, and E1:F2 copied to 2, 1 covers
    // B3:C4. The paste at A3 reaches B3 and C3, and the error names B3, the first hidden cell it
    // meets. Filling C1:C3 copies an empty cell and so is allowed.
    const std::vector<Case> cases = {
        {"typing into a hidden cell", [](Workbook& w) { return w.set_input(0, ref("C3"), "x"); }, refused},
        {"typing into the top left cell", [](Workbook& w) { return w.set_input(0, ref("B2"), "x"); }, ""},
        {"clearing a hidden cell", [](Workbook& w) { return w.set_input(0, ref("C3"), ""); }, ""},
        {"text into a hidden cell", [](Workbook& w) { return w.set_text(0, ref("C3"), "=x"); }, refused},
        {"a paste across the area", [](Workbook& w) { return done(w.paste_tsv(0, ref("A3"), "1\t2\t3")); },
         "cell B3 lies under the merged cells B2:C3; type into B2"},
        {"a paste of blanks over it", [](Workbook& w) { return done(w.paste_tsv(0, ref("C2"), "\n")); }, ""},
        {"clearing the area", [](Workbook& w) { return w.clear_range(0, area("A1:D4")); }, ""},
        {"copying content onto it", [](Workbook& w) { return w.copy_cells(0, area("A5"), 0, 2, 2); }, refused},
        {"copying blanks onto it", [](Workbook& w) { return w.copy_cells(0, area("E1:F2"), 0, 2, 1); }, ""},
        {"filling down into it", [](Workbook& w) { return w.fill_down(0, area("C1:C3")); }, ""},
        {"filling content down into it", [](Workbook& w) { return w.fill_down(0, area("B2:B3")); },
         "cell B3 lies under the merged cells B2:C3; type into B2"},
    };
    for (const auto& c : cases) {
        Workbook book = merged_book();
        // Copied before the edit to show that a refused one changes nothing at all: the paste from
        // A3 must not leave its first value behind.
        const auto cells = book.sheets[0].cells;
        auto done = c.edit(book);
        if (c.error.empty()) {
            EXPECT_TRUE(done) << c.name << ": " << done.error().text();
            continue;
        }
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(*done.error().as_text(), c.error) << c.name;
        EXPECT_EQ(book.sheets[0].cells, cells) << c.name;
    }
}

TEST(MergedCells, TheAreaMovesWithRowsAndSurvivesASave) {
    Workbook book = merged_book();
    // Inserting a row above moves the area from B2:C3 to B3:C4. C4 is hidden from then on, and C2,
    // hidden before, takes content again.
    ASSERT_TRUE(book.shift(0, structure::Shift{0, 1, false, false}));
    EXPECT_EQ(book.sheets[0].merged, std::vector<CellRange>{area("B3:C4")});
    EXPECT_FALSE(book.set_input(0, ref("C4"), "x"));
    EXPECT_TRUE(book.set_input(0, ref("C2"), "x"));
    auto again = Workbook::from_bytes(*book.to_bytes());
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->sheets[0].merged, std::vector<CellRange>{area("B3:C4")});
    // This shift removes the span the area lies in, so the merge goes with it and leaves no empty
    // range.
    ASSERT_TRUE(again->shift(0, structure::Shift{1, 3, true, true}));
    EXPECT_TRUE(again->sheets[0].merged.empty());
}

} // namespace
} // namespace core::workbook
