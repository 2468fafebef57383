/*
 * Tests moving, deleting, adding and duplicating slides, with attention to everything that refers
 * to a slide: views, relationships, notes, custom shows, view properties and content types. Each
 * test builds a deck, loads it, changes the slide list through the Presentation methods and
 * inspects the result in memory. Many then reload it to confirm that the saved package is
 * consistent and has no issues. Indexes count from zero and are checked by the operations, whereas
 * slide ids and part names stay with their slide when it moves.
 */
#include <gtest/gtest.h>

#include "core/package/part_names.hpp"
#include "core/package/xml.hpp"
#include "core/presentation/presentation.hpp"
#include "tests/core/presentation/deck_fixture.hpp"
#include "tests/core/presentation/edit_fixture.hpp"

namespace {

using namespace core::document;
using presentation::Presentation;

const std::string ct_base = "application/vnd.openxmlformats-officedocument.";

// The extra markup follows the title as a sibling shape, so the title remains the first shape, the
// one titles() reads.
std::string titled(const std::string& text, const std::string& extra = "") {
    return deck::sp("T", "<p:ph type=\"title\"/>", "", deck::para(text)) + extra;
}

// A failed load is recorded but does not end the test; the caller gets an empty Presentation.
Presentation load(const deck::Deck& d) {
    auto p = Presentation::from_bytes(d.zip());
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    return p ? std::move(*p) : Presentation{};
}

using deck::reload;

// Reads the views and not the slide trees, so a wrong order here reveals views that no longer line
// up with their slides. A slide without shapes gives an empty string.
std::vector<std::string> titles(const Presentation& p) {
    std::vector<std::string> out;
    for (const auto& view : p.views) out.push_back(view.shapes.empty() ? "" : view.shapes[0].text());
    return out;
}

deck::Deck three_slides() {
    deck::Deck d;
    for (int n = 1; n <= 3; ++n) d.add_slide(n, titled("S" + std::to_string(n)));
    return d;
}

TEST(MoveSlide, ReordersSlidesAndViews) {
    Presentation p = load(three_slides());
    // Moving a slide to where it already is succeeds without marking anything as changed.
    ASSERT_TRUE(p.move_slide(1, 1));
    EXPECT_FALSE(p.has_changes());
    // The second argument is the index the slide has afterwards: S1 goes from 0 to 2, and the
    // other two close up.
    ASSERT_TRUE(p.move_slide(0, 2));
    EXPECT_EQ(titles(p), (std::vector<std::string>{"S2", "S3", "S1"}));
    EXPECT_TRUE(p.has_changes());
    // Both indexes are checked against the three slides, and the message names the one that is out
    // of range: the destination here, the source in the next call.
    auto failed = p.move_slide(0, 3);
    ASSERT_FALSE(failed);
    EXPECT_EQ(deck::message(failed.error()), "presentation: no slide 3");
    EXPECT_EQ(deck::message(p.move_slide(7, 0).error()), "presentation: no slide 7");
    const Presentation again = reload(p);
    EXPECT_EQ(titles(again), (std::vector<std::string>{"S2", "S3", "S1"}));
    // The id travels with the slide, so S1 keeps 256 in its new last position.
    EXPECT_EQ(again.slides[2].id, 256u);
}

TEST(DeleteSlide, RemovesLinksToItEverywhere) {
    deck::Deck d;
    d.add_slide(1, titled("S1"));
    // Slide 1 is the target of several kinds of link in this deck: a click action on slide 2, a
    // custom show, the outline view and its own notes slide. Deleting it has to clear each of
    // them.
    d.add_slide(2, titled("S2", "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"L\"><a:hlinkClick r:id=\"rId7\" "
                                "action=\"ppaction://hlinksldjump\"/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
                                "<p:spPr/></p:sp>"),
                deck::rel("rId7", "slide", "slide1.xml"));
    d.add_slide(3, titled("S3"));
    d.presentation_extra += "<p:custShowLst><p:custShow name=\"C\" id=\"0\"><p:sldLst><p:sld r:id=\"rId11\"/>"
                            "<p:sld r:id=\"rId13\"/></p:sldLst></p:custShow></p:custShowLst>";
    // The view properties list slides through relationship ids of their own, so rId1 here is
    // resolved in viewProps.xml.rels and not in the presentation's relationships.
    d.parts["ppt/viewProps.xml"] = "<p:viewPr xmlns:p=\"" + deck::ns_p + "\" xmlns:r=\"" + deck::ns_r +
                                   "\"><p:outlineViewPr><p:sldLst><p:sld r:id=\"rId1\"/><p:sld r:id=\"rId2\"/>"
                                   "</p:sldLst></p:outlineViewPr></p:viewPr>";
    d.parts["ppt/_rels/viewProps.xml.rels"] =
        deck::rels(deck::rel("rId1", "slide", "slides/slide1.xml") + deck::rel("rId2", "slide", "slides/slide3.xml"));
    d.presentation_rels += deck::rel("rId3", "viewProps", "viewProps.xml");
    // The notes slide and slide 1 point at each other, so the notes part must go together with the
    // slide; otherwise its link back would dangle.
    d.parts["ppt/notesSlides/notesSlide1.xml"] = deck::tree("notes", "");
    d.parts["ppt/notesSlides/_rels/notesSlide1.xml.rels"] = deck::rels(deck::rel("rId1", "slide", "../slides/slide1.xml"));
    // Assigned after add_slide(1), so it replaces the relationships made there with a set that
    // also names the notes slide.
    d.parts["ppt/slides/_rels/slide1.xml.rels"] =
        deck::rels(deck::rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                   deck::rel("rId2", "notesSlide", "../notesSlides/notesSlide1.xml"));
    d.overrides += "<Override PartName=\"/ppt/notesSlides/notesSlide1.xml\" ContentType=\"" + ct_base +
                   "presentationml.notesSlide+xml\"/>";
    // As LibreOffice writes them: relationships parts with overrides too.
    d.overrides += "<Override PartName=\"/ppt/slides/_rels/slide1.xml.rels\" ContentType=\"application/"
                   "vnd.openxmlformats-package.relationships+xml\"/>";
    Presentation p = load(d);
    // The deck must start out consistent, or the check for issues after the reload would prove
    // nothing.
    ASSERT_TRUE(p.issues.empty()) << *p.issues.begin();
    ASSERT_TRUE(p.delete_slide(0));
    EXPECT_EQ(titles(p), (std::vector<std::string>{"S2", "S3"}));
    EXPECT_FALSE(p.package.contains("ppt/slides/slide1.xml"));
    EXPECT_FALSE(p.package.contains("ppt/notesSlides/notesSlide1.xml"));
    EXPECT_FALSE(p.content_types.override_type("ppt/notesSlides/notesSlide1.xml"));
    // Slide 2 lost its click action and so has to be rewritten. Slide 3 had no link to the deleted
    // slide and stays unmarked.
    EXPECT_TRUE(p.slides[0].changed);
    EXPECT_FALSE(p.slides[1].changed);
    // The relationship goes along with the element that used it; leaving either one would keep a
    // broken reference.
    EXPECT_FALSE(p.slides[0].relationships.target("rId7"));
    EXPECT_EQ(xml::serialize(p.slides[0].root).find("hlinkClick"), std::string::npos);
    EXPECT_EQ(p.root.find("custShow")->descendants("sld").size(), 1u);
    const auto view_rels = opc::Relationships::load(p.package, "ppt/viewProps.xml").value();
    EXPECT_EQ(view_rels.internal_targets().size(), 1u);
    // The reference is gone from the package's stored text as well, because the view properties
    // are edited there at once and do not wait for the save.
    EXPECT_EQ(p.package.read("ppt/viewProps.xml").value()->find("r:id=\"rId1\""), std::string::npos);

    const Presentation again = reload(p);
    EXPECT_EQ(titles(again), (std::vector<std::string>{"S2", "S3"}));
    EXPECT_TRUE(again.issues.empty());
    EXPECT_FALSE(again.package.contains("ppt/notesSlides/notesSlide1.xml"));
    ASSERT_TRUE(again.root.child("sldIdLst"));
    EXPECT_EQ(again.root.child("sldIdLst")->children.size(), 2u);

    // The later index goes first, so the remaining slide is still at index 0 for the second call.
    ASSERT_TRUE(p.delete_slide(1));
    ASSERT_TRUE(p.delete_slide(0));
    EXPECT_TRUE(p.views.empty());
    const Presentation empty = reload(p);
    EXPECT_TRUE(empty.slides.empty());
    // Without slides the saved root has no sldIdLst at all.
    EXPECT_FALSE(empty.root.child("sldIdLst"));
}

TEST(SlideIds, NeverHandOutAnIdTwice) {
    Presentation p = load(three_slides());
    // Removes id 258, the highest in use. Reading the remaining slides alone would give 258 out
    // again.
    ASSERT_TRUE(p.delete_slide(2));
    // add_slide() returns the index at which the new slide was placed, which is used to look it up
    // below.
    const auto one = p.add_slide(1, 0);
    ASSERT_TRUE(one);
    EXPECT_EQ(p.slides[*one].id, 259u) << "the deleted slide's id stays taken until the save";

    deck::Deck none;
    Presentation empty = load(none);
    // With std::nullopt the new slide goes to the front, so it is found at index 0 even in a deck
    // that already has slides.
    ASSERT_TRUE(empty.add_slide(std::nullopt, 0));
    // 256 is the lowest id the format permits for a slide, so numbering starts there in an empty
    // deck.
    EXPECT_EQ(empty.slides[0].id, 256u);

    // At the largest valid id there is nothing above: the first gap is taken.
    deck::Deck top = three_slides();
    // Swaps the eight characters of the first slide's id attribute. The ids are then 2147483647,
    // 257 and 258, so the first gap is 256, and after that one is taken the next is 259.
    top.slide_list.replace(top.slide_list.find("id=\"256\""), 8, "id=\"2147483647\"");
    Presentation full = load(top);
    ASSERT_TRUE(full.add_slide(std::nullopt, 0));
    EXPECT_EQ(full.slides[0].id, 256u);
    ASSERT_TRUE(full.add_slide(std::nullopt, 0));
    EXPECT_EQ(full.slides[0].id, 259u);
    const Presentation again = reload(full);
    std::set<std::uint32_t> ids;
    // A set drops repeats, so finding five ids for five slides shows that they are distinct.
    for (const auto& entry : again.slides) ids.insert(entry.id);
    EXPECT_EQ(ids, (std::set<std::uint32_t>{256, 257, 258, 259, 2147483647}));
}

// A chart with its own workbook and style parts, a shared picture, comments
// and notes on slide 1.
deck::Deck rich_deck() {
    deck::Deck d;
    d.add_slide(1, titled("S1"),
                deck::rel("rId2", "chart", "../charts/chart3.xml") + deck::rel("rId3", "image", "../media/image1.png") +
                    deck::rel("rId4", "comments", "../comments/comment1.xml") +
                    deck::rel("rId5", "notesSlide", "../notesSlides/notesSlide1.xml"));
    // The chart is numbered 3 although it is the only one. Copies take the lowest free number, so
    // they become chart1.xml and chart2.xml.
    d.parts["ppt/charts/chart3.xml"] = "<c:chartSpace xmlns:c=\"urn:c\"/>";
    d.parts["ppt/charts/_rels/chart3.xml.rels"] =
        deck::rels(deck::rel("rId1", "package", "../embeddings/Workbook1.xlsx") +
                   deck::rel("rId2", "chartStyle", "style3.xml", "http://schemas.microsoft.com/office/2011/relationships/"));
    d.parts["ppt/charts/style3.xml"] = "<cs:chartStyle xmlns:cs=\"urn:cs\"/>";
    d.parts["ppt/embeddings/Workbook1.xlsx"] = "PK-not-really";
    d.parts["ppt/media/image1.png"] = "png";
    d.parts["ppt/comments/comment1.xml"] = "<p:cmLst xmlns:p=\"" + deck::ns_p + "\"/>";
    d.parts["ppt/notesSlides/notesSlide1.xml"] = deck::tree("notes", deck::sp("N", "<p:ph type=\"body\" idx=\"1\"/>", "",
                                                                               deck::para("say this")));
    d.parts["ppt/notesSlides/_rels/notesSlide1.xml.rels"] =
        deck::rels(deck::rel("rId1", "notesMaster", "../notesMasters/notesMaster1.xml") +
                   deck::rel("rId2", "slide", "../slides/slide1.xml"));
    d.parts["ppt/notesMasters/notesMaster1.xml"] = deck::tree("notesMaster", "");
    d.presentation_rels += deck::rel("rId2", "notesMaster", "notesMasters/notesMaster1.xml");
    d.overrides += "<Override PartName=\"/ppt/charts/chart3.xml\" ContentType=\"" + ct_base +
                   "drawingml.chart+xml\"/><Override PartName=\"/ppt/charts/style3.xml\" ContentType=\"" +
                   "application/vnd.ms-office.chartstyle+xml\"/><Override PartName=\"/ppt/notesSlides/notesSlide1.xml\" "
                   "ContentType=\"" + ct_base + "presentationml.notesSlide+xml\"/><Override "
                   "PartName=\"/ppt/notesMasters/notesMaster1.xml\" ContentType=\"" + ct_base +
                   "presentationml.notesMaster+xml\"/><Override PartName=\"/ppt/embeddings/Workbook1.xlsx\" ContentType=\"" +
                   ct_base + "spreadsheetml.sheet\"/><Override PartName=\"/ppt/comments/comment1.xml\" ContentType=\"" +
                   ct_base + "presentationml.comments+xml\"/>";
    d.parts["[Content_Types].xml"] = "";
    // A second slide makes the insertion point visible: a copy of the first must land between the
    // two, not at the end.
    d.add_slide(2, titled("S2"));
    return d;
}

// Keeps one target for each kind; with several of the same kind the last one wins, so it suits
// slides that have one chart or one picture. External targets are not included.
std::map<std::string, std::string> targets_by_kind(const opc::Relationships& rels) {
    std::map<std::string, std::string> out;
    for (const auto& target : rels.internal_targets()) out[std::string(opc::kind_of(target.type))] = target.part;
    return out;
}

TEST(DuplicateSlide, CopiesWhatTheSlideOwnsAndSharesTheRest) {
    deck::Deck d = rich_deck();
    Presentation p = load(d);
    ASSERT_TRUE(p.issues.empty()) << *p.issues.begin();
    ASSERT_EQ(p.duplicate_slide(0).value(), 1u);
    // Both copies are made from slide 0 and placed right after it, so the second pushes the first
    // on to index 2. That is why "first" below reads slides[2] and "second" reads slides[1].
    ASSERT_EQ(p.duplicate_slide(0).value(), 1u);
    EXPECT_EQ(titles(p), (std::vector<std::string>{"S1", "S1", "S1", "S2"}));
    const auto first = targets_by_kind(p.slides[2].relationships);
    const auto second = targets_by_kind(p.slides[1].relationships);
    EXPECT_EQ(p.slides[2].part, "ppt/slides/slide3.xml");
    EXPECT_EQ(p.slides[1].part, "ppt/slides/slide4.xml");
    // The chart belongs to the slide and is copied each time, whereas the picture remains one
    // shared part.
    EXPECT_EQ(first.at("chart"), "ppt/charts/chart1.xml");
    EXPECT_EQ(second.at("chart"), "ppt/charts/chart2.xml");
    EXPECT_EQ(first.at("image"), "ppt/media/image1.png");
    EXPECT_EQ(second.at("image"), "ppt/media/image1.png");
    // Comments are not carried over to a copy.
    EXPECT_FALSE(first.contains("comments"));
    EXPECT_EQ(first.at("notesSlide"), "ppt/notesSlides/notesSlide2.xml");
    EXPECT_EQ(second.at("notesSlide"), "ppt/notesSlides/notesSlide3.xml");
    // The slide's XML names its chart by relationship id, so the copied relationships must keep
    // their ids and change only the targets.
    EXPECT_EQ(p.slides[2].relationships.target("rId2"), "ppt/charts/chart1.xml") << "ids stay as the XML names them";
    const auto notes = targets_by_kind(p.slides[2].notes->relationships);
    // The copied notes must point back to their own slide, not to the original, while the notes
    // master is shared.
    EXPECT_EQ(notes.at("slide"), "ppt/slides/slide3.xml");
    EXPECT_EQ(notes.at("notesMaster"), "ppt/notesMasters/notesMaster1.xml");
    EXPECT_EQ(p.views[2].notes, "say this");
    // A copied part has a new name, so the override of its source does not apply to it; each needs
    // an entry of its own.
    for (const char* part : {"ppt/charts/chart1.xml", "ppt/charts/chart2.xml", "ppt/charts/style1.xml",
                             "ppt/charts/style2.xml", "ppt/slides/slide3.xml", "ppt/notesSlides/notesSlide2.xml"})
        EXPECT_TRUE(p.content_types.override_type(part)) << part;
    EXPECT_TRUE(p.content_types.override_type("ppt/embeddings/Workbook2.xlsx"));
    // Copying goes deeper than the slide's direct links: the second chart has its own workbook and
    // style, numbered independently of each other.
    const auto chart_rels = opc::Relationships::load(p.package, "ppt/charts/chart2.xml").value();
    EXPECT_EQ(targets_by_kind(chart_rels).at("package"), "ppt/embeddings/Workbook3.xlsx");
    EXPECT_EQ(targets_by_kind(chart_rels).at("chartStyle"), "ppt/charts/style2.xml");
    EXPECT_FALSE(p.package.contains("ppt/media/image2.png"));
    EXPECT_FALSE(p.package.contains("ppt/comments/comment2.xml"));

    const Presentation again = reload(p);
    EXPECT_EQ(titles(again), (std::vector<std::string>{"S1", "S1", "S1", "S2"}));
    EXPECT_TRUE(again.issues.empty()) << *again.issues.begin();
    EXPECT_EQ(again.views[1].notes, "say this");
    EXPECT_TRUE(again.package.contains("ppt/charts/chart2.xml"));

    // Copying the last slide puts the copy at the end, at index 4.
    EXPECT_EQ(p.duplicate_slide(3).value(), 4u);
    EXPECT_EQ(titles(p).back(), "S2");
    EXPECT_EQ(deck::message(p.duplicate_slide(9).error()), "presentation: no slide 9");
}

TEST(DuplicateSlide, GivesADefaultTypedSlideItsOwnOverride) {
    deck::Deck d;
    d.add_slide(1, titled("S1"));
    // With the overrides gone, the slide's type comes from the default for its extension, which is
    // application/xml here. The copy gets that same type as an explicit override.
    d.overrides.clear();
    d.parts["[Content_Types].xml"] = "";
    Presentation p = load(d);
    ASSERT_EQ(p.duplicate_slide(0).value(), 1u);
    EXPECT_EQ(p.content_types.override_type("ppt/slides/slide2.xml"), "application/xml");
}

TEST(DuplicateSlide, TakesBackWhatAFailedCopyPut) {
    // The chart's style part is copied last; its entry fails its CRC check.
    std::string zip = rich_deck().zip();
    std::string compressed;
    // Finds the style entry's compressed bytes so that they can be located in the whole archive.
    for (const auto& entry : test_support::stored_entries(zip))
        if (entry.name == "ppt/charts/style3.xml") compressed = entry.compressed;
    const auto style = zip.find(compressed);
    // An empty string would be found at offset 0, and the archive's first bytes would be damaged
    // instead of the style part.
    ASSERT_FALSE(compressed.empty());
    ASSERT_NE(style, std::string::npos);
    // Inverting one byte in the middle of the data leaves the zip's structure and sizes intact, so
    // just this entry becomes unreadable.
    zip[style + compressed.size() / 2] = static_cast<char>(~zip[style + compressed.size() / 2]);
    auto loaded = Presentation::from_bytes(zip);
    // Loading must still succeed: the damaged part is not needed until a copy of the chart is
    // made.
    ASSERT_TRUE(loaded) << loaded.error().text();
    Presentation p = std::move(*loaded);
    // Snapshots of the part names and content types. By the time the style part fails, other
    // copies may already be in place, and all of them must be taken out again.
    const auto names = p.package.names();
    const auto types = xml::serialize(p.content_types.root());
    ASSERT_FALSE(p.duplicate_slide(0));
    EXPECT_EQ(p.package.names(), names);
    EXPECT_EQ(xml::serialize(p.content_types.root()), types);
    EXPECT_EQ(p.slides.size(), 2u);
    // A failed duplicate leaves nothing to save.
    EXPECT_FALSE(p.has_changes());
}

} // namespace
