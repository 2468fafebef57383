/*
 * Saves workbooks held in memory and checks what ends up in the stored parts. A fixture Book gives
 * the bytes, Workbook loads them, the test edits the model, and to_bytes yields a new archive
 * whose parts are compared as text and, in several tests, loaded again. Edits go in two ways:
 * set_input also recalculates, while set and direct assignments to the sheets change the model
 * alone.
 */
#include <gtest/gtest.h>

#include "core/package/zip_archive.hpp"
#include "tests/core/xlsx/book_fixture.hpp"

namespace core::workbook {
namespace {

using fixture::Book;
using fixture::text_of;
using fixture::worksheet;
namespace zip = core::document::package;

// An absent part yields the text (absent), so a test can expect a part to be gone with a plain
// comparison.
std::string part_of(const std::vector<std::byte>& bytes, std::string_view name) {
    auto archive = zip::ZipArchive::open(text_of(bytes));
    auto index = archive->find(name);
    return index ? *archive->read(*index) : std::string("(absent)");
}

std::vector<std::string> names_of(const std::vector<std::byte>& bytes) {
    auto archive = zip::ZipArchive::open(text_of(bytes));
    std::vector<std::string> out;
    for (const auto& e : archive->entries())
        out.push_back(e.name);
    return out;
}

// Goes around set_input: the value is stored as given, and formulas that read the cell need a
// separate call to recalculate. A cell that is not there yet is created. The entry in edits marks
// the cell as changed for the save.
void set(Workbook& book, std::size_t sheet, std::string_view a1, CellValue value) {
    CellRef at = *CellRef::parse(a1);
    book.sheets[sheet].cells[at].value = std::move(value);
    book.sheets[sheet].edits[at] = Edit::Content;
}

TEST(Saving, NoChangeKeepsEveryEntry) {
    Book b;
    b.shared = "<sst count=\"1\" uniqueCount=\"1\"><si><t>a</t></si></sst>";
    // The calculation chain is present to show that a save without edits keeps it; the next test,
    // with an edit, drops it.
    b.calc_chain = true;
    b.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1+1</f><v>2</v></c></row>")}};
    auto original = b.bytes();
    auto book = Workbook::from_bytes(original);
    ASSERT_TRUE(book);
    auto saved = book->to_bytes();
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(text_of(*saved), text_of(original));
    auto blank = Workbook::from_bytes(*package::build(template_parts::blank_entries()));
    auto blank_saved = blank->to_bytes();
    for (const auto& [name, text] : template_parts::blank_entries())
        EXPECT_EQ(part_of(*blank_saved, name), text) << name;
}

TEST(Saving, EditedNumberReplacesOnlyItsCellAndDropsTheChain) {
    Book b;
    b.calc_chain = true;
    std::string sheet = worksheet("<row r=\"1\" spans=\"1:2\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1+1</f><v>2</v></c></row>", "",
                                  "<dimension ref=\"A1:B1\"/>");
    b.sheets = {{"S", sheet}};
    auto book = b.load();
    ASSERT_TRUE(book);
    set(*book, 0, "A1", CellValue::number(41));
    // set does not recalculate, so B1 is computed here from its changed input: 41 + 1 = 42.
    book->recalculate({{0, *CellRef::parse("A1")}});
    auto saved = book->to_bytes();
    ASSERT_TRUE(saved) << saved.error().text();
    std::string expected = sheet;
    // The lengths 22 and 8 are those of the searched texts. All else in the part, spans and
    // dimension included, has to stay as it was.
    expected.replace(expected.find("<c r=\"A1\"><v>1</v></c>"), 22, "<c r=\"A1\"><v>41</v></c>");
    expected.replace(expected.find("<v>2</v>"), 8, "<v>42</v>");
    EXPECT_EQ(part_of(*saved, "xl/worksheets/sheet1.xml"), expected);
    // The chain goes together with its relationship and its content type; a leftover of either
    // would name a part that is no longer there.
    EXPECT_EQ(part_of(*saved, "xl/calcChain.xml"), "(absent)");
    EXPECT_EQ(part_of(*saved, "xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
    EXPECT_EQ(part_of(*saved, "[Content_Types].xml").find("calcChain"), std::string::npos);
    EXPECT_NE(part_of(*saved, "xl/workbook.xml").find("<calcPr calcId=\"1\" fullCalcOnLoad=\"1\"/>"), std::string::npos);
    auto again = Workbook::from_bytes(*saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sheets[0].cells, book->sheets[0].cells);
}

// A value the engine cannot compute keeps the file's old one in the model,
// but a save writes its formula, and those computed from it, without a
// value, and asks the reader to compute the workbook anew.
TEST(Saving, AnEditReachingAFormulaTheEngineCannotComputeAsksForRecalculation) {
    Book b;
    b.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\"><v>100</v></c><c r=\"B1\"><f>LOG10(A1)</f><v>2</v></c>"
                                "<c r=\"C1\"><f>B1*2</f><v>4</v></c></row>")}};
    struct Case {
        std::string_view cell;
        bool recalculation;
    };
    // B1 reads A1 and C1 reads B1, so the edit of A1 costs both their stored values. No formula
    // reads D5, so that edit keeps the old values and asks for no recalculation.
    for (const auto& [cell, recalculation] : {Case{"A1", true}, Case{"D5", false}}) {
        auto book = b.load();
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->set_input(0, *CellRef::parse(cell), "1000"));
        EXPECT_EQ(book->sheets[0].stale_cells.contains(*CellRef::parse("B1")), recalculation) << cell;
        auto saved = book->to_bytes();
        ASSERT_TRUE(saved) << saved.error().text();
        EXPECT_EQ(part_of(*saved, "xl/workbook.xml").find("<calcPr calcId=\"1\" fullCalcOnLoad=\"1\"/>") != std::string::npos,
                  recalculation)
            << cell;
        const std::string part = part_of(*saved, "xl/worksheets/sheet1.xml");
        for (std::string_view old_value : {"<f>LOG10(A1)</f><v>2</v>", "<f>B1*2</f><v>4</v>"})
            EXPECT_EQ(part.find(old_value) == std::string::npos, recalculation) << cell << " " << part;
        if (recalculation) {
            auto again = Workbook::from_bytes(*saved);
            ASSERT_TRUE(again);
            // A formula stored without a value may load as empty or as stale; either is accepted,
            // as long as the old 2 does not pass for current.
            EXPECT_TRUE(again->sheets[0].cell(*CellRef::parse("B1"))->value.is_empty() ||
                        again->sheets[0].stale_cells.contains(*CellRef::parse("B1")));
        }
    }
}

TEST(Saving, TextGoesToSharedStringsOrInline) {
    Book with;
    // Entry 0 is plain and entry 1 is rich text. B1 and C1 share the new entry 2 and D1 reuses
    // entry 0, but the plain text in E1 does not reuse the rich entry of the same wording and
    // becomes entry 3; A3 becomes entry 4.
    with.shared = "<sst count=\"2\" uniqueCount=\"2\"><si><t>old</t></si><si><r><t>rich</t></r></si></sst>";
    with.sheets = {{"S", worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}};
    auto book = with.load();
    ASSERT_TRUE(book);
    set(*book, 0, "B1", CellValue::text("new"));
    set(*book, 0, "C1", CellValue::text("new"));
    set(*book, 0, "D1", CellValue::text("old"));
    set(*book, 0, "E1", CellValue::text("rich"));
    set(*book, 0, "A3", CellValue::text(" pad"));
    auto saved = book->to_bytes();
    ASSERT_TRUE(saved) << saved.error().text();
    std::string part = part_of(*saved, "xl/worksheets/sheet1.xml");
    EXPECT_NE(part.find("<c r=\"B1\" t=\"s\"><v>2</v></c><c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>0</v></c>"
                        "<c r=\"E1\" t=\"s\"><v>3</v></c></row><row r=\"3\"><c r=\"A3\" t=\"s\"><v>4</v></c></row>"),
              std::string::npos)
        << part;
    std::string sst = part_of(*saved, "xl/sharedStrings.xml");
    // uniqueCount is 2 + 3 new entries = 5. count goes on from the file's own 2 by the five cells
    // set, 2 + 5 = 7, and is not recounted from the cells, of which six hold text.
    EXPECT_NE(sst.find("<sst count=\"7\" uniqueCount=\"5\">"), std::string::npos) << sst;
    EXPECT_NE(sst.find("<si><t xml:space=\"preserve\"> pad</t></si></sst>"), std::string::npos) << sst;

    Book without;
    without.sheets = {{"S", worksheet("")}};
    auto plain = without.load();
    set(*plain, 0, "A1", CellValue::text(" x"));
    auto plain_saved = plain->to_bytes();
    ASSERT_TRUE(plain_saved);
    EXPECT_NE(part_of(*plain_saved, "xl/worksheets/sheet1.xml")
                  .find("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> x</t></is></c></row>"),
              std::string::npos);
    // Without a shared string table the text goes inline, and no part is added for it.
    EXPECT_EQ(names_of(*plain_saved), names_of(without.bytes()));
}

TEST(Saving, AddedAndRenamedSheets) {
    Book b;
    b.sheets = {{"Data", worksheet("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>")},
                {"Calc", worksheet("<row r=\"1\"><c r=\"A1\"><f>Data!A1*2</f><v>10</v></c></row>")}};
    b.workbook_extra = "<definedNames><definedName name=\"d\">Data!$A$1</definedName></definedNames>";
    auto book = b.load();
    ASSERT_TRUE(book);
    // Assigned directly and not through rename_sheet, so the save itself has to carry the name
    // into the formula and the defined name that use Data. There the name needs quotes, and its
    // ampersand is escaped in the XML.
    book->sheets[0].name = "In & Out";
    // The sheet id, part path and relationship id are given by hand and have to differ from those
    // of the two existing sheets.
    Sheet added = Sheet::empty("New", Origin{AddedSheet{9, "xl/worksheets/sheet3.xml", "rId9"}});
    added.cells[{0, 0}].value = CellValue::number(1);
    added.edits[{0, 0}] = Edit::Content;
    book->sheets.push_back(std::move(added));
    auto saved = book->to_bytes();
    ASSERT_TRUE(saved) << saved.error().text();
    std::string workbook = part_of(*saved, "xl/workbook.xml");
    EXPECT_NE(workbook.find("<sheet name=\"In &amp; Out\" sheetId=\"1\" r:id=\"rId1\"/>"), std::string::npos) << workbook;
    EXPECT_NE(workbook.find("<sheet name=\"New\" sheetId=\"9\" r:id=\"rId9\"/></sheets>"), std::string::npos) << workbook;
    EXPECT_NE(workbook.find("'In &amp; Out'!$A$1"), std::string::npos) << workbook;
    EXPECT_NE(part_of(*saved, "xl/worksheets/sheet2.xml").find("<f>'In &amp; Out'!A1*2</f>"), std::string::npos);
    EXPECT_NE(part_of(*saved, "xl/_rels/workbook.xml.rels").find("Id=\"rId9\""), std::string::npos);
    EXPECT_NE(part_of(*saved, "[Content_Types].xml").find("/xl/worksheets/sheet3.xml"), std::string::npos);
    EXPECT_EQ(names_of(*saved).back(), "xl/worksheets/sheet3.xml");
    auto again = Workbook::from_bytes(*saved);
    ASSERT_TRUE(again) << again.error().text();
    ASSERT_EQ(again->sheets.size(), 3u);
    EXPECT_EQ(again->sheets[0].name, "In & Out");
    EXPECT_EQ(again->sheets[2].cells.at({0, 0}).value, CellValue::number(1));
    EXPECT_EQ(again->sheets[1].cells.at({0, 0}).formula, "'In & Out'!A1*2");
}

TEST(Saving, AnAddedSheetNeverTakesTheIdOfADanglingSheetEntry) {
    Book b;
    b.sheets = {{"Data", worksheet("")}, {"Gone", worksheet("")}};
    auto entries = b.entries();
    // Removes the relationship of Gone from the start of its tag to the end, where + 2 covers the
    // two closing characters. The workbook part still lists the sheet under rId2.
    for (auto& [name, text] : entries)
        if (name == "xl/_rels/workbook.xml.rels")
            text.erase(text.find("<Relationship Id=\"rId2\""), text.find("/>", text.find("Id=\"rId2\"")) + 2 - text.find("<Relationship Id=\"rId2\""));
    auto book = Workbook::from_bytes(*package::build(entries));
    ASSERT_TRUE(book);
    ASSERT_EQ(book->sheets.size(), 1u);
    auto added = book->add_sheet();
    ASSERT_TRUE(added);
    // If the new sheet took rId2, the entry for Gone would point at it.
    EXPECT_NE(std::get<AddedSheet>(book->sheets[*added].origin.value).relationship_id, "rId2");
    auto saved = book->to_bytes();
    ASSERT_TRUE(saved);
    auto again = Workbook::from_bytes(*saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sheets.size(), 2u);
    // Gone has no part to load, so it is kept apart in other_sheets, and its entry survives the
    // save.
    ASSERT_EQ(again->other_sheets.size(), 1u);
    EXPECT_EQ(again->other_sheets[0].name, "Gone");
}

} // namespace
} // namespace core::workbook
