/*
 * Renames sheets and sizes rows and columns through Workbook, checking accepted and refused calls
 * side by side. Refusals come back as results whose message is compared word for word, and they
 * must leave the sheet as it was. The `modified` flag shows whether a call counted as a change.
 * Sheets, rows and columns are addressed by 0-based index, and size ranges include both ends.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "books.hpp"

namespace core::workbook {
namespace {

using test_support::at;
using test_support::book;
using test_support::message;

TEST(RenameSheet, RewritesEveryReferenceToTheSheet) {
    Workbook workbook = book({"Data", "Report"});
    // B1 names its own sheet, so the rename has to rewrite formulas on the renamed sheet as well
    // as on others.
    ASSERT_TRUE(workbook.set_inputs(0, {{at("A1"), "1"}, {at("A2"), "2"}, {at("B1"), "=SUM(Data!A1:A2)"}}));
    ASSERT_TRUE(workbook.set_input(1, at("A1"), "=SUM(data!A1:A2)+Data!B1"));
    ASSERT_TRUE(workbook.rename_sheet(0, "Sales"));
    EXPECT_EQ(workbook.sheets[0].name, "Sales");
    EXPECT_EQ(workbook.sheets[0].cell(at("B1"))->input(), "=SUM(Sales!A1:A2)");
    EXPECT_EQ(workbook.sheets[1].cell(at("A1"))->input(), "=SUM(Sales!A1:A2)+Sales!B1");
    // The formula is also held without "=" in `formula_text`; the two copies must not drift apart.
    EXPECT_EQ(workbook.sheets[1].formula_text.at(at("A1")), "SUM(Sales!A1:A2)+Sales!B1");
    // A name with a space has to be quoted in formulas, or the rewritten text would no longer
    // parse as one reference.
    ASSERT_TRUE(workbook.rename_sheet(0, "My Sales"));
    EXPECT_EQ(workbook.sheets[1].cell(at("A1"))->input(), "=SUM('My Sales'!A1:A2)+'My Sales'!B1");
    EXPECT_TRUE(workbook.modified);
}

TEST(RenameSheet, RefusesBadNamesAndKeepsTheOwnName) {
    Workbook workbook = book({"Data", "history2"});
    workbook.other_sheets.push_back({"Chart1"});
    // An empty message marks a name that is accepted. Names collide regardless of case, also with
    // sheets listed in `other_sheets`, and "History" is reserved while "history2" is an ordinary
    // name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DATA2", ""},
        {"HISTORY2", "sheet name \"HISTORY2\" is already used"},
        {"chart1", "sheet name \"chart1\" is already used"},
        {"History", "sheet name \"History\" is reserved"},
        {"a/b", "sheet name \"a/b\" contains a character that is not allowed"},
        {"  ", "sheet name \"  \" is empty"},
    };
    for (const auto& [name, expected] : cases) {
        // A fresh copy per case, since the accepted rename would otherwise change the starting
        // point of the next one.
        Workbook copy = workbook;
        auto renamed = copy.rename_sheet(0, name);
        if (expected.empty()) {
            EXPECT_TRUE(renamed) << name;
        } else {
            ASSERT_FALSE(renamed) << name;
            EXPECT_EQ(message(renamed.error()), expected);
            EXPECT_EQ(copy.sheets[0].name, "Data");
        }
    }
    // The name is planted directly, past the checks. Renaming a sheet to the name it already has
    // succeeds even though that name holds a "/", and it does not count as a modification.
    workbook.sheets[0].name = "bad/name";
    EXPECT_TRUE(workbook.rename_sheet(0, "bad/name"));
    EXPECT_FALSE(workbook.modified);
    EXPECT_EQ(message(workbook.rename_sheet(2, "x").error()), "sheet 2 does not exist");
}

TEST(SheetSizes, HeightsAndWidthsAreClampedAndChecked) {
    Workbook workbook = book({"Sheet1"});
    ASSERT_TRUE(workbook.set_row_height(0, 2, 4, 500));
    EXPECT_EQ(workbook.sheets[0].row_height(3), 409.0F);
    // Only row 3 is set again, and -3 is raised to 0. Row 4 keeps the 409 to which 500 was cut.
    ASSERT_TRUE(workbook.set_row_height(0, 3, 3, -3));
    EXPECT_EQ(workbook.sheets[0].row_height(3), 0.0F);
    EXPECT_EQ(workbook.sheets[0].row_height(4), 409.0F);
    ASSERT_TRUE(workbook.set_column_width(0, 1, 1, 300));
    EXPECT_EQ(workbook.sheets[0].column_width(1), 255.0F);
    EXPECT_TRUE(workbook.modified);

    struct Case {
        Result<void> result;
        std::string message;
    };
    // The calls run while the list is built, before the first check. Finite sizes out of range are
    // clamped, but NaN and infinity are refused, as are a range that runs backwards and one that
    // ends past the sheet.
    const std::vector<Case> cases = {
        {workbook.set_row_height(0, 1, 1, std::nanf("")), "invalid row height"},
        {workbook.set_row_height(0, 0, last_row + 1, 10), "invalid row height"},
        {workbook.set_row_height(0, 5, 4, 10), "invalid row height"},
        {workbook.set_row_height(1, 0, 0, 10), "sheet 1 does not exist"},
        {workbook.set_column_width(0, 5, 4, 10), "invalid column width"},
        {workbook.set_column_width(0, 0, last_column + 1, 10), "invalid column width"},
        {workbook.set_column_width(0, 0, 0, INFINITY), "invalid column width"},
        {workbook.set_column_width(2, 0, 0, 10), "sheet 2 does not exist"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.result);
        EXPECT_EQ(message(c.result.error()), c.message);
    }
}

} // namespace
} // namespace core::workbook
