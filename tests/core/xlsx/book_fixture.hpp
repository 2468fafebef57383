// Small hand-written workbooks: the parts a test names, around a fixed
// package skeleton.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/xlsx/xlsx.hpp"

namespace core::workbook::fixture {

// Assembles small xlsx packages from strings, so that a test supplies only the markup it cares
// about. A test fills a Book, whose entries become named part texts, then package bytes, then a
// loaded Workbook; it may stop at any stage, for instance to alter the entries before building.
// Texts go in as given, without escaping or checking, which lets tests use odd markup.
inline constexpr std::string_view main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Wraps row markup in a worksheet part. The text in before lands ahead of sheetData, where a
// dimension or sheetViews belongs, and after lands behind it, where mergeCells belongs. The r
// prefix is declared so that either may use relationship ids.
inline std::string worksheet(std::string_view sheet_data, std::string_view after = "", std::string_view before = "") {
    return std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + std::string(main_ns) + "\" xmlns:r=\"" +
           std::string(rel_ns) + "\">" + std::string(before) + "<sheetData>" + std::string(sheet_data) +
           "</sheetData>" + std::string(after) + "</worksheet>";
}

// Sheet position decides everything else about a sheet: the first gets sheetId 1, rId1 and
// sheet1.xml, the second 2, rId2 and sheet2.xml. Names are put into an attribute unescaped, so
// they must already be valid there.
struct Book {
    // (name, sheet part text) in workbook order, parts xl/worksheets/sheetN.xml.
    std::vector<std::pair<std::string, std::string>> sheets;
    // An unset optional leaves out the part and its relationship alike; an empty string still
    // writes both, with an empty part.
    std::optional<std::string> shared;
    std::optional<std::string> styles;
    // Inserted between the sheets list and calcPr, so it suits elements such as definedNames that
    // the schema places there.
    std::string workbook_extra;
    std::vector<std::pair<std::string, std::string>> extra_parts;
    bool calc_chain = false;

    std::vector<std::pair<std::string, std::string>> entries() const {
        std::string types = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"m\"/>";
        std::string sheets_xml;
        std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        std::vector<std::pair<std::string, std::string>> out;
        // One pass writes the three mentions of each sheet, in the workbook, its relationships and
        // the content types, so that they agree on the same number.
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            std::string n = std::to_string(i + 1);
            sheets_xml += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
            rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + std::string(rel_ns) + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
            types += "<Override PartName=\"/xl/worksheets/sheet" + n + ".xml\" ContentType=\"w\"/>";
        }
        if (shared) {
            rels += "<Relationship Id=\"rIdS\" Type=\"" + std::string(rel_ns) + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
            types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"s\"/>";
        }
        // Styles get no content type override, so the default for the xml extension applies to
        // that part.
        if (styles)
            rels += "<Relationship Id=\"rIdT\" Type=\"" + std::string(rel_ns) + "/styles\" Target=\"styles.xml\"/>";
        if (calc_chain) {
            rels += "<Relationship Id=\"rIdC\" Type=\"" + std::string(rel_ns) + "/calcChain\" Target=\"calcChain.xml\"/>";
            types += "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"c\"/>";
        }
        rels += "</Relationships>";
        types += "</Types>";
        out.emplace_back("[Content_Types].xml", types);
        out.emplace_back("_rels/.rels",
                         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"" + std::string(rel_ns) + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        out.emplace_back("xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + std::string(main_ns) + "\" xmlns:r=\"" +
                                                std::string(rel_ns) + "\"><sheets>" + sheets_xml + "</sheets>" + workbook_extra +
                                                "<calcPr calcId=\"1\"/></workbook>");
        out.emplace_back("xl/_rels/workbook.xml.rels", rels);
        for (std::size_t i = 0; i < sheets.size(); ++i)
            out.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheets[i].second);
        if (shared)
            out.emplace_back("xl/sharedStrings.xml", *shared);
        if (styles)
            out.emplace_back("xl/styles.xml", *styles);
        if (calc_chain)
            out.emplace_back("xl/calcChain.xml", "<calcChain xmlns=\"" + std::string(main_ns) + "\"><c r=\"A1\" i=\"1\"/></calcChain>");
        // Extra parts are appended as they are, without a relationship or content type override,
        // and a name already used above is not replaced but listed a second time.
        for (const auto& part : extra_parts)
            out.push_back(part);
        return out;
    }

    // Dereferences the build result unchecked, so the entries must make a package that can be
    // built.
    std::vector<std::byte> bytes() const { return *package::build(entries()); }
    Result<Workbook> load() const { return Workbook::from_bytes(bytes()); }
};

// The view points into the given vector and is valid only while that vector lives unchanged.
inline std::string_view text_of(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace core::workbook::fixture
