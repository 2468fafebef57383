/*
 * Holds the fixed XML of a minimal workbook with one empty sheet, and hands it out either as
 * single parts or as the full list of package entries. The parts refer to each other by path and
 * relationship id, so a renamed path or id has to change in every part that mentions it.
 */
#include "core/xlsx/xlsx.hpp"

namespace core::workbook::template_parts {

namespace {

// Macros rather than constants, because only literals join with their neighbours at compile time.
// They are undefined again below.
#define RAVILO_XML_DECLARATION "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
#define RAVILO_MAIN_NS "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
#define RAVILO_REL_NS "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
#define RAVILO_PACKAGE_REL_NS "http://schemas.openxmlformats.org/package/2006/relationships"

// Each override names a part of blank_entries, here with a leading slash that the entry paths
// there do not have.
constexpr std::string_view content_types =
    RAVILO_XML_DECLARATION
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

// The target is relative to the package root, while those in workbook_rels are relative to xl/.
constexpr std::string_view root_rels =
    RAVILO_XML_DECLARATION
    "<Relationships xmlns=\"" RAVILO_PACKAGE_REL_NS "\">"
    "<Relationship Id=\"rId1\" Type=\"" RAVILO_REL_NS "/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// The workbook part around its one sheet name.
constexpr std::string_view workbook_head =
    RAVILO_XML_DECLARATION
    "<workbook xmlns=\"" RAVILO_MAIN_NS "\" xmlns:r=\"" RAVILO_REL_NS "\">"
    "<bookViews><workbookView/></bookViews><sheets><sheet name=\"";
// The r:id must match the worksheet relationship in workbook_rels, which is how the sheet's part
// is found.
constexpr std::string_view workbook_tail = "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

constexpr std::string_view workbook_rels =
    RAVILO_XML_DECLARATION
    "<Relationships xmlns=\"" RAVILO_PACKAGE_REL_NS "\">"
    "<Relationship Id=\"rId1\" Type=\"" RAVILO_REL_NS "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"" RAVILO_REL_NS "/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// Ids are positions counted from 0, so the one cell format uses the first font, fill and border,
// and each count must equal the number of children. Spreadsheet programs reserve the first two
// fills, none and gray125, so a new fill belongs after them. Styles::parse reads this as one
// format without a number-format code, as its id is 0.
constexpr std::string_view styles =
    RAVILO_XML_DECLARATION
    "<styleSheet xmlns=\"" RAVILO_MAIN_NS "\">"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    "</styleSheet>";

// The schema fixes the order of these children: sheetData has to come after sheetFormatPr and
// before pageMargins.
constexpr std::string_view worksheet =
    RAVILO_XML_DECLARATION
    "<worksheet xmlns=\"" RAVILO_MAIN_NS "\" xmlns:r=\"" RAVILO_REL_NS "\">"
    R"(<dimension ref="A1"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>)"
    R"(<sheetFormatPr defaultRowHeight="15"/><sheetData/>)"
    R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
    "</worksheet>";

#undef RAVILO_XML_DECLARATION
#undef RAVILO_MAIN_NS
#undef RAVILO_REL_NS
#undef RAVILO_PACKAGE_REL_NS

} // namespace

// Both views point at static data, so they stay valid for the whole run.
std::string_view empty_worksheet() { return worksheet; }
std::string_view default_styles() { return styles; }

std::vector<std::pair<std::string, std::string>> blank_entries() {
    std::string workbook(workbook_head);
    // This name goes into an attribute as it is; one holding &, < or a double quote would need
    // escaping first.
    workbook += "Sheet1";
    workbook += workbook_tail;
    return {
        {"[Content_Types].xml", std::string(content_types)},
        {"_rels/.rels", std::string(root_rels)},
        {"xl/workbook.xml", std::move(workbook)},
        {"xl/_rels/workbook.xml.rels", std::string(workbook_rels)},
        {"xl/styles.xml", std::string(styles)},
        {"xl/worksheets/sheet1.xml", std::string(worksheet)},
    };
}

} // namespace core::workbook::template_parts
