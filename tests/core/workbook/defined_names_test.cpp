// Defined names in formulas: resolved from the sheet's view, followed
// through other names, and kept pointing at their cells through renames and
// row shifts.
#include <gtest/gtest.h>

#include "core/workbook/workbook.hpp"

namespace core::workbook {
namespace {

// The reference has to be valid, as the parse result is dereferenced unchecked.
CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

class DefinedNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        book = *Workbook::blank();
        ASSERT_TRUE(book.add_sheet());
        for (const auto& [a1, text] : {std::pair{"A1", "1"}, {"A2", "2"}, {"A3", "4"}, {"B1", "10"}})
            ASSERT_TRUE(book.set_input(0, at(a1), text));
        ASSERT_TRUE(book.set_input(1, at("B1"), "100"));
        // The middle field is the index of the sheet that owns the name, or nullopt when the whole
        // workbook shares it. Rate exists in both forms, and Loop and Round refer to each other.
        share_defined_names(book.sheets, {{"Totals", std::nullopt, "Sheet1!$A$1:$A$3"},
                                          {"Rate", std::nullopt, "Sheet1!$B$1"},
                                          {"Rate", 1, "Sheet2!$B$1"},
                                          {"Twice", std::nullopt, "Totals"},
                                          {"Loop", std::nullopt, "Round"},
                                          {"Round", std::nullopt, "Loop+1"}});
    }
    std::string shown(std::size_t sheet, std::string_view a1) const { return book.sheets[sheet].display(at(a1)); }
    void type(std::size_t sheet, std::string_view a1, std::string_view text) {
        ASSERT_TRUE(book.set_input(sheet, at(a1), text));
    }

    Workbook book;
};

TEST_F(DefinedNamesTest, NamesComputeAndTheirCellsRecalculateThem) {
    type(0, "C1", "=SUM(Totals)");
    // Two steps of lookup, in any letter case: twice leads to Totals, whose sum 1+2+4 is
    // multiplied by the shared Rate, 7*10 = 70.
    type(0, "C2", "=sum(twice)*Rate");
    type(1, "C1", "=Rate");
    type(0, "C3", "=Loop");
    type(0, "C4", "=Missing");
    EXPECT_EQ(shown(0, "C1"), "7");
    EXPECT_EQ(shown(0, "C2"), "70");
    EXPECT_EQ(shown(1, "C1"), "100"); // the sheet's own name before the workbook's
    // A circle of names ends in the same error as an unknown name.
    EXPECT_EQ(shown(0, "C3"), "#NAME?");
    EXPECT_EQ(shown(0, "C4"), "#NAME?");
    type(0, "A2", "20");
    EXPECT_EQ(shown(0, "C1"), "25");
    EXPECT_EQ(shown(0, "C2"), "250");
}

TEST_F(DefinedNamesTest, NamesFollowTheirCellsThroughRenamesAndShifts) {
    type(1, "C1", "=SUM(Totals)");
    ASSERT_TRUE(book.rename_sheet(0, "Input data"));
    // The names are read through the second sheet although the first was renamed, so both must see
    // the update. The space in the new name brings the quotes.
    EXPECT_EQ(book.sheets[1].defined_names->front().formula, "'Input data'!$A$1:$A$3");
    // Two rows go in above row 1, so the old A2 is now A4 and the sum below becomes 1+30+4 = 35.
    ASSERT_TRUE(book.shift(0, {0, 2, false, false}));
    EXPECT_EQ(book.sheets[1].defined_names->front().formula, "'Input data'!$A$3:$A$5");
    type(0, "A4", "30");
    EXPECT_EQ(shown(1, "C1"), "35");
    // A sheet added later has to see the shared names as well.
    ASSERT_TRUE(book.add_sheet());
    type(2, "A1", "=SUM(Totals)");
    EXPECT_EQ(shown(2, "A1"), "35");
}

} // namespace
} // namespace core::workbook
