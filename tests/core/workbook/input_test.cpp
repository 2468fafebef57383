/*
 * Checks how typed or pasted text turns into cell content and what a write does to the rest of the
 * workbook. The parsing tests use a const workbook and compare whole Input values or exact error
 * messages. The writing tests go through the setters and then read the sheet's own maps: cells,
 * edits, shared groups and stale marks. Several tests fill those maps by hand first, which leaves
 * no edit marks behind, so the marks found later come from the call under test. The last test runs
 * the other way, from a number to its edit text and back.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "books.hpp"

namespace core::workbook {
namespace {

using test_support::at;
using test_support::book;

struct ParseCase {
    std::string typed;
    Input expected;
};

Input value(CellValue v) { return Input{std::move(v)}; }
Input formula(std::string text) { return Input{Input::Formula{std::move(text)}}; }

TEST(CellInput, TypedTextBecomesValuesOrFormulas) {
    // MISSING is a real sheet here, so =missing!A1 parses and takes the sheet's own spelling. The
    // next test has no such sheet and gets an error for =Missing!A1.
    const Workbook workbook = book({"Sheet1", "My Data", "MISSING"});
    // A formula needs = as its very first character and something other than blanks after it: "
    // =1+1" and "=   " stay text with their spaces, while " 42 " becomes a number. The stored
    // formula has no =, its functions, references and TRUE are in upper case, and sheet names
    // follow the workbook. String literals keep their case, so "data!a1" inside quotes is left
    // alone.
    const std::vector<ParseCase> cases = {
        {"", Input{Input::Clear{}}},
        {" 42 ", value(CellValue::number(42))},
        {"1,250", value(CellValue::text("1,250"))},
        {"+5", value(CellValue::text("+5"))},
        {"TRUE", value(CellValue::boolean(true))},
        {"false", value(CellValue::boolean(false))},
        {"True", value(CellValue::boolean(true))},
        {"yes", value(CellValue::text("yes"))},
        {"=", value(CellValue::text("="))},
        {"=   ", value(CellValue::text("=   "))},
        {" =1+1", value(CellValue::text(" =1+1"))},
        {"a\r\nb\rc", value(CellValue::text("a\nb\nc"))},
        {std::string("x\x01y", 3), value(CellValue::text("xy"))},
        {"=sum(a1:b2)", formula("SUM(A1:B2)")},
        {"= if(true,1,2)", formula("IF(TRUE,1,2)")},
        {"='My Data'!b2", formula("'My Data'!B2")},
        {"=a1*2", formula("A1*2")},
        {"=concat(\"ab\", \"cd\")", formula("CONCAT(\"ab\", \"cd\")")},
        {"=$a$1+sheet1!c3", formula("$A$1+Sheet1!C3")},
        {"=\"data!a1\"&sheet1!a1", formula("\"data!a1\"&Sheet1!A1")},
        {"=missing!A1", formula("MISSING!A1")},
    };
    for (const ParseCase& c : cases) {
        auto parsed = workbook.parse_input(c.typed);
        // The streamed error is evaluated only when the assertion fails, and the assertion returns
        // before an empty result could be dereferenced.
        ASSERT_TRUE(parsed) << c.typed << ": " << test_support::message(parsed.error());
        EXPECT_EQ(*parsed, c.expected) << c.typed;
    }
}

TEST(CellInput, BadFormulasAndLongTextsAreRefused) {
    const Workbook workbook = book({"Sheet1"});
    // The quoted formula loses its outer blanks and is cut after 80 characters, not counting the
    // =. With "=1" and 8200 percent signs that leaves the 1 and 79 signs, while 65 minus signs fit
    // and are shown whole. The 20001 characters of nested brackets break both bounds, and the
    // length is the one reported.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=(1+2", "invalid formula: =(1+2"},
        {"=NOSUCH(1)", "invalid formula: =NOSUCH(1)"},
        {"= IF(1) ", "invalid formula: =IF(1)"},
        {"=1+", "invalid formula: =1+"},
        {"=Missing!A1", "formula refers to unknown sheet \"Missing\""},
        {std::string(32768, 'x'), "text is longer than 32767 characters"},
        // Past the bounds: the reason, and only the start of the formula.
        {"=" + std::string(10000, '(') + "1" + std::string(10000, ')'),
         "invalid formula: =" + std::string(80, '(') + "… (the formula is longer than 8192 characters)"},
        {"=" + std::string(100, '(') + "1" + std::string(100, ')'),
         "invalid formula: =" + std::string(80, '(') + "… (the formula nests deeper than 64 levels)"},
        {"=" + std::string(65, '-') + "1", "invalid formula: =" + std::string(65, '-') + "1 (the formula nests deeper than 64 levels)"},
        {"=1" + std::string(8200, '%'), "invalid formula: =1" + std::string(79, '%') + "… (the formula is longer than 8192 characters)"},
        {"=" + std::string(100, 'x') + "(", "invalid formula: =" + std::string(80, 'x') + "…"},
    };
    for (const auto& [typed, message] : cases) {
        auto parsed = workbook.parse_input(typed);
        ASSERT_FALSE(parsed) << typed;
        EXPECT_EQ(test_support::message(parsed.error()), message);
    }
    // Exactly 32767 characters still pass; the table above refuses one more.
    EXPECT_TRUE(workbook.parse_input(std::string(32767, 'x')));
    // Counted in characters, not bytes.
    std::string cyrillic;
    // Each letter takes two bytes in UTF-8, so the text has 65534 bytes and would fail a limit on
    // bytes.
    for (int i = 0; i < 32767; ++i)
        cyrillic += "ж";
    EXPECT_TRUE(workbook.parse_input(cyrillic));
}

TEST(CellInput, PastedNumbersMayCarryGroupsAndPercent) {
    Workbook workbook = book({"Sheet1"});
    // With true as the last argument "1,250" is read as 1250 and "-12.5%" as -0.125, and "x" falls
    // back to text without failing the batch. The set_input call below keeps the same "1,250" as
    // text.
    ASSERT_TRUE(workbook.write_inputs(0, {{at("A1"), "1,250"}, {at("A2"), "-12.5%"}, {at("A3"), "x"}}, true));
    EXPECT_EQ(workbook.sheets[0].cell(at("A1"))->value, CellValue::number(1250));
    EXPECT_EQ(workbook.sheets[0].cell(at("A2"))->value, CellValue::number(-0.125));
    EXPECT_EQ(workbook.sheets[0].cell(at("A3"))->value, CellValue::text("x"));
    ASSERT_TRUE(workbook.set_input(0, at("B1"), "1,250"));
    EXPECT_EQ(workbook.sheets[0].cell(at("B1"))->value, CellValue::text("1,250"));
}

TEST(CellInput, FormulasAreStoredNormalisedAndRecalculated) {
    Workbook workbook = book({"Sheet1"});
    // B1 reads a cell written in the same batch, so its value must be worked out after both are
    // stored: 21 * 2 = 42.
    ASSERT_TRUE(workbook.set_inputs(0, {{at("A1"), "21"}, {at("B1"), "=a1*2"}}));
    const Cell* b1 = workbook.sheets[0].cell(at("B1"));
    EXPECT_EQ(b1->input(), "=A1*2");
    EXPECT_EQ(b1->value, CellValue::number(42));
    EXPECT_EQ(workbook.sheets[0].formula_text.at(at("B1")), "A1*2");
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "1"));
    // The cell is looked up again, so this check does not rely on b1 still pointing at it after
    // the write.
    EXPECT_EQ(workbook.sheets[0].cell(at("B1"))->value, CellValue::number(2));
    EXPECT_EQ(workbook.sheets[0].edits.at(at("A1")), Edit::Content);
    // B1 was typed earlier and merely recalculated by the last write, which must not lower its
    // mark from Content to Value.
    EXPECT_EQ(workbook.sheets[0].edits.at(at("B1")), Edit::Content);
    EXPECT_TRUE(workbook.modified);
}

TEST(CellInput, RecalculationMarksOnlyUntouchedCellsAsValueEdits) {
    Workbook workbook = book({"Sheet1"});
    Sheet& sheet = workbook.sheets[0];
    // Writing to the map directly leaves B1 without an edit mark. Had it gone through set_input,
    // it would already be marked Content and the Value mark could not be seen.
    sheet.cells[at("A1")].value = CellValue::number(1);
    sheet.cells[at("B1")].formula = "A1+1";
    sheet.cells[at("B1")].value = CellValue::number(2);
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "5"));
    EXPECT_EQ(sheet.cell(at("B1"))->value, CellValue::number(6));
    EXPECT_EQ(sheet.edits.at(at("B1")), Edit::Value);
}

TEST(CellInput, ABatchIsAllOrNothing) {
    Workbook workbook = book({"Sheet1"});
    // The broken formula sits between two good entries, so neither the one before it nor the one
    // after it may be stored.
    auto failed = workbook.set_inputs(0, {{at("A1"), "1"}, {at("A2"), "=SUM("}, {at("A3"), "3"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(test_support::message(failed.error()), "invalid formula: =SUM(");
    EXPECT_TRUE(workbook.sheets[0].cells.empty());
    EXPECT_FALSE(workbook.modified);

    workbook.sheets[0].array_ranges.push_back(test_support::area("A1:B2"));
    // Both entries are bad: B2 lies inside the array range A1:B2 and C1 holds a broken formula.
    // The error is that of the first entry.
    failed = workbook.set_inputs(0, {{at("B2"), "1"}, {at("C1"), "=("}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(test_support::message(failed.error()), "cell B2 cannot be edited here");

    failed = workbook.set_input(3, at("A1"), "1");
    ASSERT_FALSE(failed);
    EXPECT_EQ(test_support::message(failed.error()), "sheet 3 does not exist");
}

TEST(CellInput, ClearingKeepsAFormattedBlankCell) {
    Workbook workbook = book({"Sheet1"});
    Sheet& sheet = workbook.sheets[0];
    // A1 has a format and A2 has none. The same empty input therefore blanks A1 but keeps its
    // other fields, and leaves no cell at all for A2.
    sheet.cells[at("A1")] = Cell{std::nullopt, "0.00%", 3, CellValue::number(5)};
    sheet.cells[at("A2")].value = CellValue::number(6);
    sheet.stale_cells.insert(at("A1"));
    ASSERT_TRUE(workbook.set_inputs(0, {{at("A1"), ""}, {at("A2"), ""}}));
    ASSERT_NE(sheet.cell(at("A1")), nullptr);
    EXPECT_EQ(*sheet.cell(at("A1")), (Cell{std::nullopt, "0.00%", 3, CellValue()}));
    EXPECT_EQ(sheet.cell(at("A2")), nullptr);
    EXPECT_FALSE(sheet.stale_cells.contains(at("A1")));
    // The edit mark outlives the cell, so the removal is still on record.
    EXPECT_EQ(sheet.edits.at(at("A2")), Edit::Content);
}

TEST(CellInput, SetTextNeverInterprets) {
    Workbook workbook = book({"Sheet1"});
    // The same text through set_input would be stored as a formula.
    ASSERT_TRUE(workbook.set_text(0, at("A1"), "=1+1"));
    EXPECT_EQ(workbook.sheets[0].cell(at("A1"))->value, CellValue::text("=1+1"));
    ASSERT_TRUE(workbook.set_text(0, at("A1"), ""));
    EXPECT_EQ(workbook.sheets[0].cell(at("A1")), nullptr);
    // Rows count from zero, so last_row + 1 is index 1048576, which the message shows as row
    // 1048577.
    EXPECT_EQ(test_support::message(workbook.set_text(0, {last_row + 1, 0}, "x").error()),
              "cell A1048577 cannot be edited here");
}

TEST(CellInput, WritingIntoASharedFormulaDetachesTheWholeGroup) {
    Workbook workbook = book({"Sheet1"});
    Sheet& sheet = workbook.sheets[0];
    for (const char* ref : {"B1", "B2", "B3"}) {
        sheet.cells[at(ref)].formula = "A1";
        // The group is recorded in both directions, from cell to group number and from group
        // number to its cells, and the two must agree.
        sheet.shared_member[at(ref)] = 0;
    }
    sheet.shared_groups[0] = {at("B1"), at("B2"), at("B3")};
    // One write to B2 dissolves the group, so B1 and B3 are marked Content too although nobody
    // typed into them.
    ASSERT_TRUE(workbook.set_input(0, at("B2"), "7"));
    EXPECT_TRUE(sheet.shared_groups.empty());
    EXPECT_TRUE(sheet.shared_member.empty());
    for (const char* ref : {"B1", "B2", "B3"})
        EXPECT_EQ(sheet.edits.at(at(ref)), Edit::Content) << ref;
    EXPECT_EQ(sheet.cell(at("B3"))->formula, "A1");
}

TEST(CellInput, ContentMovesFormulasAndCopiesArrayCellsAsValues) {
    Workbook workbook = book({"Sheet1"});
    Sheet& sheet = workbook.sheets[0];
    sheet.cells[at("B2")] = Cell{"A1+$A$1", std::nullopt, 4, CellValue::number(3)};
    sheet.cells[at("C1")] = Cell{"A1", std::nullopt, std::nullopt, CellValue::number(3)};
    sheet.cells[at("D1")] = Cell{"SUM(A1:A2)", std::nullopt, std::nullopt, CellValue::number(3)};
    sheet.array_cells.insert(at("D1"));
    // The offsets are rows, then columns: A1 moved by 2 and 1 becomes B3, and $A$1 stays. The
    // value is copied as it was, not recalculated.
    EXPECT_EQ(workbook.content(0, at("B2"), 2, 1), (Content{"B3+$A$1", 4, CellValue::number(3)}));
    // A reference pushed off the sheet turns into an error, the formula stays.
    EXPECT_EQ(workbook.content(0, at("C1"), -1, 0), (Content{"#REF!", std::nullopt, CellValue::number(3)}));
    // D1 belongs to an array, so its formula is dropped and the value stands alone.
    EXPECT_EQ(workbook.content(0, at("D1"), 1, 0), (Content{std::nullopt, std::nullopt, CellValue::number(3)}));
    // An absent cell and an absent sheet both give empty content instead of an error.
    EXPECT_EQ(workbook.content(0, at("Z9"), 1, 0), Content{});
    EXPECT_EQ(workbook.content(5, at("B2"), 1, 0), Content{});
}

TEST(CellInput, MissingValuesAreFilledWithoutMarkingTheWorkbook) {
    Workbook workbook = book({"Sheet1"});
    Sheet& sheet = workbook.sheets[0];
    sheet.cells[at("A1")].value = CellValue::number(2);
    sheet.cells[at("A2")].formula = "A1*3";
    Workbook::fill_missing_values(workbook.sheets);
    EXPECT_EQ(sheet.cell(at("A2"))->value, CellValue::number(6));
    // The filled value, 2 * 3 = 6, is noted in computed and not in edits, which keeps it apart
    // from a user's change.
    EXPECT_TRUE(sheet.computed.contains(at("A2")));
    EXPECT_TRUE(sheet.edits.empty());
    EXPECT_FALSE(workbook.modified);
}

// Whatever a number displays as reads back as that number.
TEST(CellInput, EditTextOfRandomNumbersReadsBack) {
    const Workbook workbook = book({"Sheet1"});
    // A fixed seed gives the same numbers on each run. It must not be zero, because the shifts and
    // xors below would then yield zero for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 1000000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double x = 0;
        // Reinterpreting random bits reaches every magnitude, subnormal numbers included. Copying
        // the bytes avoids the undefined behaviour of reading an integer through a double pointer.
        std::memcpy(&x, &state, sizeof x);
        // Infinities have no digits to read back, and NaN would fail the comparison below even
        // against itself.
        if (!std::isfinite(x))
            continue;
        Cell cell;
        cell.value = CellValue::number(x);
        const std::string typed = cell.input();
        // A name before :: is not looked up among variables, so the local cell does not hide the
        // qualifier.
        const auto parsed = cell::parse_number(typed);
        ASSERT_TRUE(parsed) << typed;
        // The comparison is exact, so the edit text must carry enough digits to single out this
        // double.
        ASSERT_EQ(*parsed, x) << typed;
    }
}

} // namespace
} // namespace core::workbook
