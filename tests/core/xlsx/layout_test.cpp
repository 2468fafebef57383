// Patching through the row layout recorded at load reads only the rows an edit
// reaches, and must write exactly what patching after a scan of the whole part
// writes; a part laid out otherwise is scanned whole.
#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "tests/core/xlsx/book_fixture.hpp"

namespace core::workbook {
namespace {

using patch::CellBody;
using patch::Change;

// Checks that patching a sheet with a recorded layout gives the same bytes as patching it from a
// whole scan. Helpers build cell changes and record a layout from part text; the tests then run
// the patch both ways and compare the output, and also the layout the patch hands back. Other
// tests cover parts for which no layout is recorded, a layout that belongs to a different part,
// and the same comparison through a complete workbook save.
CellRef cell_at(std::string_view a1) { return *CellRef::parse(a1); }

// Sets only the value and leaves the cell type at its default, unlike the text helper, which
// writes an inline string and so needs no shared string table.
Change number(std::string value) {
    CellBody body;
    body.value = std::move(value);
    return {body};
}

Change text(std::string value) {
    CellBody body;
    body.type = "inlineStr";
    body.inline_text = std::move(value);
    return {body};
}

// Feeds each scanned row to the recorder and finishes it with the outline the scan returns. Gives
// null both when the scan fails and when the recorder finds that the part is not laid out in a way
// it can describe.
std::shared_ptr<const scan::SheetLayout> layout_of(std::string_view part) {
    scan::LayoutRecorder recorder(part);
    // The recorder is filled while the scan runs, so it may be finished only after the scan has
    // returned.
    auto xml = scan::sheet(part, [&](scan::ScannedRow& row) { recorder.add(row); });
    if (!xml)
        return nullptr;
    return std::move(recorder).finish(std::move(*xml));
}

// Every offset a layout holds, as text.
std::string places(const scan::SheetLayout& layout) {
    // Putting all offsets in one string lets a single comparison cover them, and a failure shows
    // which number moved. The outline must have sheet data, which is dereferenced unchecked; the
    // dimension is optional.
    std::string out = fmt::format("size {}", layout.part_size);
    const auto& xml = layout.outline;
    out += fmt::format(" data {} {} {}", xml.sheet_data->start, xml.sheet_data->open_end, xml.sheet_data->end);
    if (xml.dimension)
        out += fmt::format(" dimension {} {}", xml.dimension->start, xml.dimension->end);
    for (const auto& row : layout.rows)
        out += fmt::format(" row {} {} {}", row.index, row.start, row.after);
    return out;
}

// Rows 2, 4 and 9 leave gaps on purpose: an edit can hit a row that exists, or need a new one
// before (1), between (6) or after (12) them.
const std::string three_rows = "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row>"
                               "<row r=\"4\" spans=\"1:3\"><c r=\"A4\" s=\"1\"><v>4</v></c><c r=\"C4\"><v>5</v></c></row>"
                               "<row r=\"9\"><c r=\"B9\" t=\"inlineStr\"><is><t>nine</t></is></c></row>";

// One part and the edits made to it together. Heights are keyed by row and may name rows that do
// not exist yet; the dimension is the new reference to write, given by the case and not worked out
// from the changes.
struct Case {
    std::string name;
    std::string part;
    std::vector<std::pair<std::string, Change>> changes;
    std::map<std::uint32_t, float> heights = {};
    std::optional<std::string> dimension = std::nullopt;
};

TEST(LayoutPatch, WritesWhatTheWholeScanWrites) {
    // A2 holds the formula text for the whole group A2:A4, while A3 and A4 refer to it by si
    // alone. The edit reaches row 3, so the text it depends on lies in a row that is not itself
    // edited.
    const std::string shared_rows =
        "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A4\" si=\"0\">B2*2</f><v>4</v></c><c r=\"B2\"><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\"/><v>6</v></c><c r=\"B3\"><v>3</v></c></row>"
        "<row r=\"4\"><c r=\"A4\"><f t=\"shared\" si=\"0\"/><v>8</v></c><c r=\"B4\"><v>4</v></c></row>";
    Change cached{Change::Value{std::string("10"), std::nullopt, std::nullopt}};
    const std::vector<Case> cases = {
        {"first row", fixture::worksheet(three_rows), {{"B2", number("20")}}},
        {"middle row", fixture::worksheet(three_rows), {{"C4", number("50")}, {"B4", number("40")}}},
        {"last row", fixture::worksheet(three_rows), {{"B9", text("nine & more")}}},
        {"removed cell", fixture::worksheet(three_rows), {{"A4", Change{Change::Remove{}}}}},
        {"restyled cell", fixture::worksheet(three_rows), {{"A2", Change{Change::Style{7}}}}},
        {"new row before", fixture::worksheet(three_rows), {{"A1", number("0")}}},
        {"new row between", fixture::worksheet(three_rows), {{"D6", number("6")}}},
        {"new row after", fixture::worksheet(three_rows), {{"A12", number("12")}}},
        {"rows far apart", fixture::worksheet(three_rows), {{"A1", number("1")}, {"Z9", number("9")}, {"A7", number("7")}}},
        {"row height", fixture::worksheet(three_rows), {}, {{3, 21.5F}, {5, 12.0F}}},
        {"shared formulas", fixture::worksheet(shared_rows), {{"B3", number("30")}, {"A3", cached}}},
        {"inline strings", fixture::worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a </t></is></c>"
                                              "<c r=\"B1\" t=\"inlineStr\"><is><r><t>b</t></r><rPh><t>x</t></rPh></is></c></row>"),
         {{"B1", text(" b ")}, {"C1", text("c")}}},
        {"dimension and merged cells",
         fixture::worksheet(three_rows, "<mergeCells count=\"1\"><mergeCell ref=\"A2:B2\"/></mergeCells>", "<dimension ref=\"A1:C9\"/>"),
         {{"E9", number("99")}}, {}, "A1:E9"},
        {"prefixed names",
         "<x:worksheet xmlns:x=\"" + std::string(fixture::main_ns) + "\"><x:dimension ref=\"A1\"/><x:sheetData>"
         "<x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row><x:row r=\"2\"><x:c r=\"A2\"><x:v>2</x:v></x:c></x:row>"
         "</x:sheetData></x:worksheet>",
         {{"B2", number("3")}}, {}, "A1:B2"},
        {"comment and text between rows",
         fixture::worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>\n<!-- <row r=\"2\"> -->\n"
                            "<row r=\"3\"><c r=\"A3\"><v><![CDATA[3]]></v></c></row>\n"),
         {{"A3", number("33")}, {"A2", number("2")}}},
        {"empty rows", fixture::worksheet("<row r=\"1\"/><row r=\"2\" ht=\"30\" customHeight=\"1\"/>"), {{"A2", number("2")}}},
        {"empty sheet data", fixture::worksheet(""), {{"A1", number("1")}}},
        {"sheet data without end tag", "<worksheet><dimension ref=\"A1\"/><sheetData/><pageMargins/></worksheet>",
         {{"C3", number("3")}, {"A1", number("1")}}, {{1, 20.0F}}, "A1:C3"},
    };
    // Each case is patched twice from the same edits, and the run without a layout serves as the
    // reference.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        patch::SheetEdits edits;
        for (const auto& [a1, change] : c.changes)
            edits.changes.emplace(cell_at(a1), change);
        edits.row_heights = c.heights;
        edits.dimension = c.dimension;
        auto layout = layout_of(c.part);
        ASSERT_TRUE(layout);
        // Collects the rows touched by cell changes and by heights. The set sorts them and drops
        // duplicates: B4 and C4 give one row, and A1, Z9 and A7 give three in ascending order.
        std::set<std::uint32_t> rows;
        for (const auto& [at, change] : edits.changes)
            rows.insert(at.row);
        for (const auto& [row, height] : edits.row_heights)
            rows.insert(row);
        const std::vector<std::uint32_t> indices(rows.begin(), rows.end());
        auto read = scan::layout_rows(c.part, *layout, indices);
        // Two checks, because the read can succeed and still yield nothing. Without this one, a
        // layout that cannot be used could go unnoticed, as the patched text would match the
        // reference anyway.
        ASSERT_TRUE(read && *read);
        auto whole = patch::patch_sheet(c.part, edits);
        ASSERT_TRUE(whole) << *whole.error().as_text();
        std::shared_ptr<const scan::SheetLayout> written;
        // The last argument receives the layout of the written text, with offsets already moved to
        // fit the edits.
        auto patched = patch::patch_sheet(c.part, edits, layout.get(), &written);
        ASSERT_TRUE(patched) << *patched.error().as_text();
        // Full equality, so even untouched white space, comments and attribute order between rows
        // must survive in the same way.
        EXPECT_EQ(*patched, *whole);
        // The layout the patch gives is the one a load of the written part records.
        auto loaded = layout_of(*patched);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(written);
        // Offsets that are off by one would do no harm in this save but would make the next one,
        // patching by this layout, cut the text in the wrong place.
        EXPECT_EQ(places(*written), places(*loaded));
    }
}

// A layout for the written part is handed back only when the patch worked from one. The first call
// has none to work from; the second has one, but also a column width to write, which lies outside
// the rows, and again nothing is handed back.
TEST(LayoutPatch, NoWrittenLayoutAfterAWholeScan) {
    patch::SheetEdits edits;
    edits.changes.emplace(cell_at("B2"), number("2"));
    const std::string part = fixture::worksheet(three_rows);
    std::shared_ptr<const scan::SheetLayout> written;
    ASSERT_TRUE(patch::patch_sheet(part, edits, nullptr, &written));
    EXPECT_FALSE(written);
    auto layout = layout_of(part);
    edits.column_widths[2] = 20.0F;
    ASSERT_TRUE(patch::patch_sheet(part, edits, layout.get(), &written));
    EXPECT_FALSE(written);

}

// A recorded layout relies on rows that stand inside sheet data in ascending order, once each,
// holding only their own cells. Each part here breaks one of these rules, so recording must give
// null and leave the patch to a whole scan.
TEST(LayoutPatch, PartsLaidOutOtherwiseAreScannedWhole) {
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"cell of another row", fixture::worksheet("<row r=\"1\"><c r=\"A1\"/><c r=\"B5\"><v>1</v></c></row><row r=\"5\"/>")},
        {"rows out of order", fixture::worksheet("<row r=\"5\"><c r=\"A5\"/></row><row r=\"2\"><c r=\"B5\"/></row>")},
        {"a row twice", fixture::worksheet("<row r=\"5\"><c r=\"B5\"><v>1</v></c></row><row r=\"5\"><c r=\"C5\"/></row>")},
        {"a row outside sheet data", "<worksheet><row r=\"5\"><c r=\"B5\"/></row><sheetData/></worksheet>"},
    };
    patch::SheetEdits edits;
    edits.changes.emplace(cell_at("B5"), number("2"));
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(layout_of(part));
    }
}

// Offsets are meaningful only for the text they were recorded from. Given a layout of some other
// text, the patch must notice and still write what a whole scan would, instead of cutting at stale
// positions.
TEST(LayoutPatch, ALayoutOfAnotherPartIsNotUsed) {
    const std::string loaded = fixture::worksheet(three_rows);
    auto layout = layout_of(loaded);
    ASSERT_TRUE(layout);
    patch::SheetEdits edits;
    edits.changes.emplace(cell_at("B4"), number("2"));
    // Of the same size, with a row unnumbered or renumbered, and longer.
    const auto replaced = [&](std::vector<std::pair<std::string, std::string>> swaps) {
        std::string text = loaded;
        // Each text to swap must occur in the part: a failed find would make replace throw.
        for (const auto& [from, to] : swaps)
            text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The first two keep the length, so comparing sizes cannot tell them from the loaded part. In
    // the first, seven spaces stand where the row number was; in the second, row 4 has become row
    // 5, so the edit to B4 needs a new row. The third differs by one trailing space, in size
    // alone.
    const std::vector<std::string> others = {
        replaced({{"<row r=\"4\" spans", "<row       spans"}}),
        replaced({{"<row r=\"4\"", "<row r=\"5\""}, {"r=\"A4\"", "r=\"A5\""}, {"r=\"C4\"", "r=\"C5\""}}),
        loaded + " ",
    };
    for (const std::string& other : others) {
        auto whole = patch::patch_sheet(other, edits);
        ASSERT_TRUE(whole);
        auto patched = patch::patch_sheet(other, edits, layout.get());
        ASSERT_TRUE(patched);
        EXPECT_EQ(*patched, *whole);
    }
}

// Through the workbook: the save that patches by the layout writes the bytes
// of the save that scans every part again.
TEST(LayoutPatch, SavedWorkbookIsTheWholeScansWorkbook) {
    fixture::Book book;
    // The formula on the second sheet reads A4 of the first, where 4 gives the stored 8, so typing
    // 40 into A4 changes something another sheet depends on.
    book.sheets = {{"One", fixture::worksheet(three_rows, "", "<dimension ref=\"A1:C9\"/>")},
                   {"Two", fixture::worksheet("<row r=\"1\"><c r=\"A1\"><f>One!A4*2</f><v>8</v></c></row>")}};
    auto bytes = package::build(book.entries());
    ASSERT_TRUE(bytes);
    // Covers a changed cell, text in an existing row, a new row between others, a cleared cell and
    // a formula far below the last row. The workbook is loaded anew for each, so the edits do not
    // add up.
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"A4", "40"}, {"C9", "text"}, {"A3", "3"}, {"B2", ""}, {"D20", "=A2+1"}};
    for (const auto& [a1, input] : inputs) {
        SCOPED_TRACE(a1);
        auto loaded = Workbook::from_bytes(*bytes);
        ASSERT_TRUE(loaded);
        // Without a layout on the loaded sheet both saves would scan, and the comparison below
        // would prove nothing.
        ASSERT_TRUE(loaded->sheets[0].layout);
        ASSERT_TRUE(loaded->set_input(0, cell_at(a1), input));
        // Copied after the input is set, so the two books differ only in their layouts. Resetting
        // the copy's pointers leaves those of the loaded book in place.
        Workbook scanned = *loaded;
        for (Sheet& sheet : scanned.sheets)
            sheet.layout.reset();
        auto patched = loaded->to_bytes();
        auto whole = scanned.to_bytes();
        ASSERT_TRUE(patched && whole);
        EXPECT_EQ(*patched, *whole);
        auto back = Workbook::from_bytes(*patched);
        ASSERT_TRUE(back);
        const Cell* cell = back->sheets[0].cell(cell_at(a1));
        // Holds in both directions: the cell cleared with an empty input must be absent after
        // loading, and every other typed cell must be present.
        EXPECT_EQ(cell == nullptr, input.empty());
    }
}

} // namespace
} // namespace core::workbook
