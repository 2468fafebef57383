// Rows in the plain form writers give are skimmed without the XML reader and
// must read as the reader reads them; anything else is refused, for the
// reader to read.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/core/xlsx/book_fixture.hpp"

namespace core::workbook {
namespace {

// Puts other worksheet elements around the rows, so the rows are a range inside a larger part and
// every offset compared below counts from the start of that part, not from the first row.
std::string part_of(std::string_view rows) { return fixture::worksheet(rows, "<pageMargins left=\"0.7\"/>", "<dimension ref=\"A1\"/>"); }

// What a reading gives, row by row, as text.
std::string skimmed(std::string_view part) {
    // The 11 is the length of "<sheetData>", so body is the offset just past the start tag. The
    // tag must appear in exactly this form, without attributes, or the offset is meaningless.
    const std::size_t body = part.find("<sheetData>") + 11;
    // The last end tag is taken, and its own offset ends the range, so the skimmer sees the rows
    // without either sheetData tag.
    const std::size_t end = part.rfind("</sheetData>");
    std::string out;
    // The callback runs once for each row delivered and builds the text that scanned() must match
    // character for character.
    const bool plain = scan::skim_rows(part, body, end, [&](const scan::SheetLayout::Row& row, std::span<const scan::SkimmedCell> cells) {
        // The start and after offsets are printed beside the row number, so a row with the right
        // cells but the wrong place in the part still fails the comparison.
        out += fmt::format("row {} {} {}:", row.index, row.start, row.after);
        // An absent style, type or value prints as "-", while an empty value prints as "[]", which
        // keeps a cell with an empty v element apart from one without it. The cell A2 with s="1"
        // and no content gives " A2 s1 t- v-".
        for (const auto& c : cells)
            out += fmt::format(" {} s{} t{} v{}", c.at.a1(), c.style ? std::to_string(*c.style) : "-", c.type.value_or("-"),
                               c.value ? "[" + std::string(*c.value) + "]" : "-");
        out += "\n";
        return true;
    });
    // A refusal can come after some rows were already delivered. Their text is dropped here, so a
    // fault in a late row still gives exactly "refused".
    return plain ? out : "refused";
}

// Gives the reference text: the same format as skimmed(), built from what the XML reader reports.
std::string scanned(std::string_view part) {
    std::string out;
    scan::LayoutRecorder recorder(part);
    auto xml = scan::sheet(part, [&](scan::ScannedRow& row) {
        recorder.add(row);
        // An empty row has no end tag, so the end of its start tag serves. Otherwise the search
        // runs from row.end to the closing ">" of the end tag, and one is added to point past it.
        std::size_t after = row.empty ? row.open_end : part.find('>', row.end) + 1;
        out += fmt::format("row {} {} {}:", row.index, row.start, after);
        for (const auto& c : row.cells)
            out += fmt::format(" {} s{} t{} v{}", c.at.a1(), c.style ? std::to_string(*c.style) : "-", c.cell_type.value_or("-"),
                               c.value ? "[" + *c.value + "]" : "-");
        out += "\n";
    });
    // This word differs from "refused" on purpose for the comparison: if both readings failed on a
    // body, the two texts would still be unequal and the test would fail.
    return xml ? out : "malformed";
}

TEST(SkimRows, PlainRowsReadAsTheReaderReadsThem) {
    // Besides ordinary output, the bodies hold odd spellings that the reader takes: single quotes,
    // space before ">", "$C3", "+7" and "A7junk". The skimmer must accept them too and arrive at
    // the same numbers and references.
    const std::vector<std::string> bodies = {
        "",
        "<row r=\"1\"/>",
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"3\" t=\"s\"><v>0</v></c></row>",
        "\n  <row r=\"2\" spans=\"1:4\" ht=\"20\" customHeight=\"1\" x14ac:dyDescent=\"0.25\">\n"
        "    <c r=\"A2\" s=\"1\"/>\n    <c r='B2' t='b'><v>1</v></c>\n    <c r=\"C2\"><v/></c>\n"
        "    <c r=\"D2\" t=\"str\"><v> spaced text </v></c>\n  </row>\n",
        "<row r=\"3\" ><c r=\"$C3\" ><v>2.5E-3</v></c></row ><row r=\"+7\"><c r=\"A7junk\"/></row>",
        "<row r=\"5\"><c r=\"A5\" t=\"e\"><v>#N/A</v></c><c r=\"B5\"><v>a > b</v></c></row>",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        const std::string part = part_of(body);
        EXPECT_EQ(skimmed(part), scanned(part));
    }
    // Comparing two readings proves nothing if both lose the same cells, so one body is also
    // checked against fixed text. The index 2 depends on the order of the list above.
    EXPECT_NE(skimmed(part_of(bodies[2])).find(": A1 s- t- v[1] B1 s3 ts v[0]\n"), std::string::npos);
}

TEST(SkimRows, AnythingElseIsRefused) {
    // Each label names the one way in which its body leaves the plain form. Several bodies are
    // well-formed XML, such as those with a comment or a CDATA section: refusal means "not plain",
    // not "broken". XFE is one column past XFD, the last one a sheet has.
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"comment", "<row r=\"1\"/><!-- note -->"},
        {"processing instruction", "<?pi x?><row r=\"1\"/>"},
        {"cdata", "<row r=\"1\"><c r=\"A1\"><v><![CDATA[1]]></v></c></row>"},
        {"reference in text", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a &amp; b</v></c></row>"},
        {"reference in an attribute", "<row r=\"1\"><c r=\"A&#49;\"/></row>"},
        {"formula", "<row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c></row>"},
        {"inline string", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>"},
        {"prefixed names", "<x:row r=\"1\"/>"},
        {"row without number", "<row><c r=\"A1\"/></row>"},
        {"row zero", "<row r=\"0\"/>"},
        {"cell without reference", "<row r=\"1\"><c><v>1</v></c></row>"},
        {"a bad reference", "<row r=\"1\"><c r=\"1A\"/></row>"},
        {"past the last column", "<row r=\"1\"><c r=\"XFE1\"/></row>"},
        {"an attribute twice", "<row r=\"1\"><c r=\"A1\" s=\"1\" s=\"2\"/></row>"},
        {"attributes without space", "<row r=\"1\"><c r=\"A1\"s=\"1\"/></row>"},
        {"a style that is no number", "<row r=\"1\"><c r=\"A1\" s=\"x\"/></row>"},
        {"white space in a value", "<row r=\" 1\"/>"},
        {"text beside rows", "<row r=\"1\"/>x"},
        {"an unclosed cell", "<row r=\"1\"><c r=\"A1\"><v>1</v></row>"},
        {"an unclosed row", "<row r=\"1\"><c r=\"A1\"/>"},
        {"a wrong end tag", "<row r=\"1\"><c r=\"A1\"><v>1</c></c></row>"},
        {"a longer name", "<rows r=\"1\"/>"},
        {"non-ASCII text", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>\xC3\xA9</v></c></row>"},
        {"the end of a CDATA section", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a]]>b</v></c></row>"},
        {"a control character", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\x01</v></c></row>"},
        {"an unquoted value", "<row r=1/>"},
        {"white space in an end tag", "<row r=\"1\"><c r=\"A1\"><v>1</v ></c></row>"},
        {"an unended value", "<row r=\"1/>"},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        EXPECT_EQ(skimmed(part_of(body)), "refused");
    }
}

} // namespace
} // namespace core::workbook
