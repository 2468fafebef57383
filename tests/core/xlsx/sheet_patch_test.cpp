/*
 * Applies edits to small worksheet parts and compares the resulting XML byte for byte, so
 * untouched markup has to come through exactly as written. Most tests fill a SheetEdits with cell
 * changes, row heights or column widths, keyed by zero-based position, and run it through patched,
 * which supplies the worksheet wrapper and takes it off again. The last test calls the rendering
 * helpers directly.
 */
#include <gtest/gtest.h>

#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace {

using patch::CellBody;
using patch::Change;

// Builds a change that writes a whole cell body. With no style given the cell gets no s attribute.
Change number(std::string value, std::optional<std::uint32_t> style = std::nullopt) {
    CellBody body;
    body.value = std::move(value);
    body.style = style;
    return {body};
}

// Puts data inside sheetData and before ahead of it, then returns what lies between the worksheet
// tags. A failure comes back as text, so the comparison in the test prints the reason.
std::string patched(std::string_view data, const patch::SheetEdits& edits, std::string_view before = "") {
    std::string part = "<worksheet>" + std::string(before) + "<sheetData>" + std::string(data) + "</sheetData></worksheet>";
    auto out = patch::patch_sheet(part, edits);
    if (!out)
        return "error: " + *out.error().as_text();
    std::string_view text = *out;
    if (!text.starts_with("<worksheet>") || !text.ends_with("</worksheet>"))
        return std::string(text);
    // The opening tag has 11 characters and the closing one 12, hence 23 in all. If either tag was
    // changed, the whole text is returned above so that the difference shows.
    return std::string(text.substr(11, text.size() - 23));
}

// Takes only references that parse, since the result is dereferenced at once.
CellRef ref(std::string_view a1) { return *CellRef::parse(a1); }

// The spans attribute widens only when the new cell lies outside it: C1 is column 3 and leaves 1:5
// alone, G1 is column 7 and makes it 1:7, A1 turns 2:3 into 1:3. A row without spans does not gain
// one.
TEST(SheetPatch, CellsGoInColumnOrderAndSpansGrow) {
    patch::SheetEdits edits;
    edits.changes.emplace(ref("C1"), number("3"));
    EXPECT_EQ(patched("<row r=\"1\" spans=\"1:5\"><c r=\"A1\"/><c r=\"E1\"/></row>", edits),
              "<sheetData><row r=\"1\" spans=\"1:5\"><c r=\"A1\"/><c r=\"C1\"><v>3</v></c><c r=\"E1\"/></row></sheetData>");
    edits.changes.clear();
    edits.changes.emplace(ref("G1"), number("7"));
    EXPECT_EQ(patched("<row r=\"1\" spans=\"1:5\"><c r=\"A1\"/><c r=\"E1\"/></row>", edits),
              "<sheetData><row r=\"1\" spans=\"1:7\"><c r=\"A1\"/><c r=\"E1\"/><c r=\"G1\"><v>7</v></c></row></sheetData>");
    edits.changes.clear();
    edits.changes.emplace(ref("A1"), number("1"));
    EXPECT_EQ(patched("<row r=\"1\" spans=\"2:3\"><c r=\"B1\"/></row>", edits),
              "<sheetData><row r=\"1\" spans=\"1:3\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"/></row></sheetData>");
    EXPECT_EQ(patched("<row r=\"1\"><c r=\"B1\"/></row>", edits),
              "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"/></row></sheetData>");
}

// The line breaks and indents around the cell stay, as only the bytes from its opening to its
// closing tag are exchanged.
TEST(SheetPatch, ReplacesExactlyTheCellsBytes) {
    patch::SheetEdits edits;
    edits.changes.emplace(ref("B2"), number("9", 3));
    EXPECT_EQ(patched("<row r=\"2\">\n <c r=\"A2\" t=\"s\"><v>0</v></c>\n <c r=\"B2\"><v>1</v></c>\n</row>", edits),
              "<sheetData><row r=\"2\">\n <c r=\"A2\" t=\"s\"><v>0</v></c>\n <c r=\"B2\" s=\"3\"><v>9</v></c>\n</row></sheetData>");
    edits.changes.clear();
    edits.changes.emplace(ref("B2"), Change{Change::Remove{}});
    // Removing a cell from a row that does not exist is no error and creates no row 9.
    edits.changes.emplace(ref("B9"), Change{Change::Remove{}});
    EXPECT_EQ(patched("<row r=\"2\"><c r=\"A2\"/><c r=\"B2\"><v>1</v></c></row>", edits),
              "<sheetData><row r=\"2\"><c r=\"A2\"/></row></sheetData>");
}

// A new row goes before the first row with a higher number, or at the end if there is none.
TEST(SheetPatch, NewRowsInRowOrder) {
    patch::SheetEdits edits;
    edits.changes.emplace(ref("A7"), number("7"));
    EXPECT_EQ(patched("<row r=\"5\"/><row r=\"9\"/>", edits),
              "<sheetData><row r=\"5\"/><row r=\"7\"><c r=\"A7\"><v>7</v></c></row><row r=\"9\"/></sheetData>");
    EXPECT_EQ(patched("<row r=\"5\"/>", edits),
              "<sheetData><row r=\"5\"/><row r=\"7\"><c r=\"A7\"><v>7</v></c></row></sheetData>");
    // A self-closed sheetData has to be opened to take the row, and each new element takes the
    // prefix of the worksheet.
    auto empty = patch::patch_sheet("<x:worksheet xmlns:x=\"m\"><x:sheetData/></x:worksheet>", edits);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "<x:worksheet xmlns:x=\"m\"><x:sheetData><x:row r=\"7\"><x:c r=\"A7\"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>");
    auto none = patch::patch_sheet("<worksheet/>", edits);
    ASSERT_FALSE(none);
    EXPECT_EQ(*none.error().as_text(), "worksheet has no sheetData");
}

// Key 1 is row 2, which gains the height attributes and keeps its cells. Key 3 is row 4, which is
// created with a height and no cells.
TEST(SheetPatch, HeightsAndWidths) {
    patch::SheetEdits edits;
    edits.row_heights[1] = 20.25F;
    edits.row_heights[3] = 15.0F;
    EXPECT_EQ(patched("<row r=\"2\"><c r=\"A2\"/></row>", edits),
              "<sheetData><row r=\"2\" ht=\"20.25\" customHeight=\"1\"><c r=\"A2\"/></row><row r=\"4\" ht=\"15\" customHeight=\"1\"/></sheetData>");

    // Setting column 2 splits the range 1 to 4 into 1, 2 and 3 to 4. All three keep style 2, and
    // only the middle one takes the new width and customWidth.
    patch::SheetEdits widths;
    widths.column_widths[1] = 12.5F;
    EXPECT_EQ(patched("", widths, "<cols><col min=\"1\" max=\"4\" width=\"9\" style=\"2\"/></cols>"),
              "<cols><col min=\"1\" max=\"1\" width=\"9\" style=\"2\"/><col min=\"2\" max=\"2\" width=\"12.5\" style=\"2\" "
              "customWidth=\"1\"/><col min=\"3\" max=\"4\" width=\"9\" style=\"2\"/></cols><sheetData></sheetData>");
    // Column 6 lies in no existing range, so it gets its own col between 1 and 8 to keep the
    // order. Without a cols element one is added ahead of sheetData.
    widths.column_widths.clear();
    widths.column_widths[5] = 8.43F;
    EXPECT_EQ(patched("", widths, "<cols><col min=\"1\" max=\"1\" width=\"9\"/><col min=\"8\" max=\"8\" width=\"9\"/></cols>"),
              "<cols><col min=\"1\" max=\"1\" width=\"9\"/><col min=\"6\" max=\"6\" width=\"8.43\" customWidth=\"1\"/>"
              "<col min=\"8\" max=\"8\" width=\"9\"/></cols><sheetData></sheetData>");
    EXPECT_EQ(patched("", widths), "<cols><col min=\"6\" max=\"6\" width=\"8.43\" customWidth=\"1\"/></cols><sheetData></sheetData>");
}

// A style change leaves the value alone. An absent style removes the s attribute, and styling the
// missing C1 creates an empty cell to carry it.
TEST(SheetPatch, StyleAndValueOnlyChanges) {
    patch::SheetEdits edits;
    edits.changes.emplace(ref("A1"), Change{Change::Style{4}});
    edits.changes.emplace(ref("B1"), Change{Change::Style{std::nullopt}});
    edits.changes.emplace(ref("C1"), Change{Change::Style{5}});
    EXPECT_EQ(patched("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>2</v></c><c r=\"B1\" s=\"1\"/></row>", edits),
              "<sheetData><row r=\"1\"><c r=\"A1\" s=\"4\"><v>2</v></c><c r=\"B1\"/><c r=\"C1\" s=\"5\"/></row></sheetData>");
    // A value change updates the cached result of a formula cell: the type and v of A1 are
    // rewritten while its f stays as it was, double space included. B1 has no formula, so its 1 is
    // not replaced by 9.
    patch::SheetEdits values;
    values.changes.emplace(ref("A1"), Change{Change::Value{"x", std::nullopt, "str"}});
    values.changes.emplace(ref("B1"), Change{Change::Value{"9", std::nullopt, std::nullopt}});
    EXPECT_EQ(patched("<row r=\"1\"><c r=\"A1\" t=\"n\"><f t=\"shared\" si=\"0\"  ref=\"A1:A2\">B1&amp;\"\"</f><v>1</v></c><c r=\"B1\"><v>1</v></c></row>",
                      values),
              "<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><f t=\"shared\" si=\"0\"  ref=\"A1:A2\">B1&amp;\"\"</f><v>x</v></c>"
              "<c r=\"B1\"><v>1</v></c></row></sheetData>");
}

// Leading space needs xml:space="preserve" to survive reading. In element text < and > are escaped
// while quotes are not, f is written before v, and an empty body gives a self-closed cell.
TEST(SheetPatch, RenderedBodies) {
    CellBody text;
    text.inline_text = " lead";
    text.type = "inlineStr";
    EXPECT_EQ(patch::render("", ref("A1"), text), "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> lead</t></is></c>");
    CellBody formula;
    formula.formula = "IF(A1<>\"\",1,0)";
    formula.value = "1";
    formula.style = 2;
    EXPECT_EQ(patch::render("x:", ref("B2"), formula), "<x:c r=\"B2\" s=\"2\"><x:f>IF(A1&lt;&gt;\"\",1,0)</x:f><x:v>1</x:v></x:c>");
    EXPECT_EQ(patch::render("", ref("C3"), CellBody{}), "<c r=\"C3\"/>");
    // Sizes carry at most two decimals and no trailing zeros. 0.125 is exact in binary, so 0.13
    // shows that a half is rounded up here and not to the even digit.
    const std::pair<float, std::string_view> sizes[] = {{15.0F, "15"}, {20.25F, "20.25"}, {8.43F, "8.43"}, {409.0F, "409"}, {0.125F, "0.13"}};
    for (const auto& [size, text_form] : sizes)
        EXPECT_EQ(patch::size_text(size), text_form);
}

} // namespace
} // namespace core::workbook
