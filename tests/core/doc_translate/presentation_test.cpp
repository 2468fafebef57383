// A deck's slides and notes through extraction, selection and apply.
#include "core/doc_translate/apply.hpp"

#include <gtest/gtest.h>

#include "zip_fixture.hpp"

namespace core::doc_translate {
namespace {

using locate::Section;
namespace fixture = testing_fixture;

constexpr std::string_view namespaces = R"( xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"
                                        R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
                                        R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

using fixture::relationship;
using fixture::relationships;

// Every text becomes a paragraph with a single run, all in one shape. The texts go in unescaped,
// so they must hold no markup characters. The output depends on the arguments alone, which lets a
// test rebuild a slide and compare it byte for byte with the one in the package.
std::string shapes(const std::string& root, const std::vector<std::string>& texts) {
    std::string paragraphs;
    for (const auto& text : texts)
        paragraphs += "<a:p><a:r><a:t>" + text + "</a:t></a:r></a:p>";
    return "<p:" + root + std::string(namespaces) + "><p:cSld><p:spTree><p:sp><p:txBody>" + paragraphs +
           "</p:txBody></p:sp></p:spTree></p:cSld></p:" + root + ">";
}

// Three slides listed out of part order; notes on the second one.
std::string deck() {
    // The slide list names rId3, rId1, rId2, which lead to slide3.xml, slide1.xml and slide2.xml.
    // So the deck reads Kirish and Reja, then Natija with its notes, then Rahmat. File numbers and
    // relationship ids both disagree with that order, so sorting by either would show up in the
    // tests.
    return fixture::zip_of({
        {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "ppt/presentation.xml"))},
        {"ppt/presentation.xml", "<p:presentation" + std::string(namespaces) +
                                     R"(><p:sldIdLst><p:sldId id="256" r:id="rId3"/><p:sldId id="257" r:id="rId1"/>)"
                                     R"(<p:sldId id="258" r:id="rId2"/></p:sldIdLst></p:presentation>)"},
        {"ppt/_rels/presentation.xml.rels", relationships(relationship("rId1", "slide", "slides/slide1.xml") +
                                                 relationship("rId2", "slide", "slides/slide2.xml") +
                                                 relationship("rId3", "slide", "slides/slide3.xml"))},
        {"ppt/slides/slide3.xml", shapes("sld", {"Kirish", "Reja"})},
        {"ppt/slides/slide1.xml", shapes("sld", {"Natija"})},
        {"ppt/slides/_rels/slide1.xml.rels", relationships(relationship("rId9", "notesSlide", "../notesSlides/notesSlide1.xml"))},
        {"ppt/notesSlides/notesSlide1.xml", shapes("notes", {"Sekin gapiring"})},
        {"ppt/slides/slide2.xml", shapes("sld", {"Rahmat"})},
    });
}

TEST(PresentationPipeline, NotesFollowTheirSlideIntoOneUnit) {
    const auto bytes = deck();
    const auto extraction = extract(bytes, format::DocFormat::Presentation);
    ASSERT_TRUE(extraction) << extraction.error().text();
    // Four parts hold text, three slides and one notes page, but the count stays at three.
    EXPECT_EQ(extraction->part_count, 3u);
    std::vector<Section> sections;
    for (const auto& group : extraction->groups)
        sections.push_back(group.section);
    // Sections carry the position in the slide list and not the file number: slide1.xml is shown
    // second, so it is slide 2, and its notes take the same number and come right after it.
    EXPECT_EQ(sections, (std::vector<Section>{{Section::Slide{1}}, {Section::Slide{2}}, {Section::Notes{2}},
                                              {Section::Slide{3}}}));

    Selection all;
    for (const auto& segment : extraction->segments)
        all.insert(segment.id);
    const auto units = selected_units(*extraction, all);
    ASSERT_EQ(units.size(), 3u);
    std::vector<std::string> second;
    for (const auto* segment : units[1])
        second.push_back(segment->plain);
    EXPECT_EQ(second, (std::vector<std::string>{"Natija", "Sekin gapiring"}));

    // Ids run in reading order: 0 Kirish, 1 Reja, 2 Natija, 3 the note, 4 Rahmat. The pair is
    // passed with 3 ahead of 0, so the result must not hang on the order of the list.
    const auto applied = apply(bytes, format::DocFormat::Presentation, {{{3}, "Speak slowly"}, {{0}, "Intro"}});
    ASSERT_TRUE(applied) << applied.error().text();
    EXPECT_EQ(applied->report, (TranslationReport{2, 0, 0, false}));
    const auto package = package::Package::open(applied->bytes).value();
    EXPECT_NE(package.read("ppt/notesSlides/notesSlide1.xml").value()->find("<a:t>Speak slowly</a:t>"), std::string::npos);
    EXPECT_NE(package.read("ppt/slides/slide3.xml").value()->find("<a:t>Intro</a:t><"), std::string::npos);
    // Only the note of this slide was translated, so the slide part itself must come back with the
    // same bytes.
    EXPECT_EQ(*package.read("ppt/slides/slide1.xml").value(), shapes("sld", {"Natija"}));
}

} // namespace
} // namespace core::doc_translate
