/*
 * Feeds hand-written XML through a locator and checks which paragraphs come out, under which
 * location label and in what order. `units()` is the common path: it builds a locator from a
 * `LocatorSpec`, runs `scan::scan` with a vocabulary and flattens the result to label and plain
 * text. `worksheet()` wraps spreadsheet rows for it, while the ODF and shared-string tests pass
 * whole parts. The cell reference and catalog key tests call their functions directly.
 */
#include "core/doc_translate/locator.hpp"

#include <gtest/gtest.h>

#include "core/doc_translate/plan.hpp"
#include "plan_fixture.hpp"

namespace core::doc_translate::locate {
namespace {

using testing_fixture::FoundUnit;

// Adjacent raw literals join into one string, so each but the last ends in a space to keep the
// attributes apart. The samples put it on their root element, which binds the prefixes for
// everything inside.
constexpr std::string_view odf_namespaces =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
    R"(xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")";

// ASSERT macros need a function that returns void, so a failed scan is recorded with EXPECT and
// yields an empty list, which then also differs from what the caller expects. The error text is
// read only when the check fails.
std::vector<FoundUnit> units(std::string_view xml, const format::LocatorSpec& spec, const scan::Vocabulary& vocabulary) {
    // Built anew on each call, so row, table and page counts never carry over from one sample to
    // the next.
    const auto locator = spec.build();
    const auto found = scan::scan(xml, vocabulary, *locator);
    EXPECT_TRUE(found) << found.error().text();
    std::vector<FoundUnit> out;
    if (found)
        for (const auto& scanned : *found)
            out.push_back({testing_fixture::label(scanned.paragraph.location()), scanned.paragraph.plain()});
    return out;
}

// The `<is>` after `sheetData` belongs to no cell. No expected list names "Outside", so each use
// also checks that such text is left out.
std::vector<FoundUnit> worksheet(std::string_view rows) {
    const auto xml = fmt::format(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                                 "<sheetData>{}</sheetData><is><t>Outside</t></is></worksheet>",
                                 rows);
    // The sheet name in the labels comes from the spec, since the markup above holds none.
    return units(xml, {format::LocatorSpec::Worksheet{"Savdo"}}, scan::sheet_vocabulary());
}

// `attributes` is pasted straight after `<c`, so a non-empty value must begin with a space: `
// r="b1"` gives `<c r="b1" t="inlineStr">`.
std::string inline_cell(std::string_view attributes, std::string_view text) {
    return fmt::format(R"(<c{} t="inlineStr"><is><t>{}</t></is></c>)", attributes, text);
}

// The letters have no zero digit: 26 is Z, 27 = 1*26+1 is AA, 702 = 26*26+26 is ZZ and 703 =
// 676+26+1 is AAA. 16384 = 24*676+6*26+4 gives XFD. Column 0 writes no letters, leaving the bare
// row number.
TEST(CellReference, WritesBijectiveColumnLetters) {
    const std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> cases = {
        {1, 1, "A1"}, {26, 3, "Z3"}, {27, 1, "AA1"}, {28, 1, "AB1"}, {702, 9, "ZZ9"}, {703, 1, "AAA1"},
        {3, 12, "C12"}, {0, 5, "5"}, {16384, 1048576, "XFD1048576"},
    };
    for (const auto& [column, row, reference] : cases)
        EXPECT_EQ(cell_reference(column, row), reference) << column << "," << row;
}

// A row or cell without `r` takes the place after the previous one, and an empty cell still uses
// up its column: after row 5 comes row 6, where `<c/>` is A and the text lands in B6. In the last
// sample row "x" becomes 1 and cell "7" becomes A. "b1" keeps its small letter in the label yet
// still sets the column, so C1 follows. "+3" is read as row 3, as counting on would give 2.
TEST(WorksheetLocator, CountsCellsOnFromMissingReferences) {
    // Text outside cells (and so outside any reference) is never placed.
    EXPECT_EQ(worksheet(R"(<row r="5">)" + inline_cell("", "Birinchi") + "</row><row><c/>" + inline_cell("", "Ikkinchi") +
                        "</row>"),
              (std::vector<FoundUnit>{{"sheet Savdo / A5", "Birinchi"}, {"sheet Savdo / B6", "Ikkinchi"}}));
    // An explicit reference resets the count even on a cell without text: after C12 the next cell
    // is D12.
    EXPECT_EQ(worksheet(R"(<row r="12"><c r="C12"/>)" + inline_cell("", "Keyingi") + "</row>"),
              (std::vector<FoundUnit>{{"sheet Savdo / D12", "Keyingi"}}));
    // Malformed references fall back to counting on; a reference is kept as written.
    EXPECT_EQ(worksheet(R"(<row r="x"><c r="7"/>)" + inline_cell(R"( r="b1")", "Kichik") + inline_cell("", "Yana") +
                        R"(</row><row r="+3">)" + inline_cell("", "Plyus") + "</row>"),
              (std::vector<FoundUnit>{{"sheet Savdo / b1", "Kichik"}, {"sheet Savdo / C1", "Yana"},
                                      {"sheet Savdo / A3", "Plyus"}}));
}

// Repeat counts must move the position on, or every later address in the sheet would be wrong. The
// repeated row still gives one unit, placed at the first row it covers.
TEST(OdfContentLocator, SpreadsheetCellsCountRepeatsAndSkipFormulas) {
    const auto xml = fmt::format(
        R"(<office:document-content {}><office:body><office:spreadsheet><table:table table:name="Savdo">)"
        R"(<table:table-row table:number-rows-repeated="4"><table:table-cell><text:p>Takror</text:p></table:table-cell></table:table-row>)"
        R"(<table:table-row><table:table-cell table:number-columns-repeated="2"/><table:table-cell><text:p>Uchinchi</text:p></table:table-cell>)"
        R"(<table:covered-table-cell/><table:table-cell table:formula="of:=&quot;x&quot;"><text:p>Formula</text:p></table:table-cell>)"
        R"(<table:table-cell><text:p>Oxirgi</text:p></table:table-cell></table:table-row></table:table>)"
        R"(<text:p>Tashqarida</text:p><table:table><table:table-row><table:table-cell><text:p>Nomsiz</text:p></table:table-cell>)"
        R"(</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>)",
        odf_namespaces);
    // Four repeats cover rows 1 to 4, so the second row is 5. There the repeated empty cell takes
    // A and B, "Uchinchi" is C, the covered cell D and the formula cell E, which leaves F for
    // "Oxirgi". The paragraph between the tables has no cell and no unit. The second table starts
    // again at A1 under an empty name.
    EXPECT_EQ(units(xml, {format::LocatorSpec::OdfContent{}}, scan::odf_vocabulary()),
              (std::vector<FoundUnit>{{"sheet Savdo / A1", "Takror"},
                                      {"sheet Savdo / C5", "Uchinchi"},
                                      {"sheet Savdo / F5", "Oxirgi"},
                                      {"sheet  / A1", "Nomsiz"}}));
}

// The notes element sits inside its page, so it takes the page's number and does not advance the
// count.
TEST(OdfContentLocator, PresentationNotesBelongToTheirPage) {
    std::string pages;
    for (int n = 1; n <= 3; ++n)
        pages += fmt::format(R"(<draw:page><draw:frame><draw:text-box><text:p>Sahifa {0}</text:p></draw:text-box></draw:frame>)"
                             R"(<presentation:notes><draw:frame><draw:text-box><text:p>Izoh {0}</text:p></draw:text-box>)"
                             R"(</draw:frame></presentation:notes></draw:page>)",
                             n);
    // A page without notes whose only text is in a table. The empty first cell counts, so "Katak"
    // is table 1, row 1, cell 2.
    pages += R"(<draw:page><table:table><table:table-row><table:table-cell/><table:table-cell><text:p>Katak</text:p>)"
             R"(</table:table-cell></table:table-row></table:table></draw:page>)";
    const auto xml = fmt::format(R"(<office:document-content {}><office:body><office:presentation>{})"
                                 R"(</office:presentation></office:body></office:document-content>)",
                                 odf_namespaces, pages);
    EXPECT_EQ(units(xml, {format::LocatorSpec::OdfContent{}}, scan::odf_vocabulary()),
              (std::vector<FoundUnit>{{"slide 1 / flow", "Sahifa 1"}, {"notes 1 / flow", "Izoh 1"},
                                      {"slide 2 / flow", "Sahifa 2"}, {"notes 2 / flow", "Izoh 2"},
                                      {"slide 3 / flow", "Sahifa 3"}, {"notes 3 / flow", "Izoh 3"},
                                      {"slide 4 / table 1 1 2", "Katak"}}));
}

// The outer table's number, row and cell must outlive the inner table. "Ichki" is in table 2,
// numbered in order of opening, and "Davomi" then goes on in table 1 at cell 2. Once both have
// closed, text is plain body flow again.
TEST(OdfContentLocator, TextTablesNestAndResume) {
    const auto xml = fmt::format(
        R"(<office:document-content {}><office:body><office:text><text:h>Sarlavha</text:h><table:table>)"
        R"(<table:table-row><table:table-cell><text:p>Tashqi</text:p><table:table><table:table-row><table:table-cell/>)"
        R"(<table:table-cell><text:p>Ichki</text:p></table:table-cell></table:table-row></table:table></table:table-cell>)"
        R"(<table:table-cell><text:p>Davomi</text:p></table:table-cell></table:table-row></table:table>)"
        R"(<text:p>Keyin</text:p></office:text></office:body></office:document-content>)",
        odf_namespaces);
    EXPECT_EQ(units(xml, {format::LocatorSpec::OdfContent{}}, scan::odf_vocabulary()),
              (std::vector<FoundUnit>{{"body / flow", "Sarlavha"}, {"body / table 1 1 1", "Tashqi"},
                                      {"body / table 2 1 2", "Ichki"}, {"body / table 1 1 2", "Davomi"},
                                      {"body / flow", "Keyin"}}));
}

// The number is that of the master page, not a count of headers or footers: the second page has no
// header, yet its footers are "footer 2". The first-page and left-page variants share the plain
// footer's label. "Namuna" lies outside the master pages and gives no unit.
TEST(OdfStylesLocator, HeadersAndFootersByMasterPage) {
    const auto xml = fmt::format(
        R"(<office:document-styles {}><office:styles><style:style><text:p>Namuna</text:p></style:style></office:styles>)"
        R"(<office:master-styles><style:master-page style:name="Standard"><style:header><text:p>Bosh 1</text:p></style:header>)"
        R"(<style:footer-first><text:p>Birinchi sahifa</text:p></style:footer-first></style:master-page>)"
        R"(<style:master-page style:name="Ikkinchi"><style:footer><text:p>Oyoq 2</text:p></style:footer>)"
        R"(<style:footer-left><text:p>Chap oyoq 2</text:p></style:footer-left></style:master-page>)"
        R"(</office:master-styles></office:document-styles>)",
        odf_namespaces);
    EXPECT_EQ(units(xml, {format::LocatorSpec::OdfStyles{}}, scan::odf_vocabulary()),
              (std::vector<FoundUnit>{{"header 1 / flow", "Bosh 1"}, {"footer 1 / flow", "Birinchi sahifa"},
                                      {"footer 2 / flow", "Oyoq 2"}, {"footer 2 / flow", "Chap oyoq 2"}}));
}

TEST(SharedStringsLocator, UnusedStringsKeepTheirIndex) {
    // Key 1 is a zero-based index, so it places the second `<si>` at cell B2 of sheet Data.
    // Strings with no entry are labelled by index.
    const format::LocatorSpec spec{format::LocatorSpec::SharedStrings{{{1, {"Data", "B2"}}}}};
    // The `rPh` text is a phonetic guide and must not be joined to the string, so the unit is
    // "Bir" alone.
    const auto xml = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Nol</t></si>)"
                     R"(<si><r><t>Bir</t></r><rPh><t>phonetic</t></rPh></si><si><t>Ikki</t></si></sst>)";
    EXPECT_EQ(units(xml, spec, scan::sheet_vocabulary()),
              (std::vector<FoundUnit>{{"shared strings / #0", "Nol"}, {"sheet Data / B2", "Bir"},
                                      {"shared strings / #2", "Ikki"}}));
}

// The key depends on the kind of section only: the 4 in `Notes{4}` does not show up in it.
TEST(Section, CatalogKeysFollowTheTag) {
    EXPECT_EQ(catalog_key({Section::Body{}}), "doc_translate.body");
    EXPECT_EQ(catalog_key({Section::Notes{4}}), "doc_translate.notes");
    EXPECT_EQ(catalog_key({Section::SharedStrings{}}), "doc_translate.shared_strings");
}

} // namespace
} // namespace core::doc_translate::locate
