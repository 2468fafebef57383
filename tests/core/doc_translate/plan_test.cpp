/*
 * Checks which parts of a package are planned for translation, in what order, and which locator
 * each one gets. Tests write small archives with zip_package, ask the plan functions for part
 * names, and in places run units_of over the same bytes to see the labels that the plan leads to.
 * The fixtures deliberately hold dangling relationships, missing parts, duplicates and numbers out
 * of order, since the plans must cope with these without failing. A package without a main part is
 * the one planning error tested.
 */
#include "core/doc_translate/plan.hpp"

#include <gtest/gtest.h>

#include "plan_fixture.hpp"

namespace core::doc_translate::format {
namespace {

using testing_fixture::Entries;
using testing_fixture::FoundUnit;
using testing_fixture::relationships;
using testing_fixture::TempDir;
using testing_fixture::units_of;
using testing_fixture::zip_package;

constexpr std::string_view drawing_ns = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view sheet_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view r_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The package-level relationships that lead to the main part; the OOXML plans start from here.
std::string package_rels(std::string_view main) { return relationships({{"rId1", "officeDocument", std::string(main)}}); }

// A minimal part with a single paragraph of text. The notes and master parts reuse it, since only
// the drawing paragraph inside matters to these tests.
std::string slide(std::string_view text) {
    return fmt::format(R"(<p:sld xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" xmlns:a="{}">)"
                       "<p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>{}</a:t></a:r></a:p></p:txBody></p:sp>"
                       "</p:spTree></p:cSld></p:sld>",
                       drawing_ns, text);
}

// Takes the whole result, so a failed plan is reported with its error text and gives an empty list
// instead of a bad dereference.
std::vector<std::string> parts_of(const Result<std::vector<PartPlan>>& plans) {
    std::vector<std::string> parts;
    EXPECT_TRUE(plans) << plans.error().text();
    if (plans)
        for (const auto& plan : *plans)
            parts.push_back(plan.part);
    return parts;
}

// Four slides, of which slide1.xml has notes, and a master. Without the slide list the main part
// itself is left out, although the package relationships still name it.
Entries presentation(bool with_slide_list) {
    Entries entries{
        {"_rels/.rels", package_rels("ppt/presentation.xml")},
        {"ppt/_rels/presentation.xml.rels",
         relationships({{"rId1", "slide", "slides/slide1.xml"}, {"rId2", "slide", "slides/slide2.xml"},
                        {"rId3", "slide", "slides/slide3.xml"}, {"rId4", "slide", "slides/slide4.xml"},
                        {"rId5", "slideMaster", "slideMasters/slideMaster1.xml"}})},
        {"ppt/slides/slide1.xml", slide("One")},
        {"ppt/slides/slide2.xml", slide("Two")},
        {"ppt/slides/slide3.xml", slide("Three")},
        {"ppt/slides/slide4.xml", slide("Four")},
        {"ppt/slides/_rels/slide1.xml.rels", relationships({{"rId1", "notesSlide", "../notesSlides/notesSlide1.xml"}})},
        {"ppt/notesSlides/notesSlide1.xml", slide("Note of one")},
        {"ppt/slideMasters/slideMaster1.xml", slide("Master text")},
    };
    // The list puts slide3.xml first, then slide1.xml and slide2.xml. Its last two entries lead
    // nowhere: rId99 has no relationship and the other has no r:id at all.
    if (with_slide_list)
        entries.emplace_back(
            "ppt/presentation.xml",
            fmt::format(R"(<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
                        R"(xmlns:r="{}"><p:sldIdLst><p:sldId id="256" r:id="rId3"/><p:sldId id="257" r:id="rId1"/>)"
                        R"(<p:sldId id="258" r:id="rId2"/><p:sldId id="259" r:id="rId99"/><p:sldId id="260"/>)"
                        "</p:sldIdLst></p:presentation>",
                        r_ns));
    return entries;
}

TEST(PresentationPlan, FollowsTheSlideListWithNotesAfterEachSlide) {
    TempDir dir;
    const auto bytes = zip_package(dir, presentation(true));
    auto package = package::Package::open(bytes);
    ASSERT_TRUE(package);
    // slide4 exists but the list leaves it out; masters are never scanned.
    EXPECT_EQ(parts_of(presentation_plan(*package)),
              (std::vector<std::string>{"ppt/slides/slide3.xml", "ppt/slides/slide1.xml",
                                        "ppt/notesSlides/notesSlide1.xml", "ppt/slides/slide2.xml"}));
    // Numbers follow the position in the list and not the file name: slide3.xml is slide 1, and
    // the notes of slide1.xml are notes 2 because that slide is shown second.
    EXPECT_EQ(units_of(bytes, DocFormat::Presentation),
              (std::vector<FoundUnit>{{"slide 1 / flow", "Three"}, {"slide 2 / flow", "One"},
                                      {"notes 2 / flow", "Note of one"}, {"slide 3 / flow", "Two"}}));
}

// With no list to follow, slides come from the relationships in order of part number. That brings
// in slide4.xml, which the list left out, and the notes still follow their own slide.
TEST(PresentationPlan, WithoutSlideListTakesSlidesByPartNumber) {
    TempDir dir;
    const auto bytes = zip_package(dir, presentation(false));
    auto package = package::Package::open(bytes);
    ASSERT_TRUE(package);
    EXPECT_EQ(parts_of(plans_for(*package, DocFormat::Presentation)),
              (std::vector<std::string>{"ppt/slides/slide1.xml", "ppt/notesSlides/notesSlide1.xml",
                                        "ppt/slides/slide2.xml", "ppt/slides/slide3.xml", "ppt/slides/slide4.xml"}));
}

// Wraps rows in a worksheet; the caller writes the row and cell markup, including any missing
// references.
std::string cells(std::string_view rows) {
    return fmt::format(R"(<worksheet xmlns="{}"><sheetData>{}</sheetData></worksheet>)", sheet_ns, rows);
}

Entries workbook() {
    std::string shared = fmt::format(R"(<sst xmlns="{}">)", sheet_ns);
    // Strings Soz0 to Soz8 have the number in their text equal to their index, so a misplaced
    // string shows at once.
    for (int i = 0; i < 9; ++i)
        shared += fmt::format("<si><t>Soz{}</t></si>", i);
    shared += "</sst>";
    // Cells without a reference take the next column, and a row without a number takes the next
    // row: in sheet2.xml the cell after B3 is C3, and sheet1.xml's second row is row 2. The value
    // x is no index, while F3 and the t="n" cell hold plain numbers, so strings 3 and 8 are never
    // placed by them.
    return {
        {"_rels/.rels", package_rels("xl/workbook.xml")},
        {"xl/_rels/workbook.xml.rels",
         relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"},
                        {"rId3", "chartsheet", "chartsheets/sheet1.xml"}, {"rId4", "sharedStrings", "sharedStrings.xml"},
                        {"rId5", "worksheet", "worksheets/missing.xml"}})},
        {"xl/workbook.xml",
         fmt::format(R"(<workbook xmlns="{}" xmlns:r="{}"><sheets><sheet name="Sheet2" sheetId="2" r:id="rId2"/>)"
                     R"(<sheet name="Chart1" sheetId="3" r:id="rId3"/><sheet name="Sheet1" sheetId="1" r:id="rId1"/>)"
                     R"(<sheet name="Gone" sheetId="4" r:id="rId5"/><sheet name="Loose" sheetId="5" r:id="rId9"/>)"
                     "</sheets></workbook>",
                     sheet_ns, r_ns)},
        {"xl/sharedStrings.xml", shared},
        // Sheet2 comes first in the workbook, so it wins shared string 5.
        {"xl/worksheets/sheet2.xml",
         cells(R"(<row r="3"><c r="B3" t="s"><v>5</v></c><c t="s"><v> 7 </v></c><c t="s"><v>x</v></c>)"
               R"(<c r="E3" t="inlineStr"><is><t>Ichki</t></is></c><c r="F3"><v>3</v></c></row>)")},
        {"xl/worksheets/sheet1.xml",
         cells(R"(<row r="1"><c r="A1" t="s"><v>5</v></c></row><row><c r="A2" t="s"><v>0</v></c><c t="n"><v>8</v></c></row>)")},
        {"xl/chartsheets/sheet1.xml", cells(R"(<row><c t="s"><v>1</v></c></row>)")},
    };
}

TEST(SpreadsheetPlan, PlacesSharedStringsAtTheirFirstCell) {
    TempDir dir;
    const auto bytes = zip_package(dir, workbook());
    auto package = package::Package::open(bytes);
    ASSERT_TRUE(package);
    const auto plans = spreadsheet_plan(*package);
    // The shared strings come first, then the worksheets in workbook order. The chart sheet is
    // left out, as is Loose, whose relationship does not exist, but missing.xml is planned because
    // its relationship does.
    EXPECT_EQ(parts_of(plans), (std::vector<std::string>{"xl/sharedStrings.xml", "xl/worksheets/sheet2.xml",
                                                          "xl/worksheets/sheet1.xml", "xl/worksheets/missing.xml"}));
    ASSERT_TRUE(plans && plans->size() == 4);
    const auto& shared = std::get<LocatorSpec::SharedStrings>((*plans)[0].locator.kind).first_use;
    // String 5 is used in both sheets and belongs to Sheet2, the earlier one in the workbook.
    // String 1 is used only on the chart sheet and so has no entry.
    EXPECT_EQ(shared, (locate::FirstUse{{5, {"Sheet2", "B3"}}, {7, {"Sheet2", "C3"}}, {0, {"Sheet1", "A2"}}}));
    // The plan for an absent part still carries its sheet name; the part is passed over only when
    // units are read.
    EXPECT_EQ(std::get<LocatorSpec::Worksheet>((*plans)[3].locator.kind).sheet, "Gone");

    // Shared strings appear in index order whatever cell they are labelled with, because their
    // part is scanned as a whole before the sheets. Those without a first use keep their index as
    // a label, and the inline string of E3 follows with its own sheet.
    EXPECT_EQ(units_of(bytes, DocFormat::Spreadsheet),
              (std::vector<FoundUnit>{{"sheet Sheet1 / A2", "Soz0"},
                                      {"shared strings / #1", "Soz1"},
                                      {"shared strings / #2", "Soz2"},
                                      {"shared strings / #3", "Soz3"},
                                      {"shared strings / #4", "Soz4"},
                                      {"sheet Sheet2 / B3", "Soz5"},
                                      {"shared strings / #6", "Soz6"},
                                      {"sheet Sheet2 / C3", "Soz7"},
                                      {"shared strings / #8", "Soz8"},
                                      {"sheet Sheet2 / E3", "Ichki"}}));

    const auto names = xml::attribute_rows(**package->read("xl/workbook.xml"), {xml::Ns::Sheet, "sheet"},
                                           {{xml::Ns::None, "name"}});
    ASSERT_TRUE(names);
    // Names are listed in workbook order for all five sheets, including the chart sheet and those
    // whose part cannot be found.
    EXPECT_EQ(sheet_names(*names), (std::vector<std::string>{"Sheet2", "Chart1", "Sheet1", "Gone", "Loose"}));
}

TEST(SpreadsheetPlan, SharedStringCellsReadOnlyStringValues) {
    // The index may have a plus sign or Unicode white space in front, and a formula next to it
    // does no harm. 18446744073709551616 is 2 to the 64th, one more than 64 bits can hold, so it
    // is skipped like the empty value. Skipped cells still take a column, which is why 6 lands on
    // F2.
    const auto found = shared_string_cells(
        cells(R"(<row r="2"><c r="A2" t="s"><v>+4</v></c><c t="str"><v>9</v></c><c t="s"><f>A1</f><v>3</v></c>)"
              R"(<c t="s"><v>18446744073709551616</v></c><c t="s"><v></v></c><c t="s"><v>&#x2003;6</v></c></row>)"));
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(*found, (std::vector<std::pair<std::uint64_t, std::string>>{{4, "A2"}, {3, "C2"}, {6, "F2"}}));
    // Markup that is not well formed is an error, unlike a bad value in one cell, which is merely
    // skipped.
    EXPECT_FALSE(shared_string_cells("<worksheet><row></worksheet>"));
}

TEST(PartPlans, OoxmlWithoutPackageRelationshipsHasNoMainPart) {
    TempDir dir;
    const auto bytes = zip_package(dir, {{"word/document.xml", "<w:document/>"}, {"content.xml", "<x/>"}});
    auto package = package::Package::open(bytes);
    ASSERT_TRUE(package);
    // word/document.xml is in the archive, but the main part is found only through the package
    // relationships. Without them the three OOXML formats all fail with the same error.
    for (const auto format : {DocFormat::Word, DocFormat::Presentation, DocFormat::Spreadsheet}) {
        const auto plans = plans_for(*package, format);
        ASSERT_FALSE(plans);
        EXPECT_EQ(plans.error().text(), CoreError::convert("document package has no main part").text());
    }
    // OpenDocument needs no lookup: both parts are planned, present or not.
    EXPECT_EQ(parts_of(plans_for(*package, DocFormat::Odf)), (std::vector<std::string>{"content.xml", "styles.xml"}));
}

// header10.xml has to come after header3.xml, so part numbers are compared as numbers and not as
// text. header1.xml has two relationships but is planned once, which keeps its text from being
// translated twice.
TEST(PartPlans, WordHeadersAreNumberedByPartNumber) {
    TempDir dir;
    const auto bytes = zip_package(
        dir, {{"_rels/.rels", package_rels("word/document.xml")},
              {"word/document.xml", R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)"},
              {"word/_rels/document.xml.rels",
               relationships({{"r1", "header", "header3.xml"}, {"r2", "header", "header1.xml"},
                              {"r3", "header", "header10.xml"}, {"r4", "header", "header1.xml"},
                              {"r5", "comments", "comments.xml"}, {"r6", "footer", "footer2.xml"}})}});
    auto package = package::Package::open(bytes);
    ASSERT_TRUE(package);
    const auto plans = plans_for(*package, DocFormat::Word);
    EXPECT_EQ(parts_of(plans), (std::vector<std::string>{"word/document.xml", "word/header1.xml", "word/header3.xml",
                                                          "word/header10.xml", "word/footer2.xml", "word/comments.xml"}));
    // Stops before the indexing below if the plan failed or has another length.
    ASSERT_TRUE(plans && plans->size() == 6);
    // A header's number is its place among the planned headers: header10.xml is header 3. Footers
    // are counted separately, so footer2.xml is footer 1.
    EXPECT_EQ(std::get<LocatorSpec::Fixed>((*plans)[3].locator.kind).section,
              (locate::Section{locate::Section::Header{3}}));
    EXPECT_EQ(std::get<LocatorSpec::Fixed>((*plans)[4].locator.kind).section,
              (locate::Section{locate::Section::Footer{1}}));
}

} // namespace
} // namespace core::doc_translate::format
