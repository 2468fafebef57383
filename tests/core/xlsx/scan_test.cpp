/*
 * Checks the XML scanner from its lowest layer up. The first tests run scan::walk and compare its
 * events, by offset, depth and tag text, or expect an error. The next takes single tags and values
 * through the attribute and number helpers. The last three hand small literal parts to the readers
 * for relationships, shared strings, the workbook and a sheet. Offsets are mostly checked by
 * cutting the source text at them, so an expectation shows the bytes meant and not a bare number.
 */
#include <gtest/gtest.h>

#include "core/xlsx/xlsx.hpp"
#include "tests/core/xlsx/scan_events.hpp"

namespace core::workbook {
namespace {

using fixture::Seen;

// A failed walk is reported without ending the test, and the events gathered up to that point are
// still returned.
std::vector<Seen> events(std::string_view xml) {
    std::vector<Seen> out;
    auto walked = scan::walk(xml, [&](const scan::Event& e) {
        // Seen owns a copy of the tag text, so the list does not lean on the event after the
        // callback returns.
        out.push_back(fixture::seen(e));
    });
    EXPECT_TRUE(walked) << (walked ? "" : walked.error().text());
    return out;
}

// An end event carries the bare name without its prefix and the same depth as its start: </a>
// spans 7 to 11 at depth 0. A self-closed element gives one event with empty set and no end event.
TEST(Scanner, OffsetsAndDepths) {
    EXPECT_EQ(events("<a><b/></a>"), (std::vector<Seen>{
                                          {false, false, 0, 3, 0, "<a>"},
                                          {false, true, 3, 7, 1, "<b/>"},
                                          {true, false, 7, 11, 0, "a"},
                                      }));
    // Text, comments and the declaration move offsets but give no events.
    std::string_view xml = "<?xml version=\"1.0\"?>\n<x:r a='1'><!-- c --><x:v>1 &amp; 2</x:v><e /></x:r>";
    auto seen = events(xml);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].tag, "<x:r a='1'>");
    // Text has no event of its own. It is the stretch from the after of one event to the start of
    // the next, still raw, so &amp; is not decoded here.
    EXPECT_EQ(xml.substr(seen[1].after, seen[2].start - seen[1].after), "1 &amp; 2");
    EXPECT_EQ(seen[2].tag, "v");
    EXPECT_TRUE(seen[3].empty);
    EXPECT_EQ(seen[3].tag, "<e />");
    EXPECT_EQ(seen[4].tag, "r");
    EXPECT_EQ(seen[4].after, xml.size());
}

TEST(Scanner, RefusesMalformedAndUtf16) {
    const std::string_view bad[] = {
        "<a></b>",
        "<a>",
        "</a>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
        "\xFF\xFE<\0a\0/\0>\0",
        "<!DOCTYPE a [<!ENTITY x 'yyyy'>]><a>&x;</a>",
    };
    // The callback ignores the events because only the final result counts; some may have been
    // given before the walk fails.
    for (auto xml : bad) {
        auto walked = scan::walk(xml, [](const scan::Event&) {});
        ASSERT_FALSE(walked) << xml;
        EXPECT_TRUE(walked.error().text().find("malformed workbook xml: ") != std::string::npos) << walked.error().text();
    }
}

// The name must match with its prefix: x:r does not answer a request for r. Values come back with
// entities decoded and a line break turned into a space, while an unknown entity gives no value at
// all.
TEST(Scanner, AttributesNumbersAndPrefixes) {
    EXPECT_EQ(scan::attr("<c x:r=\"B1\" r=\"A1\">", "r"), "A1");
    EXPECT_EQ(scan::attr("<c x:r=\"B1\">", "r"), std::nullopt);
    EXPECT_EQ(scan::attr("<c v=\"a &amp; b\">", "v"), "a & b");
    EXPECT_EQ(scan::attr("<c v=\"a\nb\">", "v"), "a b");
    EXPECT_EQ(scan::attr("<c junk v='1'>", "v"), "1");
    EXPECT_EQ(scan::attr("<c v=\"&bogus;\">", "v"), std::nullopt);
    // Space around and a plus sign are accepted. 4294967295 is the largest 32-bit value, so one
    // more yields nothing instead of wrapping to 0.
    const std::pair<std::string_view, std::optional<std::uint32_t>> numbers[] = {
        {" 12 ", 12u}, {"+7", 7u}, {"-1", std::nullopt}, {"1.5", std::nullopt}, {"", std::nullopt},
        {"4294967296", std::nullopt}, {"4294967295", 4294967295u},
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ(scan::number(text), expected) << text;
    EXPECT_EQ(scan::number(std::nullopt), std::nullopt);
    EXPECT_EQ(scan::real("8.43"), 8.43F);
    EXPECT_EQ(scan::prefix_of("<x:worksheet xmlns:x=\"u\">"), "x:");
    EXPECT_EQ(scan::prefix_of("<worksheet>"), "");
    // The xmlns:rel declaration comes first and has a prefix too, yet it is passed over. The
    // prefix returned has no colon, unlike that of prefix_of.
    auto id = scan::prefixed_attr("<sheet name=\"a\" xmlns:rel=\"u\" rel:id=\"rId3\"/>");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->first, "rel");
    EXPECT_EQ(id->second, "rId3");
}

// TargetMode is matched by case, so "external" does not count as external. A missing Type is kept
// as an empty string and the entry stays.
TEST(PartReaders, RelationshipsAndSharedStrings) {
    auto rels = scan::relationships(
        "<Relationships><Relationship Id=\"a\" Type=\"t/x\" Target=\"x.xml\" TargetMode=\"external\"/>"
        "<Relationship Id=\"b\" Target=\"y\" TargetMode=\"External\"/></Relationships>");
    ASSERT_TRUE(rels);
    ASSERT_EQ(rels->entries.size(), 2u);
    EXPECT_FALSE(rels->entries[0].external);
    EXPECT_TRUE(rels->entries[1].external);
    EXPECT_EQ(rels->entries[1].rel_type, "");

    // Runs are joined, phonetic text is left out, and an empty si keeps its place so that later
    // indexes stay right. The index omits the string built from runs and keeps the first of two
    // equal strings: "x" stands at 1 and 2 and is found at 1.
    auto shared = scan::shared_strings(
        "<sst><si><r><t>a</t></r><r><t>b</t></r></si><si><t>x</t></si><si><t>x</t><rPh><t>ph</t></rPh></si>"
        "<si/><si><t>_x0041_</t></si></sst>");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->strings, (std::vector<std::string>{"ab", "x", "x", "", "A"}));
    EXPECT_FALSE(shared->index.contains("ab"));
    EXPECT_EQ(shared->index.at("x"), 1u);
    EXPECT_EQ(shared->index.at("A"), 4u);
}

TEST(PartReaders, WorkbookEntries) {
    std::string_view xml =
        "<workbook xmlns:r=\"u\"><sheets><sheet name=\"A\" sheetId=\"3\" r:id=\"rId1\"/>"
        "<sheet name=\"B\" sheetId=\"x\" state=\"hidden\" r:id=\"rId2\"/></sheets>"
        "<definedNames><definedName name=\"n\">A!$A$1</definedName></definedNames></workbook>";
    auto book = scan::workbook(xml);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->sheets.size(), 2u);
    EXPECT_EQ(book->rel_prefix, "r");
    EXPECT_EQ(book->sheets[0].sheet_id, 3u);
    // A sheetId that is no number reads as 0 and does not fail the part.
    EXPECT_EQ(book->sheets[1].sheet_id, 0u);
    EXPECT_TRUE(book->sheets[1].hidden);
    EXPECT_EQ(xml.substr(*book->sheets_end, 9), "</sheets>");
    // Without a calcPr element the position falls on the closing workbook tag.
    EXPECT_EQ(xml.substr(book->calc_pr_at), "</workbook>");
    EXPECT_FALSE(book->calc_pr);
}

// Positions are zero-based in the records and one-based in the XML. A row without r follows the
// one before it, so the row after r="5" has index 5; cells without r count on from column 0 in the
// same way.
TEST(PartReaders, SheetRowsCellsAndColumns) {
    std::string_view xml =
        "<worksheet><sheetFormatPr baseColWidth=\"8\"/><sheetFormatPr defaultRowHeight=\"14\"/>"
        "<cols><col min=\"0\" max=\"3\" width=\"9\"/><col min=\"3\" max=\"2\" width=\"7\"/><col min=\"5\" width=\"1\"/></cols>"
        "<sheetData><row><c><v>1</v></c><c t=\"inlineStr\"><is><t>a</t><t>b</t></is><v>9</v></c></row>"
        "<row r=\"5\" ht=\"20\"/><row><c r=\"C6\" s=\"2\"><f t=\"shared\" si=\"0\" ref=\"C6:C7\">A1*2</f></c></row></sheetData></worksheet>";
    auto sheet = scan::sheet(xml);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->base_col_width, std::nullopt);
    EXPECT_EQ(sheet->default_row_height, 14.0F);
    // Of three col elements one survives. min="0" is no column and the last has no max, so both
    // are dropped; min="3" max="2" is kept as the single column 3, stored as 2 to 2.
    ASSERT_EQ(sheet->columns.size(), 1u);
    EXPECT_EQ(sheet->columns[0], (ColumnWidth{2, 2, 7.0F}));
    ASSERT_EQ(sheet->rows.size(), 3u);
    const auto& first = sheet->rows[0];
    EXPECT_EQ(first.index, 0u);
    ASSERT_EQ(first.cells.size(), 2u);
    EXPECT_EQ(first.cells[0].at, (CellRef{0, 0}));
    EXPECT_EQ(first.cells[1].at, (CellRef{0, 1}));
    EXPECT_EQ(first.cells[1].inline_text, "ab");
    EXPECT_EQ(first.cells[1].value, "9");
    EXPECT_EQ(xml.substr(first.cells[0].span.start, first.cells[0].span.end - first.cells[0].span.start), "<c><v>1</v></c>");
    EXPECT_TRUE(sheet->rows[1].empty);
    EXPECT_EQ(sheet->rows[1].index, 4u);
    EXPECT_EQ(sheet->rows[1].height, 20.0F);
    EXPECT_EQ(sheet->rows[2].index, 5u);
    const auto& shared = sheet->rows[2].cells.at(0);
    EXPECT_EQ(shared.style, 2u);
    ASSERT_TRUE(shared.formula);
    EXPECT_EQ(shared.formula->text, "A1*2");
    EXPECT_EQ(shared.formula->shared_index, 0u);
    EXPECT_EQ(shared.formula->ref_range, "C6:C7");
}

} // namespace
} // namespace core::workbook
