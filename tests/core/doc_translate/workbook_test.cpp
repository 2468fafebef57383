// Sheet names as units of a workbook, and what apply does with their translations.
#include "core/doc_translate/apply.hpp"

#include <gtest/gtest.h>

#include "core/doc_translate/format.hpp"
#include "zip_fixture.hpp"

namespace core::doc_translate {
namespace {

using locate::Section;
namespace fixture = testing_fixture;

// Starts with a space so that it can follow an element name directly.
constexpr std::string_view sheet_ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";

using fixture::relationship;
using fixture::relationships;

// The cells all go into row 1, so callers must use references such as A1 or B1; an empty string
// gives a row without cells.
std::string worksheet(const std::string& cells) {
    return "<worksheet" + std::string(sheet_ns) + "><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>";
}

// Data uses shared string 1 and holds an inline string and a formula naming
// Summary; Summary uses shared string 0; Empty holds no text.
std::string workbook(bool with_macros = false) {
    // The r:id values in the workbook part must match the ids in its relationships, which lead to
    // the sheet files: Data is sheet1.xml, Summary sheet2.xml and Empty sheet3.xml. The shared
    // strings are used in the opposite order to the sheets, so that the order of ids and the order
    // of sheets can be told apart.
    fixture::Entries entries{
        {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "xl/workbook.xml"))},
        {"xl/workbook.xml",
         "<workbook" + std::string(sheet_ns) +
             R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
             R"(<sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Summary" sheetId="2" r:id="rId2"/>)"
             R"(<sheet name="Empty" sheetId="3" r:id="rId3"/></sheets>)"
             R"(<definedNames><definedName name="total">Summary!$A$1</definedName></definedNames></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         relationships(relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
                       relationship("rId2", "worksheet", "worksheets/sheet2.xml") +
                       relationship("rId3", "worksheet", "worksheets/sheet3.xml") +
                       relationship("rId4", "sharedStrings", "sharedStrings.xml"))},
        {"xl/sharedStrings.xml", "<sst" + std::string(sheet_ns) + "><si><t>Salom</t></si><si><t>Xayr</t></si></sst>"},
        {"xl/worksheets/sheet1.xml",
         worksheet(R"(<c r="A1" t="s"><v>1</v></c><c r="B1"><f>Summary!A1&amp;"Summary!"</f><v>2</v></c>)"
                   R"(<c r="C1" t="inlineStr"><is><t>Matn</t></is></c>)")},
        {"xl/worksheets/sheet2.xml", worksheet(R"(<c r="A1" t="s"><v>0</v></c>)")},
        {"xl/worksheets/sheet3.xml", worksheet("")},
    };
    // Adding the entry is enough to mark the workbook as one with macros; no relationship points
    // to it and its content is not a real macro project.
    if (with_macros)
        entries.emplace_back("xl/vbaProject.bin", "macros");
    return fixture::zip_of(entries);
}

// Reads the names back from the workbook part itself, in sheet order, so the tests check what was
// written and not what apply reports.
std::vector<std::string> sheet_names_of(std::string_view bytes) {
    const auto package = package::Package::open(bytes).value();
    const auto main = package.read("xl/workbook.xml").value().value();
    return format::sheet_names(xml::attribute_rows(main, {xml::Ns::Sheet, "sheet"}, {{xml::Ns::None, "name"}}).value());
}

std::string entry(std::string_view bytes, std::string_view name) {
    // A missing entry reads as "<absent>", which keeps it apart from an entry that is there but
    // empty.
    return package::Package::open(bytes).value().read(name).value().value_or("<absent>");
}

TEST(WorkbookExtraction, SheetNamesTakeTheLastIdsAndLeadTheirGroups) {
    const auto extraction = extract(workbook(), format::DocFormat::Spreadsheet);
    ASSERT_TRUE(extraction) << extraction.error().text();
    // Two shared strings take ids 0 and 1, the inline string takes 2, and the three sheet names
    // take 3 to 5.
    ASSERT_EQ(extraction->segments.size(), 6u);
    EXPECT_EQ(extraction->part_count, 3u);
    for (std::uint32_t id = 3; id < 6; ++id) {
        EXPECT_EQ(extraction->segments[id].location.place.value, (locate::Place{locate::Place::SheetName{}}.value));
        // Sheet names carry no formatting, so their tagged form is the same as the plain one.
        EXPECT_EQ(extraction->segments[id].plain, extraction->segments[id].tagged);
    }
    EXPECT_EQ(extraction->segments[5].plain, "Empty");

    // Shared string 0 is first used on the second sheet, so its group comes first.
    std::vector<std::pair<std::string, std::vector<SegmentId>>> groups;
    // Groups are flattened to name and ids so that one comparison covers the order of groups and
    // the order inside them. In each group the sheet's own name comes before its texts, as in {4,
    // 0} for Summary, and Empty has a group only because its name is a segment.
    for (const auto& group : extraction->groups)
        groups.emplace_back(std::get<Section::Sheet>(group.section.value).name, group.ids);
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, std::vector<SegmentId>>>{
                          {"Summary", {{4}, {0}}}, {"Data", {{3}, {1}, {2}}}, {"Empty", {{5}}}}));
}

TEST(WorkbookExtraction, AWorkbookWithMacrosOffersNoSheetNames) {
    const auto extraction = extract(workbook(true), format::DocFormat::Spreadsheet);
    ASSERT_TRUE(extraction) << extraction.error().text();
    // Only the three cell texts are left, and Empty, having neither text nor a name to offer,
    // loses its group.
    EXPECT_EQ(extraction->segments.size(), 3u);
    EXPECT_EQ(extraction->groups.size(), 2u);
}

// Ids 3, 4 and 5 are the sheets Data, Summary and Empty.
struct RenameCase {
    const char* label;
    Translations translations;
    // Names expected afterwards, in sheet order; a refused rename shows the old name.
    std::vector<std::string> names;
};

// Renames are settled in id order against the names in force at that moment. When Data becomes
// Hisob first, Summary may then take "Data". The other way round, Data cannot become "Summary",
// because that sheet still holds the name, even though it turns into Hisob later in the same call.
const RenameCase rename_cases[] = {
    {"renamed", {{{4}, "Jami"}}, {"Data", "Jami", "Empty"}},
    {"same_text_twice_first_wins", {{{3}, "Jami"}, {{4}, "Jami"}}, {"Jami", "Summary", "Empty"}},
    {"other_sheet_in_other_case", {{{3}, "SUMMARY"}}, {"Data", "Summary", "Empty"}},
    {"cleaned_to_nothing", {{{3}, "[*?]"}}, {"Data", "Summary", "Empty"}},
    {"cleaned_to_the_old_name", {{{3}, " 'Data' "}}, {"Data", "Summary", "Empty"}},
    {"history_is_reserved", {{{3}, "History"}}, {"Data", "Summary", "Empty"}},
    {"earlier_renames_free_a_name", {{{3}, "Hisob"}, {{4}, "Data"}}, {"Hisob", "Data", "Empty"}},
    {"later_sheets_keep_their_old_names", {{{3}, "Summary"}, {{4}, "Hisob"}}, {"Data", "Hisob", "Empty"}},
};

class SheetRenames : public testing::TestWithParam<RenameCase> {};

TEST_P(SheetRenames, RefuseEmptyUnchangedAndTakenNames) {
    const auto bytes = workbook();
    const auto applied = apply(bytes, format::DocFormat::Spreadsheet, GetParam().translations);
    ASSERT_TRUE(applied) << applied.error().text();
    EXPECT_EQ(sheet_names_of(applied->bytes), GetParam().names);
    // A refused name still counts in the report's first number and is no failure: with two
    // translations and one refused, that number is 2.
    EXPECT_EQ(applied->report, (TranslationReport{GetParam().translations.size(), 0, 0, false}));
}

INSTANTIATE_TEST_SUITE_P(Apply, SheetRenames, testing::ValuesIn(rename_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Apply, RenamesReachFormulasAndDefinedNamesOnTopOfTranslatedText) {
    const auto bytes = workbook();
    // Id 2 is the inline string in the same part as the formula that names Summary, so translated
    // text and renamed references have to end up together in one sheet file.
    const auto applied = apply(bytes, format::DocFormat::Spreadsheet, {{{2}, "Text"}, {{4}, "Jami hisob"}});
    ASSERT_TRUE(applied) << applied.error().text();
    EXPECT_EQ(applied->report, (TranslationReport{2, 0, 0, false}));
    const auto sheet = entry(applied->bytes, "xl/worksheets/sheet1.xml");
    // The new name has a space and is therefore quoted in the formula, while the literal
    // "Summary!" after the ampersand keeps the old name.
    EXPECT_NE(sheet.find("<f>'Jami hisob'!A1&amp;\"Summary!\"</f>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<t>Text</t>"), std::string::npos) << sheet;
    const auto main = entry(applied->bytes, "xl/workbook.xml");
    EXPECT_NE(main.find(">'Jami hisob'!$A$1</definedName>"), std::string::npos) << main;
    // Neither id 0 nor id 1 was translated and no reference lives here, so the part must stay
    // identical.
    EXPECT_EQ(entry(applied->bytes, "xl/sharedStrings.xml"), entry(bytes, "xl/sharedStrings.xml"));
}

TEST(Apply, ADamagedPartFailsOnlyWhenASheetIsRenamed) {
    auto entries = fixture::Entries{};
    const auto bytes = workbook();
    const auto package = package::Package::open(bytes).value();
    // Copies the good workbook entry by entry, so that the broken chart added next is the only
    // difference.
    for (const auto& name : package.names())
        entries.emplace_back(name, package.read(name).value().value());
    entries.emplace_back("xl/charts/chart1.xml", "<c:chartSpace><c:f>Data!A1</c:chart>");
    const auto damaged = fixture::zip_of(entries);
    // Translating a cell text does not need the chart, so its broken XML goes unnoticed. A new
    // sheet name may be used in any chart formula, so the second call has to parse the part and
    // fails as a whole.
    EXPECT_TRUE(apply(damaged, format::DocFormat::Spreadsheet, {{{0}, "Hello"}}));
    const auto renamed = apply(damaged, format::DocFormat::Spreadsheet, {{{3}, "Malumot"}});
    ASSERT_FALSE(renamed);
    EXPECT_NE(renamed.error().text().find("document xml: "), std::string::npos) << renamed.error().text();
}

} // namespace
} // namespace core::doc_translate
