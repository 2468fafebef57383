// The sheet reader gives the same records whichever reader walks the part,
// and wherever the part leaves the plain form.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <fmt/format.h>

#include "core/xlsx/xlsx.hpp"
#include "tests/core/xlsx/book_fixture.hpp"

namespace core::workbook {
namespace {

// The quotes keep an empty string, shown as "", apart from an absent one, shown as a dash.
std::string described(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "-"; }

// Every record of the scan as text, so two scans compare in one line.
std::string described(const scan::SheetXml& xml) {
    // Merges and columns enter by count alone, so two scans that differ only in a column width
    // would give the same text.
    std::string out = fmt::format("prefix={} edge={} data={} merges={} columns={}\n", xml.prefix, xml.beyond_edge,
                                  xml.sheet_data ? fmt::format("{}/{}/{}", xml.sheet_data->start, xml.sheet_data->open_end,
                                                               xml.sheet_data->end)
                                                 : "-",
                                  xml.merges.size(), xml.columns.size());
    for (const auto& row : xml.rows) {
        out += fmt::format("row {} {}..{}..{} empty={} height={}\n", row.index, row.start, row.open_end, row.end, row.empty,
                           row.height ? fmt::format("{}", *row.height) : "-");
        for (const auto& c : row.cells) {
            // The byte offsets of the cell and of its opening tag are part of the text, so scans
            // are equal only if they agree on positions as well as on values.
            out += fmt::format("  {} type={} value={} inline={} style={} span={}-{} open={}-{}", c.at.a1(), described(c.cell_type),
                               described(c.value), described(c.inline_text), c.style ? std::to_string(*c.style) : "-",
                               c.span.start, c.span.end, c.open.start, c.open.end);
            if (const auto& f = c.formula)
                out += fmt::format(" formula=\"{}\" t={} ref={} si={} span={}-{}", f->text, described(f->formula_type),
                                   described(f->ref_range), f->shared_index ? std::to_string(*f->shared_index) : "-",
                                   f->span.start, f->span.end);
            out += "\n";
        }
    }
    // Each row and cell ends in a line break, which lets the tests below find and cut out single
    // records by searching this text.
    return out;
}

// An error becomes text with a fixed start, which the tests look for to tell a failed scan from a
// read one.
std::string scanned(std::string_view xml) {
    auto sheet = scan::sheet(xml);
    return sheet ? described(*sheet) : "error: " + sheet.error().text();
}

// The line break right after the declaration must stay the first one in this text: the Latin-1
// case below cuts there to swap the declaration. The text stops inside sheetData so that rows can
// follow.
constexpr std::string_view head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                  "<cols><col min=\"1\" max=\"2\" width=\"12.5\"/></cols><sheetData>";
// Holds forms a reader could treat differently: references in attributes, where &#x42;2 is B2 and
// &#49; is 1, a cell inside a cell, space around an equals sign, lower-case and $ references, a
// row without a number, and row 5 after row 6.
constexpr std::string_view rows =
    "<row r=\"1\" ht=\"20.5\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v> 1.5 </v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a &amp; b &#x41;</t><rPh><t>ph</t></rPh><t>c</t></is></c></row>"
    "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A4\" si=\"0\">B2*2</f><v>3</v></c><c r=\"&#x42;2\" s=\"&#49;\"><v>1</v></c>"
    "<c r=\"C2\" t=\"in&#10;line\"><f>CONCAT(A1,&quot;x&quot;)</f><v></v></c></row>"
    "<row><c><v>7</v></c><c r=\"E3\"><c r=\"F3\"><v>1</v></c><v>5</v></c><c\tr = \"G3\"\n/><c r=\"a3\"/><c r=\"$H3\"/></row>"
    "<row r=\"6\" spans=\"1:3\"/><row r=\"5\"><c r=\"A5\" t='e'><v>#N/A</v></c><c r=\"B5\"><is><t/></is></c></row>";
constexpr std::string_view tail = "</sheetData><mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>";

// The unchanged part sets the expected text. Each variant adds something that the plain form
// lacks, at a later or an earlier place, and has to give the same records.
TEST(SheetReader, ReadsAPartTheSameWhereverItLeavesThePlainForm) {
    const std::string plain = fmt::format("{}{}{}", head, rows, tail);
    const std::string expected = scanned(plain);
    // Row r="5" is the last one and has index 4. Finding it proves that the scan reached the end,
    // as otherwise two equal error texts would pass for equal records.
    EXPECT_NE(expected.find("row 4 "), std::string::npos) << expected;
    // Past the rows: every row was given by the plain reader before it stops.
    for (std::string_view late : {"<!-- late -->", "<?pi late?>"}) {
        EXPECT_EQ(scanned(plain + std::string(late)), expected) << late;
        std::string inside = plain;
        // The insertion comes after sheetData has closed, so no recorded offset moves and the full
        // text can be compared.
        inside.insert(inside.rfind("</worksheet>"), late);
        EXPECT_EQ(scanned(inside), expected) << late;
    }
    // Within the rows: the offsets from there on move, the records stay.
    std::string cdata = plain;
    // The CDATA form is 12 characters longer and sits in the third row. Offsets in the two rows
    // before it hold, while those behind it shift by 12.
    cdata.replace(cdata.find("<v>7</v>"), 8, "<v><![CDATA[7]]></v>");
    const std::string with_cdata = scanned(cdata);
    // Cuts out the rows with index 0 and 1. The heading line is left out as well, because the end
    // offset of sheetData in it has moved.
    const auto first_rows = [](const std::string& text) {
        return text.substr(text.find("row 0 "), text.find("row 2 ") - text.find("row 0 "));
    };
    EXPECT_EQ(first_rows(with_cdata), first_rows(expected));
    // The cell has no reference of its own and is placed at A3; its value is the bare 7 without
    // the CDATA marks.
    EXPECT_NE(with_cdata.find("A3 type=- value=\"7\""), std::string::npos) << with_cdata;
}

TEST(SheetReader, FailsAsTheGeneralReaderDoesWhereverThePartBreaks) {
    const std::string plain = fmt::format("{}{}{}", head, rows, tail);
    // Each from must occur in the plain part, since replace throws when find comes back
    // empty-handed. In the first case the opened row 6 is still open when </sheetData> arrives,
    // hence the mismatched tag.
    const struct {
        std::string_view from;
        std::string_view to;
        std::string_view error;
    } cases[] = {
        {"<row r=\"6\" spans=\"1:3\"/>", "<row r=\"6\">", "mismatched tag"},
        {"<v>7</v>", "<v>\x01</v>", "not well-formed"},
        {"<v>7</v>", "<v>&nbsp;</v>", "unknown entity"},
        {"<c r=\"A5\" t='e'>", "<c r=\"A5\" t='e' t='s'>", "duplicate attribute"},
        {"</worksheet>", "</worksheet>junk", "junk after document element"},
    };
    for (const auto& c : cases) {
        std::string broken = plain;
        broken.replace(broken.find(c.from), c.from.size(), c.to);
        const std::string got = scanned(broken);
        EXPECT_TRUE(got.starts_with("error: ")) << c.to << ": " << got;
        EXPECT_NE(got.find(c.error), std::string::npos) << c.to << ": " << got;
        // A comment early sends the whole part to the general reader: the same error.
        std::string general = broken;
        // The comment goes ahead of the root element, so the part leaves the plain form before any
        // row is read.
        general.insert(general.find("<worksheet"), "<!-- -->");
        const std::string expected = scanned(general);
        // Only the message up to " (line" is compared, because the added comment moves the
        // position of the error.
        EXPECT_EQ(got.substr(0, got.find(" (line")), expected.substr(0, expected.find(" (line"))) << c.to;
    }
}

// Reading stops after the digits, so A1x and A1:B2 both give A1, but nothing may stand before the
// reference. XFD1048576 is the last cell, and one column or row more gives no result. ZZ is 26 *
// 26 + 26 = 702, stored as 701.
TEST(SheetReader, CellReferencesReadAsTheirPrefix) {
    const struct {
        std::string_view text;
        std::optional<CellRef> at;
    } cases[] = {
        {"A1", CellRef{0, 0}},
        {"B2", CellRef{1, 1}},
        {"XFD1048576", CellRef{1048575, 16383}},
        {"XFE1", std::nullopt},
        {"A1048577", std::nullopt},
        {"A0", std::nullopt},
        {"A01", CellRef{0, 0}},
        {"a1", CellRef{0, 0}},
        {"$C$3", CellRef{2, 2}},
        {"AAAA1", std::nullopt},
        {"A1x", CellRef{0, 0}},
        {"A1:B2", CellRef{0, 0}},
        {"A", std::nullopt},
        {"1", std::nullopt},
        {"", std::nullopt},
        {"A12345678", std::nullopt},
        {"ZZ99", CellRef{98, 701}},
        {" A1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan::a1_prefix(c.text), c.at) << c.text;
}

// A value as the loader types it, written with and without space around.
TEST(SheetReader, ValuesTypeAsWrittenWithOrWithoutSpaceAround) {
    // An empty type means that the cell has no t attribute. Space around a number is ignored, but
    // text that fails to read as a number keeps it: " 1.5 " becomes 1.5 and " x " stays " x ". A
    // lone minus sign is text and not an error, a number too large becomes infinity, and the
    // unknown type q reads as if no type were given.
    const struct {
        std::string_view type;
        std::string_view value;
        CellValue expected;
    } cases[] = {
        {"", "1.5", CellValue::number(1.5)},
        {"n", " 1.5 ", CellValue::number(1.5)},
        {"", "\t2\n", CellValue::number(2)},
        {"n", "+3", CellValue::number(3)},
        {"", "-0", CellValue::number(-0.0)},
        {"", "007", CellValue::number(7)},
        {"", "-12", CellValue::number(-12)},
        {"", "123456789012345", CellValue::number(123456789012345.0)},
        {"", "12345678901234567", CellValue::number(12345678901234567.0)},
        {"", "-", CellValue::text("-")},
        {"", "--1", CellValue::text("--1")},
        {"", "1.", CellValue::number(1)},
        {"", "1e400", CellValue::number(std::numeric_limits<double>::infinity())},
        {"", "x", CellValue::text("x")},
        {"n", " x ", CellValue::text(" x ")},
        {"", "1 2", CellValue::text("1 2")},
        {"", " ", CellValue()},
        {"", "", CellValue()},
        {"", "\xC2\xA0" "5\xC2\xA0", CellValue::number(5)},
        {"", "\xD9\xA1", CellValue::text("\xD9\xA1")},
        {"b", " 1 ", CellValue::boolean(true)},
        {"b", "0", CellValue::boolean(false)},
        {"e", " #N/A ", CellValue::error("#N/A")},
        {"str", " a ", CellValue::text(" a ")},
        {"s", " 0 ", CellValue::text("first")},
        {"s", "1", CellValue::error("#REF!")},
        {"q", "7", CellValue::number(7)},
    };
    for (const auto& c : cases) {
        // A new book for each case keeps one value from reaching the next.
        fixture::Book book;
        const std::string type = c.type.empty() ? "" : fmt::format(" t=\"{}\"", c.type);
        book.sheets.emplace_back("S", fixture::worksheet(fmt::format("<row r=\"1\"><c r=\"A1\"{}><v>{}</v></c></row>", type, c.value)));
        // The table has a single string, so index 0 gives "first" and index 1 points past the end
        // and becomes #REF!.
        book.shared = fmt::format("<sst xmlns=\"{}\"><si><t>first</t></si></sst>", fixture::main_ns);
        auto loaded = book.load();
        ASSERT_TRUE(loaded) << c.value << ": " << loaded.error().text();
        const Cell* cell = loaded->sheets[0].cell(CellRef{0, 0});
        // A blank value may leave no cell in the sheet at all, which counts here as an empty
        // value.
        const CellValue got = cell ? cell->value : CellValue();
        EXPECT_EQ(got, c.expected) << c.type << " \"" << c.value << "\"";
    }
}


// The part as sheet_in_pieces reads it, its pieces' rows joined in order;
// "refused" when it leaves the part to sheet().
std::string scanned_in_pieces(std::string_view xml, std::size_t pieces) {
    // Each piece collects into its own list, so the rows can be joined in piece order whatever
    // order the callbacks come in. The at call throws if a piece number reaches the count asked
    // for.
    std::vector<std::vector<scan::ScannedRow>> rows(pieces);
    auto sheet = scan::sheet_in_pieces(xml, pieces, [&](std::size_t i, scan::ScannedRow& row) { rows.at(i).push_back(std::move(row)); });
    if (!sheet)
        return "refused";
    // The rows go into the sheet record itself, so that described prints them just as it does for
    // a scan of the whole part.
    for (auto& piece : rows)
        for (auto& row : piece)
            sheet->rows.push_back(std::move(row));
    return described(*sheet);
}

// Fills {0} in the unit with 1 up to times. The unit is known only at run time, which is why it
// needs fmt::runtime, and any other brace in it would be read as a field.
std::string repeated(std::string_view unit, int times) {
    std::string out;
    for (int i = 1; i <= times; ++i)
        out += fmt::format(fmt::runtime(unit), i);
    return out;
}

// Must be defined before pieces_cases: both are built at start-up in the order they appear, and
// the table uses this string. The last cell has no reference and so falls in column E, after D.
const std::string numbered_row =
    "<row r=\"{0}\" ht=\"18\"><c r=\"A{0}\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B{0}\"><f t=\"shared\" si=\"0\"/><v> 2.5 </v></c>"
    "<c r=\"C{0}\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a &amp; b&#x41;</t><rPh><t>ph</t></rPh></is></c>"
    "<c r=\"D{0}\"><f>SUM(A{0}:C{0})&lt;1</f><v></v></c><c><v>7</v></c></row>\n";

// The label becomes part of the test name, so it has to be unique and made of letters, digits and
// underscores.
struct PiecesCase {
    const char* label;
    std::string xml;
    // Read in pieces, or left to sheet().
    bool read;
};

// Text in after lands between the end of sheetData and the end of the worksheet, for content that
// follows the rows.
std::string part(std::string_view rows, std::string_view after = "") {
    return fmt::format("{}{}</sheetData>{}</worksheet>", head, rows, after);
}

// All of these parts are well formed; read says only whether they can be split. A row without a
// number takes its index from the row before it, so a part made of such rows is refused, while one
// among numbered rows is read. Row numbers that repeat or go back do no harm. Comments, CDATA,
// merges among the rows, rows outside sheetData or nested in other elements, and another encoding
// each leave the part to sheet().
const PiecesCase pieces_cases[] = {
    {"numbered_rows", part(repeated(numbered_row, 60)), true},
    {"rows_in_any_order", part(repeated("<row r=\"{0}\"><c r=\"A9\"><v>{0}</v></c></row><row r=\"1\"><c/></row>", 60)), true},
    {"rows_without_number_inside_pieces",
     part(repeated("<row r=\"{0}0\"><c r=\"A1\"/></row><row spans=\"1:1\"><c><v>{0}</v></c></row>", 1) +
          repeated(numbered_row, 40)),
     true},
    {"cell_past_the_edge", part(repeated(numbered_row, 30) + "<row r=\"99\"><c r=\"XFD99\"/><c><v>1</v></c></row>" +
                                repeated(numbered_row, 30)),
     true},
    {"prefixed_names",
     fmt::format("<x:worksheet xmlns:x=\"{}\"><x:sheetData>{}</x:sheetData></x:worksheet>", fixture::main_ns,
                 repeated("<x:row r=\"{0}\"><x:c r=\"A{0}\"><x:v>{0}</x:v></x:c></x:row>", 80)),
     true},
    {"rows_without_number", part(repeated("<row><c><v>{0}</v></c></row>", 80)), false},
    {"comment_between_rows", part(repeated(numbered_row, 30) + "<!-- x -->" + repeated(numbered_row, 30)), false},
    {"cdata_value", part(repeated(numbered_row, 30) + "<row r=\"99\"><c><v><![CDATA[1]]></v></c></row>"), false},
    {"merge_among_rows", part(repeated(numbered_row, 30) + "<mergeCell ref=\"A1:B1\"/>" + repeated(numbered_row, 30)), false},
    {"row_after_sheet_data", part(repeated(numbered_row, 60), "<row r=\"99\"/>"), false},
    {"second_sheet_data", part(repeated(numbered_row, 30) + "</sheetData><sheetData>" + repeated(numbered_row, 30)), false},
    {"rows_inside_other_elements", part(repeated("<row r=\"{0}\"><ext><row r=\"{0}\"/><row r=\"{0}\"/></ext></row>", 80)), false},
    {"comment_after_the_root", part(repeated(numbered_row, 60)) + "<!-- x -->", false},
    {"latin1_declaration",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + part(repeated(numbered_row, 60)).substr(head.find('\n') + 1), false},
};

class SheetPieces : public testing::TestWithParam<PiecesCase> {};

// The scan of the whole part is the reference. Since the compared text holds offsets, those from a
// later piece must count from the start of the part and not of the piece.
TEST_P(SheetPieces, GiveTheRecordsOfTheWholePartOrLeaveItWhole) {
    const PiecesCase& c = GetParam();
    const std::string whole = scanned(c.xml);
    // Makes sure the case itself can be read, so that "refused" cannot hide a broken part.
    ASSERT_FALSE(whole.starts_with("error")) << whole;
    // Different counts move the cuts to different places in the rows.
    for (std::size_t pieces : {2, 3, 7}) {
        const std::string got = scanned_in_pieces(c.xml, pieces);
        EXPECT_EQ(got, c.read ? whole : "refused") << pieces << " pieces";
    }
    // A single piece is refused for every case, including those that can be read in several.
    EXPECT_EQ(scanned_in_pieces(c.xml, 1), "refused");
}

INSTANTIATE_TEST_SUITE_P(SheetReader, SheetPieces, testing::ValuesIn(pieces_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace core::workbook
