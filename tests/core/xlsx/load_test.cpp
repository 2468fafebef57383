/*
 * Builds small workbook packages in memory, loads them and checks the resulting model, or the
 * error text where loading must fail. Most tests fill a fixture Book with sheet XML and call its
 * load. Those that need an odd package take its list of entries instead, change names or text
 * there, and pass the built bytes to Workbook::from_bytes. Cells are mostly read through one
 * helper that hides whether a cell exists, so tests for presence ask the cell map directly. The
 * XML counts rows and columns from 1, the model from 0.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/core/xlsx/book_fixture.hpp"

namespace core::workbook {
namespace {

using fixture::Book;
using fixture::worksheet;

// Gives a shared empty cell where the sheet has none, so an expectation on a missing cell fails by
// its value and not through a null pointer. An absent cell and an empty one look alike here; use
// cells.contains to tell them apart. The address must parse, as the result is dereferenced
// unchecked.
const Cell& at(const Workbook& book, std::size_t sheet, std::string_view a1) {
    static const Cell none;
    const Cell* cell = book.sheets.at(sheet).cell(*CellRef::parse(a1));
    return cell ? *cell : none;
}

TEST(Loading, BlankTemplate) {
    auto bytes = package::build(template_parts::blank_entries());
    ASSERT_TRUE(bytes);
    auto book = Workbook::from_bytes(*bytes);
    ASSERT_TRUE(book) << book.error().text();
    ASSERT_EQ(book->sheets.size(), 1u);
    EXPECT_EQ(book->sheets[0].name, "Sheet1");
    EXPECT_TRUE(book->sheets[0].cells.empty());
    EXPECT_EQ(book->sheets[0].default_row_height, 15.0F);
    EXPECT_EQ(book->sheets[0].default_column_width, 8.43F);
    EXPECT_EQ(book->styles.formats.size(), 1u);
    // The blank template brings neither shared strings nor a calculation chain, so both stay
    // unset, while its styles part is found and its path kept.
    EXPECT_FALSE(book->shared_strings_part);
    EXPECT_FALSE(book->calc_chain);
    EXPECT_EQ(book->styles_part, "xl/styles.xml");
    EXPECT_EQ(book->relationship_ids, (std::vector<std::string>{"rId1", "rId2"}));
    EXPECT_EQ(book->max_sheet_id, 1u);
}

TEST(Loading, ValuesByType) {
    Book b;
    // Five strings make 0 to 4 the valid indexes, so the 5 in A1 is the first one outside. The
    // blanks around the 2 in B1 are ignored.
    b.shared = "<sst><si><t>zero</t></si><si><t>one</t></si><si><t>two</t></si><si><t>3</t></si><si><t>4</t></si></sst>";
    b.sheets = {{"S", worksheet("<row r=\"1\">"
                                "<c r=\"A1\" t=\"s\"><v>5</v></c><c r=\"B1\" t=\"s\"><v> 2 </v></c>"
                                "<c r=\"C1\" t=\"b\"><v>true</v></c><c r=\"D1\" t=\"b\"><v>1</v></c>"
                                "<c r=\"E1\" t=\"e\"><v>#N/A</v></c><c r=\"F1\" t=\"str\"><v>_x0041_ b</v></c>"
                                "<c r=\"G1\"><v>1e3</v></c><c r=\"H1\"><v>12abc</v></c><c r=\"I1\"><v>  </v></c>"
                                "<c r=\"J1\" t=\"inlineStr\"><is><t>in</t></is></c><c r=\"K1\" s=\"0\"/></row>")}};
    auto book = b.load();
    ASSERT_TRUE(book) << book.error().text();
    EXPECT_EQ(at(*book, 0, "A1").value, CellValue::error("#REF!"));
    EXPECT_EQ(at(*book, 0, "B1").value, CellValue::text("two"));
    EXPECT_EQ(at(*book, 0, "C1").value, CellValue::boolean(false));
    EXPECT_EQ(at(*book, 0, "D1").value, CellValue::boolean(true));
    EXPECT_EQ(at(*book, 0, "E1").value, CellValue::error("#N/A"));
    // The sequence _x0041_ is the escape for the character with hexadecimal code 41, which is A.
    EXPECT_EQ(at(*book, 0, "F1").value, CellValue::text("A b"));
    EXPECT_EQ(at(*book, 0, "G1").value, CellValue::number(1000));
    // A value that is a number only at its start is kept whole as text, not cut to 12.
    EXPECT_EQ(at(*book, 0, "H1").value, CellValue::text("12abc"));
    // I1 holds nothing but blanks and names no style, so no cell is made. K1 has no value either,
    // but its s attribute is enough to keep it.
    EXPECT_FALSE(book->sheets[0].cells.contains(*CellRef::parse("I1")));
    EXPECT_EQ(at(*book, 0, "J1").value, CellValue::text("in"));
    EXPECT_TRUE(book->sheets[0].cells.contains(*CellRef::parse("K1")));
    EXPECT_EQ(book->shared_count, 5u);
    EXPECT_EQ(book->shared_strings_part, "xl/sharedStrings.xml");
}

// A shared-string index the part does not hold is a visible error, never a
// cell that silently is not there.
TEST(Loading, SharedStringIndexOutsideThePart) {
    Book b;
    b.shared = "<sst><si><t>only</t></si></sst>";
    std::string cells;
    // 4294967296 is 2 to the power 32: cut to 32 bits it would become 0 and wrongly find "only".
    // The last entry, 0, is the one valid index and lands in G1.
    const std::vector<std::string_view> indexes = {"1", "99999", "-1", "4294967296", "abc", "", "0"};
    // CellRef takes row and column from 0, so i = 3 gives D1.
    for (std::size_t i = 0; i < indexes.size(); ++i)
        cells += "<c r=\"" + CellRef{0, std::uint32_t(i)}.a1() + "\" t=\"s\"><v>" + std::string(indexes[i]) + "</v></c>";
    // H1 is of the shared string type but has no v element at all. That is an empty styled cell
    // and not a bad index, so no error value is expected.
    b.sheets = {{"S", worksheet("<row r=\"1\">" + cells + "<c r=\"H1\" t=\"s\" s=\"0\"/></row>")}};
    auto book = b.load();
    ASSERT_TRUE(book) << book.error().text();
    // Stops one short of the end to leave out the valid index, which is checked on its own below.
    for (std::size_t i = 0; i + 1 < indexes.size(); ++i)
        EXPECT_EQ(at(*book, 0, CellRef{0, std::uint32_t(i)}.a1()).value, CellValue::error("#REF!")) << indexes[i];
    EXPECT_EQ(at(*book, 0, "G1").value, CellValue::text("only"));
    EXPECT_TRUE(book->sheets[0].cells.contains(*CellRef::parse("H1")));
    EXPECT_TRUE(at(*book, 0, "H1").value.is_empty());
}

// Part names compare without regard to letter case, as the package
// conventions say: a relationship may spell its target otherwise.
TEST(Loading, PartNamesMatchInAnyLetterCase) {
    Book b;
    b.shared = "<sst><si><t>zero</t></si></sst>";
    b.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}};
    auto entries = b.entries();
    // Only the entry names change. The texts that refer to them keep the old spelling, so loading
    // works only if the lookup ignores case.
    for (auto& [name, text] : entries) {
        if (name == "xl/sharedStrings.xml")
            name = "xl/SharedStrings.xml";
        if (name == "xl/worksheets/sheet1.xml")
            name = "xl/Worksheets/Sheet1.XML";
    }
    auto book = Workbook::from_bytes(*package::build(entries));
    ASSERT_TRUE(book) << book.error().text();
    EXPECT_EQ(at(*book, 0, "A1").value, CellValue::text("zero"));
    // The model keeps the name as the package spells it, not as the relationship does.
    EXPECT_EQ(book->shared_strings_part, "xl/SharedStrings.xml");

    // A new text and a new sheet make the save deal with both renamed parts: a lookup by exact
    // case there would add a second part under the old spelling.
    ASSERT_TRUE(book->set_input(0, *CellRef::parse("B1"), "new"));
    ASSERT_EQ(book->add_sheet(), 1u);
    auto bytes = book->to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    auto names = package::Package::open(*bytes)->names();
    ASSERT_TRUE(names);
    // The renamed parts keep their names, and the added sheet comes last as sheet2.xml, because
    // sheet1.xml would differ from the existing part only in letter case.
    const std::vector<std::string> expected = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                               "xl/Worksheets/Sheet1.XML", "xl/SharedStrings.xml", "xl/worksheets/sheet2.xml"};
    EXPECT_EQ(*names, expected);
    auto again = Workbook::from_bytes(*bytes);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(at(*again, 0, "A1").value, CellValue::text("zero"));
    EXPECT_EQ(at(*again, 0, "B1").value, CellValue::text("new"));
}

TEST(Loading, FormulasSharedArrayAndEvaluation) {
    Book b;
    // B2 is the master of group 0 with A1*2; B3 lies one row lower, so its formula becomes A2*2.
    // In group 1 the member C3 comes before its master D3, whose text is an unclosed string. Group
    // 2 also has its member first, in A4, with the master in A5.
    b.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\"><v>4</v></c></row>"
                                "<row r=\"2\"><c r=\"A2\"><v>5</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\" ref=\"B2:B3\">A1*2</f><v>8</v></c></row>"
                                "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>10</v></c>"
                                "<c r=\"C3\"><f t=\"shared\" si=\"1\"/></c><c r=\"D3\"><f t=\"shared\" si=\"1\" ref=\"D3\">\"open</f></c>"
                                "<c r=\"E3\"><f>SUM(A1:A2)</f><v></v></c>"
                                "<c r=\"F3\"><f t=\"array\" ref=\"F3:F4\">A1:A2</f><v>4</v></c>"
                                "<c r=\"G3\"><f>_xlfn.CONCAT(\"a\",\"b\")</f><v>ab</v></c></row>"
                                "<row r=\"4\"><c r=\"A4\"><f t=\"shared\" si=\"2\"/></c></row>"
                                "<row r=\"5\"><c r=\"A5\"><f t=\"shared\" si=\"2\">A1-1</f></c></row>")}};
    auto book = b.load();
    ASSERT_TRUE(book) << book.error().text();
    const Sheet& s = book->sheets[0];
    EXPECT_EQ(at(*book, 0, "B3").formula, "A2*2");
    EXPECT_EQ(s.shared_member.at(*CellRef::parse("B2")), 0u);
    EXPECT_EQ(s.shared_member.at(*CellRef::parse("B3")), 0u);
    // An unreadable master sends the whole group to the array cells.
    EXPECT_TRUE(s.array_cells.contains(*CellRef::parse("C3")));
    EXPECT_TRUE(s.array_cells.contains(*CellRef::parse("D3")));
    EXPECT_FALSE(at(*book, 0, "D3").formula);
    // The v element of E3 is empty, so the value has to be worked out on loading: 4 + 5 = 9. The
    // cell is then listed in computed, which sets it apart from values the file supplied.
    EXPECT_EQ(at(*book, 0, "E3").value, CellValue::number(9));
    EXPECT_TRUE(s.computed.contains(*CellRef::parse("E3")));
    EXPECT_TRUE(s.array_cells.contains(*CellRef::parse("F3")));
    EXPECT_NE(std::find(s.array_ranges.begin(), s.array_ranges.end(), *CellRange::parse("F3:F4")), s.array_ranges.end());
    // The model's formula drops the _xlfn. prefix, while formula_text keeps the spelling of the
    // file.
    EXPECT_EQ(at(*book, 0, "G3").formula, "CONCAT(\"a\",\"b\")");
    EXPECT_EQ(s.formula_text.at(*CellRef::parse("G3")), "_xlfn.CONCAT(\"a\",\"b\")");
    // A member before its master, and a reference shifted off the sheet.
    EXPECT_EQ(at(*book, 0, "A4").formula, "#REF!-1");
    EXPECT_EQ(at(*book, 0, "A5").formula, "A1-1");
}

TEST(Loading, SizesDefaultsAndOtherSheets) {
    Book b;
    b.sheets = {{"One", worksheet("<row r=\"2\" ht=\"21\"/>", "", "<sheetFormatPr baseColWidth=\"8\"/><cols><col min=\"2\" max=\"3\" width=\"12\"/></cols>")},
                {"Two", worksheet("")}};
    auto entries = b.entries();
    // A chartsheet between the two worksheets.
    for (auto& [name, text] : entries) {
        if (name == "xl/workbook.xml") {
            // The new entry goes in front of "Two" and takes the middle position. Its id rIdX
            // belongs to no relationship, and its sheetId 7 is the highest in the book.
            auto at = text.find("<sheet name=\"Two\"");
            text.insert(at, "<sheet name=\"Chart\" sheetId=\"7\" r:id=\"rIdX\"/>");
        }
    }
    auto book = Workbook::from_bytes(*package::build(entries));
    ASSERT_TRUE(book) << book.error().text();
    ASSERT_EQ(book->sheets.size(), 2u);
    EXPECT_EQ(book->other_sheets, (std::vector<OtherSheet>{{"Chart", SheetKind::Other, 1, false}}));
    // The origin counts all entries of the workbook, the chart included: "Two" is entry 2 there
    // although it is sheets[1] here.
    EXPECT_EQ(std::get<ExistingSheet>(book->sheets[1].origin.value).index, 2u);
    // The id of the chart counts as well, although it is not among the loaded sheets.
    EXPECT_EQ(book->max_sheet_id, 7u);
    // baseColWidth counts characters without the padding of the column, so the default width comes
    // out above 8.
    EXPECT_FLOAT_EQ(book->sheets[0].default_column_width, 8.71F);
    // Row 2 of the XML is row 1 of the model, and columns 2 to 3 become 1 to 2 in the same way.
    EXPECT_EQ(book->sheets[0].row_heights.at(1), 21.0F);
    EXPECT_EQ(book->sheets[0].column_widths, (std::vector<ColumnWidth>{{1, 2, 12.0F}}));
    EXPECT_FALSE(book->styles_part);
}

// Cells numbered on past the sheet's last column or row refuse the load;
// nothing is moved onto another cell or dropped.
TEST(Loading, CellsPastTheSheetsEdge) {
    struct Case {
        std::string_view name;
        std::string data;
        bool loads;
    };
    // Cells and rows without r take the number after the one before. After XFC3 the first bare
    // cell is XFD3, which still fits, and the second is past the edge. A row following 1048576
    // would be 1048577. A row past the last is refused only when it has a cell; its height alone
    // does not stop the load.
    const std::vector<Case> cases = {
        {"a cell without r after XFD", "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>", false},
        {"an empty cell without r after XFD", "<row r=\"3\"><c r=\"XFC3\"/><c/><c/></row>", false},
        {"a cell without r in a row past the last", "<row r=\"1048577\"><c><v>1</v></c></row>", false},
        {"a row after the last, numbered on", "<row r=\"1048576\"/><row><c><v>1</v></c></row>", false},
        {"the last cell", "<row r=\"1048576\"><c r=\"XFC1048576\"/><c><v>1</v></c></row>", true},
        {"an empty row past the last", "<row r=\"1\"><c><v>1</v></c></row><row r=\"1048577\" ht=\"30\"/>", true},
    };
    for (const auto& c : cases) {
        Book b;
        b.sheets = {{"Edge", worksheet(c.data)}};
        auto book = b.load();
        if (!c.loads) {
            ASSERT_FALSE(book) << c.name;
            EXPECT_EQ(*book.error().as_text(), "worksheet \"Edge\" has a cell past column XFD or row 1048576") << c.name;
            continue;
        }
        ASSERT_TRUE(book) << c.name << ": " << book.error().text();
        // Nothing kept may lie outside the sheet. For the empty row past the last this means that
        // its height of 30 is left out.
        for (const auto& [at, cell] : book->sheets[0].cells)
            EXPECT_TRUE(at.row <= last_row && at.column <= last_column) << c.name;
        for (const auto& [row, height] : book->sheets[0].row_heights)
            EXPECT_LE(row, last_row) << c.name;
        // Only the case that fills XFD1048576 has content in the very last cell, which a shift
        // would push off the sheet. The other case must report no blocker, so the row past the
        // edge leaves nothing behind that counts as content.
        const bool full = book->sheets[0].cells.contains(CellRef{last_row, last_column});
        EXPECT_EQ(book->shift_blocker(0, structure::Shift{0, 1, true, false}),
                  full ? std::optional(structure::ShiftBlocker::Overflow) : std::nullopt)
            << c.name;
    }
}

TEST(Loading, PrefixedAndStrictParts) {
    std::string strict = "http://purl.oclc.org/ooxml/spreadsheetml/main";
    Book b;
    // Every element carries the prefix x, so names must be matched by their local part. B1 has a
    // formula but no value, so 21 proves that A1 was read and the formula evaluated.
    b.sheets = {{"P", "<x:worksheet xmlns:x=\"" + strict + "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>7</x:v></x:c>"
                      "<x:c r=\"B1\"><x:f>A1*3</x:f></x:c></x:row></x:sheetData></x:worksheet>"}};
    auto entries = b.entries();
    for (auto& [name, text] : entries) {
        std::string from = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        // Replaces every occurrence in the entry. The loop ends because the new text does not
        // contain the one searched for.
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), "http://purl.oclc.org/ooxml/officeDocument/relationships");
    }
    auto book = Workbook::from_bytes(*package::build(entries));
    ASSERT_TRUE(book) << book.error().text();
    EXPECT_EQ(at(*book, 0, "B1").value, CellValue::number(21));
}

TEST(Loading, FailuresNameTheMissingPart) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> entries;
        std::string_view message;
    };
    Book b;
    b.sheets = {{"S", worksheet("")}};
    // Both helpers start from a fresh list of entries, so the cases do not affect one another:
    // this one leaves an entry out, the next swaps its text.
    auto without = [&](std::string_view name) {
        auto entries = b.entries();
        std::erase_if(entries, [&](const auto& e) { return e.first == name; });
        return entries;
    };
    auto with = [&](std::string_view name, std::string text) {
        auto entries = b.entries();
        for (auto& e : entries)
            if (e.first == name)
                e.second = std::move(text);
        return entries;
    };
    // The second case has the relationships part but no relationship in it, so the message names
    // the type that was looked for and not a path.
    const Case cases[] = {
        {without("_rels/.rels"), "workbook part _rels/.rels is missing"},
        {with("_rels/.rels", "<Relationships/>"), "workbook part /officeDocument is missing"},
        {without("xl/workbook.xml"), "workbook part xl/workbook.xml is missing"},
        {without("xl/worksheets/sheet1.xml"), "workbook part xl/worksheets/sheet1.xml is missing"},
        {with("xl/worksheets/sheet1.xml", "<worksheet><sheetData></worksheet>"), "malformed workbook xml: "},
    };
    for (const auto& c : cases) {
        auto book = Workbook::from_bytes(*package::build(c.entries));
        ASSERT_FALSE(book) << c.message;
        // Tests that the error begins with the message; the malformed case goes on with details
        // from the parser.
        EXPECT_EQ(book.error().as_text()->rfind(c.message, 0), 0u) << *book.error().as_text();
    }
    // Without the workbook's relationships the load still succeeds. The sheet's part cannot be
    // found, so the entry is listed among the other sheets instead of being lost.
    auto no_rels = Workbook::from_bytes(*package::build(without("xl/_rels/workbook.xml.rels")));
    ASSERT_TRUE(no_rels);
    EXPECT_TRUE(no_rels->sheets.empty());
    EXPECT_EQ(no_rels->other_sheets, (std::vector<OtherSheet>{{"S", SheetKind::Other, 0, false}}));
    // The entry's Id stays taken, so an added sheet cannot take it over.
    EXPECT_EQ(no_rels->relationship_ids, (std::vector<std::string>{"rId1"}));
}

} // namespace
} // namespace core::workbook

namespace core::workbook {
namespace {

// The f element of a data table has no text, only its range and input cells. B1 therefore has no
// formula and keeps the 5 from the file, while the whole of B1:C2 is recorded, though only B1 is
// written in the sheet.
TEST(Loading, DataTablesAndArraysAreNotEvaluated) {
    fixture::Book b;
    b.sheets = {{"S", fixture::worksheet("<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"dataTable\" ref=\"B1:C2\" dt2D=\"1\" r1=\"A1\" r2=\"A2\"/><v>5</v></c></row>")}};
    auto book = b.load();
    ASSERT_TRUE(book) << book.error().text();
    const Sheet& s = book->sheets[0];
    EXPECT_TRUE(s.array_cells.contains(*CellRef::parse("B1")));
    EXPECT_EQ(s.array_ranges, (std::vector<CellRange>{*CellRange::parse("B1:C2")}));
    EXPECT_EQ(s.cell(*CellRef::parse("B1"))->value, CellValue::number(5));
    EXPECT_FALSE(s.cell(*CellRef::parse("B1"))->formula);
}

TEST(Loading, AnEntryThatInflatesPastItsCapFails) {
    // 80 MiB of zeros deflate to about 80 KiB: a thousandfold expansion.
    fixture::Book b;
    b.sheets = {{"S", fixture::worksheet("")}};
    auto entries = b.entries();
    entries.emplace_back("xl/bomb.bin", std::string(std::size_t{80} << 20, '\0'));
    // The relationship makes the big entry the book's shared strings. Its target is relative to
    // the folder of the workbook part, so bomb.bin means xl/bomb.bin. It goes in before the
    // closing tag to keep the XML well formed.
    for (auto& [name, text] : entries)
        if (name == "xl/_rels/workbook.xml.rels")
            text.insert(text.find("</Relationships>"),
                        "<Relationship Id=\"rIdB\" Type=\"x/sharedStrings\" Target=\"bomb.bin\"/>");
    auto book = Workbook::from_bytes(*package::build(entries));
    ASSERT_FALSE(book);
    EXPECT_EQ(*book.error().as_text(), "workbook package: entry too large");
}

} // namespace
} // namespace core::workbook
