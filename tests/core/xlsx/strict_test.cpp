// A workbook in Strict's vocabulary reads as its Transitional twin does.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "tests/core/xlsx/book_fixture.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/strict_package.hpp"

namespace core::workbook {
namespace {

using fixture::Book;
using fixture::main_ns;
using fixture::worksheet;

// The cached values agree with the formulas: B1 holds 0.125, so B1*2 is 0.25, and Data!B1+Rate is
// 0.125 + 0.125 = 0.25, since Rate names the same cell.
Book two_sheets() {
    Book b;
    b.sheets = {{"Data", worksheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>0.125</v></c>)"
                                   R"(<c r="C1"><f>B1*2</f><v>0.25</v></c></row>)")},
                {"Second", worksheet(R"(<row r="2"><c r="B2"><f>Data!B1+Rate</f><v>0.25</v></c></row>)")}};
    b.shared = "<sst xmlns=\"" + std::string(main_ns) + "\"><si><t>hello</t></si></sst>";
    // A cell with s="1" takes the second xf of cellXfs. Its numFmtId 10 is the built-in percent
    // format with two decimals, so B1 shows 0.125 as 12.50%.
    b.styles = "<styleSheet xmlns=\"" + std::string(main_ns) +
               "\"><fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
               "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
               "<xf numFmtId=\"10\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    b.workbook_extra = R"(<definedNames><definedName name="Rate">Data!$B$1</definedName></definedNames>)";
    return b;
}

// What the grid shows of every sheet, and the formulas behind it.
std::string seen(const Workbook& book) {
    std::string out;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        out += book.sheets[i].name + ":\n" + book.to_csv(i);
        // C1 holds the formula on the first sheet and B2 the one on the second. Both are asked of
        // each sheet, so the cells without a formula are compared as well.
        for (const auto& ref : {"C1", "B2"})
            out += std::string(ref) + "=" + book.input(i, *CellRef::parse(ref)) + "\n";
    }
    return out;
}

TEST(WorkbookStrict, ReadsAsItsTransitionalTwin) {
    auto entries = two_sheets().entries();
    auto plain = Workbook::from_bytes(*package::build(entries));
    // The entries are changed in place, so the Transitional package has to be built before this
    // loop runs.
    for (auto& [name, text] : entries)
        text = test_support::strict_names(text);
    auto twin = Workbook::from_bytes(*package::build(entries));
    ASSERT_TRUE(plain) << plain.error().text();
    ASSERT_TRUE(twin) << twin.error().text();
    const std::string expected = seen(*plain);
    // Two readings that both lost the content would still be equal. These texts prove that the
    // shared string, the percent format and both formulas were really read.
    for (std::string_view shown : {"hello", "12.50%", "=B1*2", "=Data!B1+Rate"})
        EXPECT_NE(expected.find(shown), std::string::npos) << shown << "\n" << expected;
    EXPECT_EQ(seen(*twin), expected);
}

// A sheet and a style table added to a Strict workbook speak Strict.
TEST(WorkbookStrict, WhatASaveAddsSpeaksStrict) {
    Book b = two_sheets();
    // Without a style table in the source, the formatting below makes the save write a new
    // xl/styles.xml, whose vocabulary is then checked.
    b.styles.reset();
    auto entries = b.entries();
    for (auto& [name, text] : entries)
        text = test_support::strict_names(text);
    auto book = Workbook::from_bytes(*package::build(entries));
    ASSERT_TRUE(book) << book.error().text();
    // The workbook has two sheets, so the new one gets index 2 and is stored as sheet3.xml.
    const std::size_t added = *book->add_sheet();
    ASSERT_TRUE(book->set_input(added, *CellRef::parse("A1"), "12.5%"));
    // Data!B1 is 0.125, so this formula gives the 0.5 expected in the CSV at the end.
    ASSERT_TRUE(book->set_input(added, *CellRef::parse("A2"), "=Data!B1*4"));
    ASSERT_TRUE(book->apply_format(added, *CellRange::parse("A2"), {style::FormatChange::Bold{true}}));
    auto saved = book->to_bytes();
    ASSERT_TRUE(saved) << saved.error().text();
    // The view borrows the bytes of saved, which must stay alive and unchanged while the entries
    // are looked through.
    const std::string_view zip(reinterpret_cast<const char*>(saved->data()), saved->size());
    std::set<std::string> parts;
    for (const auto& stored : test_support::stored_entries(zip)) {
        // These two describe the package as a whole rather than the workbook, so they are neither
        // searched nor counted among the parts.
        if (stored.name == "[Content_Types].xml" || stored.name == "_rels/.rels")
            continue;
        parts.insert(stored.name);
        // Both texts are prefixes, so one search catches namespaces and relationship types alike,
        // whatever follows.
        for (std::string_view transitional : {"http://schemas.openxmlformats.org/spreadsheetml", "http://schemas.openxmlformats.org/officeDocument"})
            EXPECT_EQ(stored.data.find(transitional), std::string::npos) << stored.name << "\n" << stored.data;
    }
    // The search above would also pass if the added parts had not been written at all, so their
    // presence is checked separately.
    EXPECT_TRUE(parts.contains("xl/worksheets/sheet3.xml")) << fmt::format("{}", fmt::join(parts, " "));
    EXPECT_TRUE(parts.contains("xl/styles.xml")) << fmt::format("{}", fmt::join(parts, " "));
    auto again = Workbook::from_bytes(*saved);
    ASSERT_TRUE(again) << again.error().text();
    ASSERT_EQ(again->sheets.size(), 3u);
    // Reading the saved bytes again shows that the Strict parts just written can be read back with
    // their formats and results.
    EXPECT_EQ(again->to_csv(added), "12.5%\n0.5\n");
}

} // namespace
} // namespace core::workbook
