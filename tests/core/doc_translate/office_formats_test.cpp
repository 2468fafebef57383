// Units of presentations, workbooks and OpenDocument files that LibreOffice
// wrote from small flat OpenDocument sources.
#include <gtest/gtest.h>

#include "plan_fixture.hpp"

namespace core::doc_translate::format {
namespace {

using testing_fixture::FoundUnit;
using testing_fixture::TempDir;

// Each cell tries one rule: "Olma" stands on both sheets, 5 is a number, "Yozuv" is the stored
// result of a formula, and the empty first cell of Data moves its texts to B1 and C1. The literal
// starts right at `<?xml`, as an XML declaration must be the very first thing in a file. The flat
// form keeps the whole document in one file, so a string is enough to describe it.
constexpr std::string_view spreadsheet_source = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="Savdo">
<table:table-row><table:table-cell office:value-type="string"><text:p>Olma</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Nok</text:p></table:table-cell><table:table-cell table:formula="of:=&quot;Yozuv&quot;" office:value-type="string" office:string-value="Yozuv"><text:p>Yozuv</text:p></table:table-cell></table:table-row>
</table:table>
<table:table table:name="Data">
<table:table-row><table:table-cell/><table:table-cell office:value-type="string"><text:p>Olma</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Uzum</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)";

// The second page holds a text box, then a table, then notes, so the order of units within one
// slide can be checked. The table's second row starts with an empty cell: "Jadval" must be counted
// as cell 2 although nothing comes before it. Both pages have notes, which shows that each note
// stays with its own slide.
constexpr std::string_view presentation_source = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation>
<draw:page draw:name="p1">
<draw:frame svg:x="1cm" svg:y="1cm" svg:width="10cm" svg:height="2cm"><draw:text-box><text:p>Birinchi slayd</text:p></draw:text-box></draw:frame>
<presentation:notes><draw:frame svg:x="1cm" svg:y="10cm" svg:width="10cm" svg:height="2cm" presentation:class="notes"><draw:text-box><text:p>Birinchi izoh</text:p></draw:text-box></draw:frame></presentation:notes>
</draw:page>
<draw:page draw:name="p2">
<draw:frame svg:x="1cm" svg:y="1cm" svg:width="10cm" svg:height="2cm"><draw:text-box><text:p>Ikkinchi slayd</text:p></draw:text-box></draw:frame>
<draw:frame svg:x="1cm" svg:y="5cm" svg:width="10cm" svg:height="4cm"><table:table><table:table-column/><table:table-column/><table:table-row><table:table-cell><text:p>Ustun</text:p></table:table-cell><table:table-cell><text:p>Qator</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell/><table:table-cell><text:p>Jadval</text:p></table:table-cell></table:table-row></table:table></draw:frame>
<presentation:notes><draw:frame svg:x="1cm" svg:y="10cm" svg:width="10cm" svg:height="2cm" presentation:class="notes"><draw:text-box><text:p>Ikkinchi izoh</text:p></draw:text-box></draw:frame></presentation:notes>
</draw:page>
</office:presentation></office:body></office:document>
)";

// The bold span lies in the middle of a sentence and must not split it into several units. The
// header and footer sit in the master page, which stands before the body here, although their
// units are expected after it. The table has two rows of two cells, enough to tell row numbers
// from cell numbers.
constexpr std::string_view text_source = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style><style:page-layout style:name="pm1"/></office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>Yuqori matn</text:p></style:header><style:footer><text:p>Pastki matn</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>
<text:h text:outline-level="1">Hisobot</text:h>
<text:p>Salom <text:span text:style-name="T1">qalin</text:span> dunyo</text:p>
<table:table table:name="J1"><table:table-column table:number-columns-repeated="2"/><table:table-row><table:table-cell office:value-type="string"><text:p>Bir</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Ikki</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell office:value-type="string"><text:p>Uch</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>To'rt</text:p></table:table-cell></table:table-row></table:table>
<text:p>Oxiri</text:p>
</office:text></office:body></office:document>
)";

// Converts `source` with LibreOffice to `extension` and lists the units of the result.
void expect_units(std::string_view name, std::string_view source, std::string_view extension, DocFormat format,
                  const std::vector<FoundUnit>& expected) {
    // A directory of its own for each call, so tests that use the same file name do not overwrite
    // each other's source or result.
    TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LibreOffice opens it.
    std::ofstream(dir.path() / name) << source;
    // The extension serves twice: as the conversion filter, leaving LibreOffice to choose its
    // usual one for that type, and as the extension of the file to look for.
    const auto path = testing_fixture::soffice_to(dir, name, extension, extension);
    // A fatal failure returns from this function only, not from the calling test. It is needed
    // because the next line dereferences `path`.
    ASSERT_TRUE(path) << "LibreOffice did not write " << extension;
    // The whole list is compared, so an extra unit or a changed order fails as well as a lost one.
    // The extension in the message tells which conversion it was.
    EXPECT_EQ(testing_fixture::units_of(testing_fixture::read_file(*path), format), expected) << extension;
}

// A workbook keeps a text once in its shared strings, however many cells use it, so "Olma" is one
// unit and Data B1 is absent from the list. Translating that one entry changes both cells. The
// number 5 is no unit either.
TEST(OfficeFormats, WorkbookSharedStringsLandOnTheirFirstCell) {
    // "Olma" is used on both sheets: Savdo comes first. The formula's result is no unit.
    expect_units("book.fods", spreadsheet_source, "xlsx", DocFormat::Spreadsheet,
                 {{"sheet Savdo / A1", "Olma"}, {"sheet Savdo / A2", "Nok"}, {"sheet Data / C1", "Uzum"}});
}

// Here each cell holds its own text, so "Olma" appears once for each sheet, unlike in the workbook
// above. The footer comes last, after the cells of all sheets, and keeps the space before the page
// number, while the number itself is not part of the text.
TEST(OfficeFormats, OpenDocumentSpreadsheetCells) {
    // The default page footer LibreOffice writes ("Page" and a page-number field) is text too.
    expect_units("book.fods", spreadsheet_source, "ods", DocFormat::Odf,
                 {{"sheet Savdo / A1", "Olma"},
                  {"sheet Savdo / A2", "Nok"},
                  {"sheet Data / B1", "Olma"},
                  {"sheet Data / C1", "Uzum"},
                  {"footer 1 / flow", "Page "}});
}

// One list serves both presentation formats, so they must agree on labels and order: a slide's
// text boxes, its table cells row by row, then its notes, before the next slide begins. The empty
// cell at row 2, cell 1 gives no unit but still counts.
const std::vector<FoundUnit> deck_units = {
    {"slide 1 / flow", "Birinchi slayd"}, {"notes 1 / flow", "Birinchi izoh"},
    {"slide 2 / flow", "Ikkinchi slayd"}, {"slide 2 / table 1 1 1", "Ustun"},
    {"slide 2 / table 1 1 2", "Qator"},   {"slide 2 / table 1 2 2", "Jadval"},
    {"notes 2 / flow", "Ikkinchi izoh"},
};

// This format keeps notes in parts of their own, apart from the slides, yet each must be listed
// straight after the slide it belongs to.
TEST(OfficeFormats, PresentationSlidesTablesAndNotes) {
    expect_units("deck.fodp", presentation_source, "pptx", DocFormat::Presentation, deck_units);
}

// Here the notes are nested inside the page element, so the expected order is simply that of the
// document.
TEST(OfficeFormats, OpenDocumentPresentationPagesAndNotes) {
    expect_units("deck.fodp", presentation_source, "odp", DocFormat::Odf, deck_units);
}

// Table labels give table, row and cell, so "Uch" in the second row is 1 2 1. The sentence with
// the bold word comes back whole as one unit. Text after the table returns to the body flow, and
// the 1 in the header and footer labels is the master page's number.
TEST(OfficeFormats, OpenDocumentTextBodyThenHeadersAndFooters) {
    expect_units("report.fodt", text_source, "odt", DocFormat::Odf,
                 {{"body / flow", "Hisobot"},
                  {"body / flow", "Salom qalin dunyo"},
                  {"body / table 1 1 1", "Bir"},
                  {"body / table 1 1 2", "Ikki"},
                  {"body / table 1 2 1", "Uch"},
                  {"body / table 1 2 2", "To'rt"},
                  {"body / flow", "Oxiri"},
                  {"header 1 / flow", "Yuqori matn"},
                  {"footer 1 / flow", "Pastki matn"}});
}

} // namespace
} // namespace core::doc_translate::format
