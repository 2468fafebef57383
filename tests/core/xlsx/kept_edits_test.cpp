// Cells typed into sheets whose markup is odd (cells nested in inline text,
// rows numbered twice, cells outside their row, foreign elements between
// rows) read back after a save exactly as they were typed.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/core/xlsx/book_fixture.hpp"
#include "tests/support/files.hpp"

namespace core::workbook {
namespace {

using fixture::Book;
using fixture::worksheet;

// Types inputs into the first sheet, writes the workbook to bytes, loads those bytes and compares
// each typed cell with what the edited model held. The comparison is returned as a message, empty
// when nothing was lost, so a test failure shows the cell and both texts. One test runs this on a
// stored workbook, the other on small hand-written sheets whose rows and cells break the usual
// nesting or order.
struct Typed {
    std::string_view a1;
    std::string_view input;
};

// Types every cell, saves, loads again and reports the first cell that
// does not read back the way the model held it.
std::string first_lost(Workbook book, const std::vector<Typed>& typed) {
    // All inputs go in before the one save, so the edits also have to get along with each other. A
    // refused input ends the run with its own message.
    for (const auto& [a1, input] : typed)
        if (auto done = book.set_input(0, *CellRef::parse(a1), input); !done)
            return std::string(a1) + ": " + done.error().text();
    auto bytes = book.to_bytes();
    if (!bytes)
        return "save: " + bytes.error().text();
    auto again = Workbook::from_bytes(*bytes);
    if (!again)
        return "load: " + again.error().text();
    for (const auto& [a1, input] : typed) {
        // The expected text comes from the edited model, not from the typed string, since the
        // model may hold an input in another form. A missing cell counts as empty text, so a
        // cleared cell passes whether it is gone or present but blank.
        const Cell* before = book.sheets[0].cell(*CellRef::parse(a1));
        const Cell* after = again->sheets[0].cell(*CellRef::parse(a1));
        const std::string typed_text = before ? before->input() : "";
        const std::string read_text = after ? after->input() : "";
        if (typed_text != read_text)
            return std::string(a1) + " reads back as \"" + read_text + "\", not \"" + typed_text + "\"";
    }
    return {};
}

TEST(KeptEdits, FuzzFoundWorkbook) {
    const auto path = std::filesystem::path(RAVILO_SOURCE_DIR) / "tests/core/xlsx/fuzz-inputs/xlsx-typed-cell-lost.xlsx";
    const std::string bytes = test_support::read_file(path);
    // An empty read would otherwise show up later as a load error, hiding that the file was not
    // found or had no content.
    ASSERT_FALSE(bytes.empty());
    const auto* begin = reinterpret_cast<const std::byte*>(bytes.data());
    auto book = Workbook::from_bytes({begin, begin + bytes.size()});
    ASSERT_TRUE(book) << book.error().text();
    // The book is passed by value, so the second call starts from the workbook as loaded, without
    // the text typed into C2 here.
    EXPECT_EQ(first_lost(*book, {{"C2", "typed"}}), "");
    EXPECT_EQ(first_lost(*book, {{"A1", "one"}, {"B1", "2"}, {"C1", ""}, {"A2", "=B2+1"}, {"D4", "x"}, {"E2", "5"}}), "");
}

// Each data string becomes the whole content of sheetData. In several cases one cell reference has
// more than one place in the markup: with A2 standing in two rows numbered 2, an edit written to
// just one of them could read back as the old value of the other.
TEST(KeptEdits, OddSheetMarkup) {
    struct Case {
        std::string_view name;
        std::string_view data;
        // Typed in this order. An empty input clears the cell, which must not let a value from a
        // duplicate row come back on load.
        std::vector<Typed> typed;
    };
    const std::vector<Case> cases = {
        {"cell nested in inline text",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><c r=\"A1\"><v>0</v></c><t>outer</t></is></c>"
         "<c r=\"B1\"><v>1</v></c></row>",
         {{"A1", "new"}, {"B1", "2"}, {"C1", "3"}}},
        {"row numbered twice",
         "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"2\"><c r=\"B2\"><v>2</v></c><c r=\"C2\"><v>3</v></c></row>",
         {{"C2", "typed"}, {"A2", "9"}, {"D2", "new"}}},
        {"the same cell in both rows",
         "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>",
         {{"A2", "typed"}}},
        {"a cell cleared that a first row also holds",
         "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>",
         {{"A2", ""}}},
        {"a cell outside its row, in a later row",
         "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"9\"><c r=\"B3\"><v>2</v></c></row>",
         {{"B3", "typed"}, {"A3", "new"}}},
        {"foreign elements between and inside rows",
         "<x:tag xmlns:x=\"x\"><x:r><x:t>t</x:t></x:r></x:tag><row r=\"1\"><x:tag xmlns:x=\"x\"/><c r=\"A1\"><v>1</v></c></row>"
         "<x:tag xmlns:x=\"x\"><c r=\"A2\"><v>2</v></c></x:tag>",
         {{"A1", "typed"}, {"A2", "3"}, {"B1", "b"}}},
        {"a cell inside a foreign element in its row",
         "<row r=\"1\"><x:tag xmlns:x=\"x\"><c r=\"A1\"><v>1</v></c></x:tag><c r=\"C1\"><v>3</v></c></row>",
         {{"A1", "typed"}, {"B1", "b"}}},
    };
    for (const auto& c : cases) {
        // A new book for each case, so the sheet holds nothing but that case's markup.
        Book b;
        b.sheets = {{"S", worksheet(c.data)}};
        auto book = b.load();
        ASSERT_TRUE(book) << c.name << ": " << book.error().text();
        EXPECT_EQ(first_lost(*book, c.typed), "") << c.name;
    }
}

} // namespace
} // namespace core::workbook
