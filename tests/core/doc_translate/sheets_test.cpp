/*
 * Checks how a sheet rename is carried through the XML parts of a workbook. affected_parts picks
 * the entries to look at, rewrite goes over one part and replaces the references it finds, and
 * renamed_value handles a single escaped value, as a formula or as a title. A part or value with
 * nothing to rename gives an empty optional, so callers can keep the original bytes, while XML
 * that does not parse is an error.
 */
#include "core/doc_translate/sheets.hpp"

#include <gtest/gtest.h>

namespace core::doc_translate::sheets {
namespace {

// The key is lower case, yet the cases below expect Sales and SALES to match it.
const Renames sales_to_savdo{{"sales", "Savdo"}};

struct RewriteCase {
    const char* label;
    std::string_view xml;
    std::optional<std::string_view> expected; // none: the part is left alone
};

// Every case runs under the same part name, so the elements and attributes alone decide what is
// renamed. Near misses matter as much as hits: a hyperlink's display text, an inline string and a
// quoted literal keep "Sales" although they look like references. Labels become test names, so
// they must be unique and use only letters, digits and underscores.
const RewriteCase rewrite_cases[] = {
    {"cell_formulas",
     R"(<sheetData><row r="1"><c r="A1"><f>SUM(Sales!A1:A3)+'Sales'!B1</f><v>6</v></c></row></sheetData>)",
     R"(<sheetData><row r="1"><c r="A1"><f>SUM(Savdo!A1:A3)+Savdo!B1</f><v>6</v></c></row></sheetData>)"},
    {"string_literal_untouched", R"(<c><f>"Sales!A1"&amp;Sales!A1</f></c>)",
     R"(<c><f>"Sales!A1"&amp;Savdo!A1</f></c>)"},
    {"literal_only", R"(<c><f>"see Sales!A1"</f><v>x</v></c>)", std::nullopt},
    {"defined_name", R"(<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">Sales!$A$1:$B$2</definedName></definedNames>)",
     R"(<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">Savdo!$A$1:$B$2</definedName></definedNames>)"},
    {"chart_series", R"(<c:ser xmlns:c="urn:c"><c:val><c:f>Sales!$B$1:$B$3</c:f></c:val></c:ser>)",
     R"(<c:ser xmlns:c="urn:c"><c:val><c:f>Savdo!$B$1:$B$3</c:f></c:val></c:ser>)"},
    {"data_validation", R"(<dataValidation><formula1>Sales!$A$1</formula1><formula2>SALES!$A$3</formula2></dataValidation>)",
     R"(<dataValidation><formula1>Savdo!$A$1</formula1><formula2>Savdo!$A$3</formula2></dataValidation>)"},
    {"extension_validation",
     R"(<x14:formula1 xmlns:x14="urn:x" xmlns:xm="urn:m"><xm:f>Sales!A1</xm:f></x14:formula1>)",
     R"(<x14:formula1 xmlns:x14="urn:x" xmlns:xm="urn:m"><xm:f>Savdo!A1</xm:f></x14:formula1>)"},
    {"hyperlink_location", R"(<hyperlinks><hyperlink ref="A1" location="'Sales'!A1" display="Sales"/></hyperlinks>)",
     R"(<hyperlinks><hyperlink ref="A1" location="Savdo!A1" display="Sales"/></hyperlinks>)"},
    {"pivot_source", R"(<cacheSource type="worksheet"><worksheetSource ref="A1:B3" sheet="Sales"/></cacheSource>)",
     R"(<cacheSource type="worksheet"><worksheetSource ref="A1:B3" sheet="Savdo"/></cacheSource>)"},
    {"workbook_sheet_list", R"(<sheets><sheet name="Sales" sheetId="1"/><sheet name="Data" sheetId="2"/></sheets>)",
     R"(<sheets><sheet name="Savdo" sheetId="1"/><sheet name="Data" sheetId="2"/></sheets>)"},
    {"titles",
     R"(<vt:vector xmlns:vt="urn:vt"><vt:lpstr>Worksheets</vt:lpstr><vt:lpstr>SALES</vt:lpstr><vt:lpstr>Sales!Print_Area</vt:lpstr></vt:vector>)",
     R"(<vt:vector xmlns:vt="urn:vt"><vt:lpstr>Worksheets</vt:lpstr><vt:lpstr>Savdo</vt:lpstr><vt:lpstr>Savdo!Print_Area</vt:lpstr></vt:vector>)"},
    {"other_sheets_and_text", R"(<c t="inlineStr"><is><t>Sales!A1</t></is><f>Data!A1</f></c>)", std::nullopt},
    {"other_workbook", R"(<c><f>[1]Sales!A1</f></c>)", std::nullopt},
};

class Rewrite : public testing::TestWithParam<RewriteCase> {};

TEST_P(Rewrite, RenamesEverySheetReferenceAndNothingElse) {
    const auto rewritten = rewrite("xl/part.xml", GetParam().xml, sales_to_savdo);
    // The outer level tells whether the part parsed, the inner one whether anything changed, and
    // the second dereference reaches the new XML.
    ASSERT_TRUE(rewritten) << rewritten.error().text();
    if (!GetParam().expected) {
        EXPECT_FALSE(*rewritten) << **rewritten;
        return;
    }
    ASSERT_TRUE(*rewritten);
    EXPECT_EQ(**rewritten, *GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sheets, Rewrite, testing::ValuesIn(rewrite_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// One name takes three forms. In a formula it is quoted with its apostrophe doubled, 'Tom''s &
// Co', and then escaped for XML; in the attribute the apostrophes also become &apos;, while
// element text keeps them as they are. A title is no formula, so it gets the bare name with only
// the ampersand escaped.
TEST(Sheets, QuotesAndEscapesNamesThatNeedIt) {
    const Renames renames{{"sales", "Tom's & Co"}};
    const auto rewritten = rewrite("xl/worksheets/sheet1.xml",
                                   R"(<r><hyperlink location="Sales!A1"/><f>Sales!A1&lt;2</f><vt:lpstr xmlns:vt="urn:vt">sales</vt:lpstr></r>)",
                                   renames);
    ASSERT_TRUE(rewritten && *rewritten);
    EXPECT_EQ(**rewritten,
              R"(<r><hyperlink location="&apos;Tom&apos;&apos;s &amp; Co&apos;!A1"/><f>'Tom''s &amp; Co'!A1&lt;2</f><vt:lpstr xmlns:vt="urn:vt">Tom's &amp; Co</vt:lpstr></r>)");
}

TEST(Sheets, MalformedPartFails) {
    // The c:f element is never closed, so the part fails although the reference inside it is
    // readable.
    const auto rewritten = rewrite("xl/charts/chart1.xml", "<c:chart><c:f>Sales!A1</c:chart>", sales_to_savdo);
    ASSERT_FALSE(rewritten);
    EXPECT_TRUE(rewritten.error().text().find("document xml: ") != std::string::npos) << rewritten.error().text();
}

TEST(Sheets, ValuesThatDoNotDecodeStayAsTheyAre) {
    // An unknown entity, a byte that is not UTF-8 and a reference to character zero each leave the
    // value alone, even with a clear "Sales!A1" beside them.
    EXPECT_FALSE(renamed_value("&unknown;Sales!A1", Kind::Formula, sales_to_savdo, escape_text));
    EXPECT_FALSE(renamed_value("Sales!A1 \xff", Kind::Formula, sales_to_savdo, escape_text));
    EXPECT_FALSE(renamed_value("&#0;Sales!A1", Kind::Formula, sales_to_savdo, escape_text));
    // Matching works on decoded text: &#83; and &#x53; are both "S", so these read as "Sales!A1"
    // and "SALES".
    EXPECT_EQ(renamed_value("&#83;ales!A1", Kind::Formula, sales_to_savdo, escape_text), "Savdo!A1");
    EXPECT_EQ(renamed_value("&#x53;ALES", Kind::Title, sales_to_savdo, escape_text), "Savdo");
}

TEST(Sheets, AffectedPartsAreWorkbookXmlAndTheAppProperties) {
    const std::vector<std::string> entries{"[Content_Types].xml", "docProps/app.xml", "docProps/core.xml",
                                           "xl/workbook.xml",     "xl/media/image1.png", "xl/_rels/workbook.xml.rels",
                                           "xl/charts/chart1.xml", "word/document.xml"};
    // Parts keep the order of the entry list. Relationship files and images under xl/ are left
    // out, and so is docProps/core.xml.
    EXPECT_EQ(affected_parts(entries),
              (std::vector<std::string>{"docProps/app.xml", "xl/workbook.xml", "xl/charts/chart1.xml"}));
}

} // namespace
} // namespace core::doc_translate::sheets
