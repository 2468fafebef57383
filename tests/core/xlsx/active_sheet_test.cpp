// The sheet a workbook was left on (the first workbookView's activeTab) is
// the one it opens on, and a save writes the one it was left on now, with
// that sheet's tab alone selected.
#include <gtest/gtest.h>

#include "tests/core/xlsx/book_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::workbook {
namespace {

// Builds a two-sheet workbook in memory, loads it, moves the active sheet and saves, then looks at
// the part texts the book holds. The sheet text and the workbook's views are spliced together into
// package bytes, which every test loads afresh, so no test sees another's edits. The checks search
// for exact markup fragments, so the order of attributes matters to them.
std::string sheet_with_view(std::string_view view) {
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"" + std::string(fixture::main_ns) + "\"><sheetViews>" +
           std::string(view) + "</sheetViews><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
}

// Two sheets left on the second, as a spreadsheet program writes them:
// activeTab on the workbook's view, tabSelected on the sheet's.
std::vector<std::byte> left_on_second(std::string_view views = "<bookViews><workbookView activeTab=\"1\"/></bookViews>") {
    // The first sheet has a view without tabSelected, so a save that moves the selection has to
    // add the attribute there and drop it from the second.
    fixture::Book book;
    book.sheets = {{"First", sheet_with_view("<sheetView workbookViewId=\"0\"/>")},
                   {"Second", sheet_with_view("<sheetView tabSelected=\"1\" workbookViewId=\"0\"/>")}};
    // The part texts are edited before the package is built. With empty views the insertion
    // changes nothing, which gives the workbook without bookViews.
    auto entries = book.entries();
    // The views stand before the sheets list.
    for (auto& [name, text] : entries)
        if (name == "xl/workbook.xml")
            text.insert(text.find("<sheets>"), views);
    return *package::build(entries);
}

Result<Workbook> load(std::string_view views = "<bookViews><workbookView activeTab=\"1\"/></bookViews>") {
    return Workbook::from_bytes(left_on_second(views));
}

// Reads from the package the book holds in memory, not from the saved file. The part must exist:
// neither the lookup nor the read is checked.
std::string part(const Workbook& book, std::string_view name) { return book.package.read_text(std::string(name))->value(); }

// activeTab counts from zero, so 1 is the second sheet. With two sheets, 7 names none and the book
// opens on sheet 0, as it does when the attribute or the whole view is missing.
TEST(ActiveSheet, OpensOnTheSheetTheFileWasLeftOn) {
    const struct {
        const char* label;
        std::string views;
        std::size_t active;
    } cases[] = {
        {"left on the second", "<bookViews><workbookView activeTab=\"1\"/></bookViews>", 1},
        {"no activeTab", "<bookViews><workbookView/></bookViews>", 0},
        {"no bookViews", "", 0},
        {"an activeTab past the sheets", "<bookViews><workbookView activeTab=\"7\"/></bookViews>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto book = load(c.views);
        ASSERT_TRUE(book) << book.error().text();
        EXPECT_EQ(book->active_sheet, c.active);
    }
}

// Covers three starting points: an activeTab to replace, a view that lacks one and keeps its other
// attributes, and no views at all, where bookViews must appear right before the sheets list.
TEST(ActiveSheet, ASaveWritesTheSheetLeftOnAndSelectsItsTabAlone) {
    test_support::TempDir dir;
    const struct {
        const char* label;
        std::string views;
        std::size_t active;
        std::string_view workbook_view;
    } cases[] = {
        {"back to the first", "<bookViews><workbookView activeTab=\"1\"/></bookViews>", 0, "<workbookView activeTab=\"0\"/>"},
        {"a view without activeTab", "<bookViews><workbookView xWindow=\"0\"/></bookViews>", 1,
         "<workbookView xWindow=\"0\" activeTab=\"1\"/>"},
        {"no bookViews", "", 1, "<bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto book = load(c.views);
        ASSERT_TRUE(book);
        book->active_sheet = c.active;
        ASSERT_TRUE(book->save(dir / "book.xlsx"));
        EXPECT_EQ(book->active_sheet, c.active);
        EXPECT_NE(part(*book, "xl/workbook.xml").find(c.workbook_view), std::string::npos) << part(*book, "xl/workbook.xml");
        const std::string first = part(*book, "xl/worksheets/sheet1.xml");
        const std::string second = part(*book, "xl/worksheets/sheet2.xml");
        // Comparing two truths checks both directions at once: with active 0 the first sheet must
        // have the selected tab and the second must not, and with active 1 the reverse.
        EXPECT_EQ(first.find("tabSelected=\"1\"") != std::string::npos, c.active == 0) << first;
        EXPECT_EQ(second.find("tabSelected=\"1\"") != std::string::npos, c.active == 1) << second;
    }
}

// Two sheets are loaded, so the added one has index 2. The second sheet was selected in the file
// and must lose the attribute altogether, not merely have it set to 0.
TEST(ActiveSheet, AnAddedSheetLeftOnIsWrittenAfterTheLoadedOnes) {
    test_support::TempDir dir;
    auto book = load();
    ASSERT_TRUE(book);
    auto added = book->add_sheet();
    ASSERT_TRUE(added);
    book->active_sheet = *added;
    ASSERT_TRUE(book->save(dir / "book.xlsx"));
    EXPECT_EQ(book->active_sheet, 2U);
    EXPECT_NE(part(*book, "xl/workbook.xml").find("<workbookView activeTab=\"2\"/>"), std::string::npos);
    EXPECT_EQ(part(*book, "xl/worksheets/sheet2.xml").find("tabSelected"), std::string::npos);
    // The part name is taken from the sheet itself, so the test does not depend on how added parts
    // are numbered.
    EXPECT_NE(part(*book, book->sheets[2].path()).find("<sheetView workbookViewId=\"0\" tabSelected=\"1\"/>"), std::string::npos);
}

TEST(ActiveSheet, ASaveLeavesTheViewsOfABookLeftWhereItWas) {
    test_support::TempDir dir;
    auto book = load();
    ASSERT_TRUE(book);
    // An edit on the first sheet gives the save something to write, while the active sheet stays
    // at 1. The workbook part and the second sheet must then equal those of a freshly loaded book,
    // byte for byte.
    ASSERT_TRUE(book->set_input(0, *CellRef::parse("B1"), "2"));
    ASSERT_TRUE(book->save(dir / "book.xlsx"));
    auto loaded = load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(part(*book, "xl/workbook.xml"), part(*loaded, "xl/workbook.xml"));
    EXPECT_EQ(part(*book, "xl/worksheets/sheet2.xml"), part(*loaded, "xl/worksheets/sheet2.xml"));
}

} // namespace
} // namespace core::workbook
