// Custom shows and slide-to-slide links: what they keep reachable and what a
// broken one reports.
#include <gtest/gtest.h>

#include "core/package/xml.hpp"
#include "core/presentation/presentation.hpp"
#include "tests/core/presentation/deck_fixture.hpp"
#include "tests/support/office_package.hpp"

namespace {

using namespace core::document;
using presentation::Presentation;

using Names = std::set<std::string, std::less<>>;

// A failed load is recorded and an empty presentation returned, so the calling test goes on; check
// the number of slides before indexing into them.
Presentation load(const std::string& zip) {
    auto p = Presentation::from_bytes(zip);
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    return p ? std::move(*p) : Presentation{};
}

// The same relationship is used twice, on the shape itself and on its text run, as a link can sit
// in either place. `rid` has to be in the slide's `extra_rels`.
std::string linked_shape(const std::string& text, const std::string& rid) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Link\"><a:hlinkClick r:id=\"" + rid +
           "\" action=\"ppaction://hlinksldjump\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/>"
           "<p:txBody><a:bodyPr/><a:p><a:r><a:rPr><a:hlinkClick r:id=\"" +
           rid + "\" action=\"ppaction://hlinksldjump\"/></a:rPr><a:t>" + text + "</a:t></a:r></a:p></p:txBody></p:sp>";
}

// add_slide gives slide n the id rId(10 + n), so rId13 is slide 3 and rId11 is slide 1. The show
// refers to slides by relationship, not by position.
const std::string custom_shows = "<p:custShowLst><p:custShow name=\"Short\" id=\"0\"><p:sldLst><p:sld r:id=\"rId13\"/>"
                                 "<p:sld r:id=\"rId11\"/></p:sldLst></p:custShow></p:custShowLst>";

// Slide 1 links to slide 3 and to a slide that is in no slide list; slide 2
// links to a slide that is not there; a custom show plays 3 then 1.
deck::Deck linked_deck() {
    deck::Deck d;
    d.add_slide(1, linked_shape("to three", "rId2") + linked_shape("bonus", "rId3"),
                deck::rel("rId2", "slide", "slide3.xml") + deck::rel("rId3", "slide", "bonus.xml"));
    d.add_slide(2, linked_shape("nowhere", "rId2"), deck::rel("rId2", "slide", "slide9.xml"));
    d.add_slide(3, deck::sp("T", "<p:ph type=\"title\"/>", "", deck::para("Three")));
    // The bonus slide is added by hand because add_slide would also list it in the presentation.
    // This way slide 1's rId3 is the one path to it.
    d.parts["ppt/slides/bonus.xml"] = deck::tree("sld", deck::sp("T", "", "", deck::para("Bonus")));
    d.parts["ppt/slides/_rels/bonus.xml.rels"] =
        deck::rels(deck::rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"));
    d.overrides += "<Override PartName=\"/ppt/slides/bonus.xml\" "
                   "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
    d.presentation_extra += custom_shows;
    return d;
}

TEST(PresentationLinks, LinksKeepSlidesReachable) {
    const std::string zip = linked_deck().zip();
    const Presentation p = load(zip);
    // The dangling target is reported as an issue and does not stop the load.
    EXPECT_EQ(p.issues, (Names{"ppt/slides/_rels/slide2.xml.rels points to missing ppt/slides/slide9.xml"}));
    for (const char* part : {"ppt/slides/slide1.xml", "ppt/slides/slide3.xml", "ppt/slides/bonus.xml"})
        EXPECT_TRUE(p.reachable.contains(part)) << part;
    EXPECT_FALSE(p.reachable.contains("ppt/slides/slide9.xml"));
    // Being reachable does not make a slide part of the deck: the bonus slide is kept but gets no
    // view.
    ASSERT_EQ(p.views.size(), 3u);
    EXPECT_EQ(p.views[0].shapes.at(0).text(), "to three");

    // Unedited: copied as it was, dangling link and all.
    auto same = p.to_bytes();
    ASSERT_TRUE(same) << same.error().text();
    EXPECT_EQ(test_support::stored_entries(*same), test_support::stored_entries(zip));
}

TEST(PresentationLinks, SavingAfterReorderKeepsShowsAndLinks) {
    const std::string zip = linked_deck().zip();
    Presentation p = load(zip);
    // `slides` and `views` run in parallel by index, so both are swapped. The flag is set by hand
    // because this bypasses the editing methods; without it the save would copy the old package.
    std::swap(p.slides[0], p.slides[2]);
    std::swap(p.views[0], p.views[2]);
    p.changed = true;
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    const std::string main = test_support::entry_data(*bytes, "ppt/presentation.xml");
    // Reordering moves entries in the slide list but leaves their relationship ids alone, so the
    // show's text can stay exactly the same.
    EXPECT_NE(main.find(custom_shows), std::string::npos) << main;
    const Presentation reloaded = load(*bytes);
    EXPECT_EQ(reloaded.views[0].part, "ppt/slides/slide3.xml");
    EXPECT_EQ(reloaded.issues, p.issues);
    EXPECT_TRUE(reloaded.package.contains("ppt/slides/bonus.xml"));
    // Slide 1 itself was not edited, so its relationships, including the one to the bonus slide,
    // are expected unchanged.
    EXPECT_EQ(test_support::entry_data(*bytes, "ppt/slides/_rels/slide1.xml.rels"),
              test_support::entry_data(zip, "ppt/slides/_rels/slide1.xml.rels"));
}

TEST(PresentationLinks, DroppingTheLinkingSlidePrunesWhatOnlyItReached) {
    Presentation p = load(linked_deck().zip());
    // Removes the slide that held the one link to the bonus slide, and with it the show's rId11
    // entry.
    ASSERT_TRUE(p.delete_slide(0));
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    const Presentation reloaded = load(*bytes);
    EXPECT_FALSE(reloaded.package.contains("ppt/slides/slide1.xml"));
    EXPECT_FALSE(reloaded.package.contains("ppt/slides/bonus.xml"));
    EXPECT_FALSE(reloaded.package.contains("ppt/slides/_rels/bonus.xml.rels"));
    // Slide 3 is still in the list and the custom show plays only it.
    EXPECT_TRUE(reloaded.package.contains("ppt/slides/slide3.xml"));
    EXPECT_NE(test_support::entry_data(*bytes, "ppt/presentation.xml")
                  .find("<p:sldLst><p:sld r:id=\"rId13\"/></p:sldLst>"),
              std::string::npos);
    // Slide 2 and its link to the absent slide 9 were not touched, so the same single issue comes
    // back and the deletion adds none.
    EXPECT_EQ(reloaded.issues, p.issues);
}

} // namespace
