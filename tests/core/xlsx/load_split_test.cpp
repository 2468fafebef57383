// A large worksheet loads in pieces on several threads into the very model
// the part read whole gives, or is read whole when the pieces do not join.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/core/xlsx/book_fixture.hpp"

namespace core::workbook {
namespace {

// Sorting the texts makes the result independent of the order the container iterates in, so two
// maps with equal entries give equal lists however they were filled.
template <typename Map>
std::vector<std::string> sorted_entries(const Map& map, auto&& text) {
    std::vector<std::string> out;
    for (const auto& entry : map)
        out.push_back(text(entry));
    std::sort(out.begin(), out.end());
    return out;
}

// Every record the load keeps of a sheet but its cells, as text.
std::string described(const Sheet& sheet) {
    std::string out;
    for (const auto& line : sorted_entries(sheet.formula_text, [](const auto& e) { return e.first.a1() + " " + e.second; }))
        out += "text " + line + "\n";
    for (const auto& line : sorted_entries(sheet.shared_member, [](const auto& e) { return fmt::format("{} {}", e.first.a1(), e.second); }))
        out += "member " + line + "\n";
    for (const auto& line : sorted_entries(sheet.shared_groups, [](const auto& e) {
             std::string members;
             for (CellRef at : e.second)
                 members += " " + at.a1();
             return fmt::format("{}:{}", e.first, members);
         }))
        out += "group " + line + "\n";
    for (const auto& line : sorted_entries(sheet.array_cells, [](const CellRef& at) { return at.a1(); }))
        out += "array cell " + line + "\n";
    // Array ranges go out in their stored order, unsorted, so two descriptions match only if the
    // ranges were also recorded in the same order.
    for (const CellRange& range : sheet.array_ranges)
        out += "array " + range.a1() + "\n";
    for (const auto& [row, height] : sheet.row_heights)
        out += fmt::format("height {} {}\n", row, height);
    // The explicit "no layout" line keeps a sheet without a layout apart from one whose layout has
    // no rows; both would otherwise add nothing to the text.
    if (sheet.layout)
        for (const auto& row : sheet.layout->rows)
            out += fmt::format("layout {} {}-{}\n", row.index, row.start, row.after);
    else
        out += "no layout\n";
    return out;
}

// A row of numbers, styles, shared and inline texts, a shared formula whose
// master is the first row, now and then an array formula and a height.
std::string row_xml(int r) {
    // For r = 7 this writes a row with ht 21.5 and a cell A7 of style 0 and value 259.725: 7 * 37
    // is 259, and the row number followed by 25 makes the decimals. Rows divisible by 3 get style
    // 1 instead.
    std::string out = fmt::format("<row r=\"{0}\"{1}><c r=\"A{0}\" s=\"{2}\"><v>{3}.{0}25</v></c>", r,
                                  r % 7 == 0 ? " ht=\"21.5\" customHeight=\"1\"" : "", r % 3 == 0 ? 1 : 0, r * 37);
    // Only row 1 carries the formula text and the ref; the other rows name just the group number.
    // Where row 1 comes late in the XML, the members are therefore met before their master.
    out += r == 1 ? "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B9999\" si=\"0\">A1*2</f><v>1</v></c>"
                  : fmt::format("<c r=\"B{}\"><f t=\"shared\" si=\"0\"/><v>1</v></c>", r);
    // Odd rows point at shared string 1, "one", and even rows at 0, "zero", so the book needs
    // exactly the two strings that book_of supplies.
    out += fmt::format("<c r=\"C{}\" t=\"s\"><v>{}</v></c>", r, r % 2);
    out += fmt::format("<c r=\"D{0}\" t=\"inlineStr\"><is><t>matn {0} &amp; more text to fill the row</t></is></c>", r);
    if (r % 500 == 0)
        out += fmt::format("<c r=\"E{0}\"><f t=\"array\" ref=\"E{0}:E{0}\">SUM(A1:A{0})</f><v>0</v></c>", r);
    out += fmt::format("<c r=\"F{0}\"><f>SUM(A{0}:B{0})</f></c></row>\n", r);
    return out;
}

// Wraps the rows, in the order given, into a one-sheet book with the shared strings and styles
// that row_xml refers to. The text in after_root lands behind the finished worksheet and so
// changes no cell.
fixture::Book book_of(const std::vector<int>& rows, std::string_view after_root = "") {
    std::string data;
    for (int r : rows)
        data += row_xml(r);
    fixture::Book book;
    book.sheets = {{"Big", fixture::worksheet(data) + std::string(after_root)}};
    book.shared = "<?xml version=\"1.0\"?><sst xmlns=\"" + std::string(fixture::main_ns) +
                  "\" count=\"2\" uniqueCount=\"2\"><si><t>zero</t></si><si><t>one</t></si></sst>";
    // The second cellXfs entry is style 1 of row_xml and leads to the format 0.000; the first,
    // style 0, has the general format.
    book.styles = "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + std::string(fixture::main_ns) +
                  "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
                  "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    return book;
}

// The rows are listed in the order they appear in the XML, which need not be ascending, and a
// number may occur twice.
struct OrderCase {
    const char* label;
    std::vector<int> rows;
};

// Both ends are included and a negative step counts down: counting(3000, 1, -1) gives 3000 to 1.
// The step must not be 0, as r would then never move.
std::vector<int> counting(int from, int to, int step = 1) {
    std::vector<int> out;
    for (int r = from; step > 0 ? r <= to : r >= to; r += step)
        out.push_back(r);
    return out;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Descending and first_row_last both put the master of the shared formula at the very end of the
// data, behind its 2999 members.
const OrderCase order_cases[] = {
    {"ascending", counting(1, 3000)},
    {"descending", counting(3000, 1, -1)},
    // The last rows come again at the end: cells written twice count as the last.
    {"repeated_at_the_end", joined(counting(1, 3000), counting(2990, 3000))},
    {"first_row_last", joined(counting(2, 3000), {1})},
};

class LoadingInPieces : public testing::TestWithParam<OrderCase> {};

TEST_P(LoadingInPieces, GivesTheModelOfThePartReadWhole) {
    // A comment past the root leaves the part to the reader of whole parts,
    // at the same offsets.
    auto pieces = book_of(GetParam().rows).load();
    // The two books differ only in the trailing comment, so a difference between the models comes
    // from the way the part was read.
    auto whole = book_of(GetParam().rows, "<!-- read whole -->").load();
    ASSERT_TRUE(pieces) << pieces.error().text();
    ASSERT_TRUE(whole) << whole.error().text();
    const Sheet& got = pieces->sheets.at(0);
    const Sheet& expected = whole->sheets.at(0);
    // Keeps the comparisons below from passing on two empty sheets: 3000 rows of five cells, plus
    // an array formula in six of them, give 15006 cells.
    EXPECT_GT(got.cells.size(), 10000u);
    // Compared inside EXPECT_TRUE so that a failure does not print thousands of cells.
    EXPECT_TRUE(got.cells == expected.cells);
    EXPECT_EQ(described(got), described(expected));
    // A3 has style 1, so this also compares how the number format is applied and not just the
    // stored value.
    EXPECT_EQ(got.display(*CellRef::parse("A3")), expected.display(*CellRef::parse("A3")));
}

// The label becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Loading, LoadingInPieces, testing::ValuesIn(order_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Loading, ACellPastTheEdgeInALaterPieceFailsTheLoad) {
    std::vector<int> rows = counting(1, 3000);
    fixture::Book book = book_of(rows);
    auto& sheet = book.sheets.at(0).second;
    // The row must be no multiple of 7: such a row carries a height, its tag reads differently and
    // the search would not find it. 2900 leaves 2.
    const std::string row = "<row r=\"2900\">";
    // The second cell has no r and counts on from XFD, the last column, to one past it.
    sheet.insert(sheet.find(row) + row.size(), "<c r=\"XFD2900\"/><c><v>1</v></c>");
    auto loaded = book.load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(*loaded.error().as_text(), "worksheet \"Big\" has a cell past column XFD or row 1048576");
}

// Gives the same worksheet text as book_of, for books with several sheets that share one set of
// strings and styles.
std::string sheet_of(const std::vector<int>& rows, std::string_view after_root = "") {
    std::string data;
    for (int r : rows)
        data += row_xml(r);
    return fixture::worksheet(data) + std::string(after_root);
}

// Each large worksheet inflates while the one before it is read: the sheets
// still load as one after another, and the first that fails names the error.
TEST(Loading, SeveralLargeSheetsLoadAsOneAfterAnother) {
    // Only the shared strings and styles of this book are used; its single sheet is replaced on
    // the next line.
    fixture::Book book = book_of(counting(1, 3000));
    book.sheets = {{"First", sheet_of(counting(1, 3000))},
                   {"Small", fixture::worksheet("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>")},
                   {"Second", sheet_of(counting(1, 2500))},
                   {"Third", sheet_of(counting(1, 2600), "<!-- read whole -->")}};
    auto loaded = book.load();
    ASSERT_TRUE(loaded) << loaded.error().text();
    ASSERT_EQ(loaded->sheets.size(), 4u);
    // Each large sheet is compared with the same rows loaded alone and read whole. Index 1, the
    // small sheet, is left to the cell count below.
    for (const auto& [index, rows] : std::vector<std::pair<std::size_t, std::vector<int>>>{
             {0, counting(1, 3000)}, {2, counting(1, 2500)}, {3, counting(1, 2600)}}) {
        fixture::Book alone = book_of(rows, "<!-- read whole -->");
        auto expected = alone.load();
        ASSERT_TRUE(expected);
        const Sheet& got = loaded->sheets[index];
        EXPECT_TRUE(got.cells == expected->sheets[0].cells) << got.name;
        EXPECT_EQ(described(got), described(expected->sheets[0])) << got.name;
    }
    EXPECT_EQ(loaded->sheets[1].cells.size(), 1u);

    const std::string row = "<row r=\"2000\">";
    // Takes the text by value and returns a changed copy with the cells put right behind the
    // opening tag of row 2000, a row all three large sheets have.
    const auto broken = [&](std::string text, std::string_view cells) {
        return text.insert(text.find(row) + row.size(), cells);
    };
    const std::string past_edge = "<c r=\"XFD2000\"/><c><v>1</v></c>";
    const std::string malformed = "<c r=\"A2000\"><v>1</c>";
    // Both sheets are broken in different ways, so the message tells which one was reported: it
    // has to be the earlier sheet, whichever failure is found first.
    book.sheets[0].second = broken(book.sheets[0].second, malformed);
    book.sheets[2].second = broken(book.sheets[2].second, past_edge);
    auto first_fails = book.load();
    ASSERT_FALSE(first_fails);
    EXPECT_NE(first_fails.error().text().find("mismatched tag"), std::string::npos) << first_fails.error().text();
    // With only the first sheet mended, the error of "Second" must come through.
    book.sheets[0].second = sheet_of(counting(1, 3000));
    auto second_fails = book.load();
    ASSERT_FALSE(second_fails);
    EXPECT_EQ(*second_fails.error().as_text(), "worksheet \"Second\" has a cell past column XFD or row 1048576");
}

} // namespace
} // namespace core::workbook
