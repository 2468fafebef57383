// Rows and cells written without their `r` numbers, as some generators
// write them (here with an "x:" prefix), take edits inside them: read whole
// or in part, the saved sheet reads back cell for cell as the model held it.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>

#include "tests/core/xlsx/book_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::workbook {
namespace {

std::string prefixed(std::string_view rows) {
    return "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"" + std::string(fixture::main_ns) + "\"><x:sheetData>" +
           std::string(rows) + "</x:sheetData></x:worksheet>";
}

std::string text_cell(std::string_view text) {
    return "<x:c t=\"inlineStr\"><x:is><x:t>" + std::string(text) + "</x:t></x:is></x:c>";
}

// Three rows, none numbered: Name Qty / apples 3 4 / pears 5.
const std::string unnumbered = prefixed("<x:row>" + text_cell("Name") + text_cell("Qty") + "</x:row><x:row>" +
                                        text_cell("apples") + "<x:c><x:v>3</x:v></x:c><x:c><x:v>4</x:v></x:c></x:row><x:row>" +
                                        text_cell("pears") + "<x:c><x:v>5</x:v></x:c></x:row>");
// The same cells from row 2 on, the first row numbered and its cells not,
// the next rows numbered after it.
const std::string numbered_first = prefixed("<x:row r=\"2\">" + text_cell("Name") + text_cell("Qty") + "</x:row><x:row>" +
                                            text_cell("apples") + "<x:c><x:v>3</x:v></x:c><x:c><x:v>4</x:v></x:c></x:row><x:row>" +
                                            text_cell("pears") + "<x:c><x:v>5</x:v></x:c></x:row>");

std::map<CellRef, std::string> inputs(const Workbook& book) {
    std::map<CellRef, std::string> out;
    for (const auto& [at, cell] : book.sheets[0].cells)
        out.emplace(at, cell.input());
    return out;
}

struct Case {
    const char* label;
    const std::string* sheet;
    std::string_view a1;
    std::string_view input;
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }
};

const Case cases[] = {
    {"a number in the second row", &unnumbered, "B2", "30"},
    {"a text in the last row", &unnumbered, "A3", "plums"},
    {"the first cell of a row cleared", &unnumbered, "A2", ""},
    {"a cell between two cleared", &unnumbered, "B2", ""},
    {"a cell added past a row's last", &unnumbered, "E3", "9"},
    {"a new row after the last", &unnumbered, "B5", "7"},
    {"a row numbered after a numbered one", &numbered_first, "B3", "33"},
    {"a cell cleared in the numbered row", &numbered_first, "A2", ""},
};

class Unnumbered : public testing::TestWithParam<Case> {};

TEST_P(Unnumbered, EditsLandWhereTheReaderPutsThem) {
    const Case& c = GetParam();
    fixture::Book book;
    book.sheets = {{"Data", *c.sheet}};
    const std::vector<std::byte> bytes = book.bytes();
    const CellRef at = *CellRef::parse(c.a1);
    test_support::TempDir dir;

    auto whole = Workbook::from_bytes(bytes);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(whole->set_input(0, at, c.input));
    const std::map<CellRef, std::string> wanted = inputs(*whole);
    auto saved = whole->save(dir / "whole.xlsx");
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(inputs(*whole), wanted);

    auto part = Workbook::with_sheets_unread(bytes);
    ASSERT_TRUE(part);
    auto read = part->read_cells(0, CellRange{at, at});
    ASSERT_TRUE(read && *read);
    ASSERT_TRUE(part->set_input(0, at, c.input));
    saved = part->save(dir / "part.xlsx");
    ASSERT_TRUE(saved) << saved.error().text();
    auto again = Workbook::open(dir / "part.xlsx");
    ASSERT_TRUE(again);
    EXPECT_EQ(inputs(*again), wanted);
}

INSTANTIATE_TEST_SUITE_P(Xlsx, Unnumbered, testing::ValuesIn(cases), [](const auto& info) {
    std::string name = info.param.label;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

} // namespace
} // namespace core::workbook
