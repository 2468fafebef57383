/*
 * Writes speaker notes through set_notes() and checks both the presentation in memory and, in
 * several tests, a copy reloaded from its saved form. Starting decks are either
 * Presentation::blank() or a deck::Deck assembled part by part and read through from_bytes(). One
 * call may have to create a notes slide, a notes master and its theme, so the tests look at part
 * names, relationships and the cached views[i].notes together. Slides and views share an index,
 * counted from zero.
 */
#include <gtest/gtest.h>

#include "core/package/part_names.hpp"
#include "core/package/xml.hpp"
#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"
#include "tests/core/presentation/deck_fixture.hpp"
#include "tests/core/presentation/edit_fixture.hpp"

namespace {

using namespace core::document;
using presentation::Presentation;

using deck::reload;

// Local names in document order, without prefixes, so a test can compare the sequence of the
// root's children with a plain list.
std::vector<std::string> root_children(const xml::Element& root) {
    std::vector<std::string> out;
    for (const xml::Element& child : root.elements()) out.emplace_back(child.local());
    return out;
}

// The names and ids of the shapes of the notes slide.
std::vector<std::string> notes_shapes(const Presentation& p, std::size_t slide) {
    // The slide must have notes with a shape tree, since both are dereferenced unchecked. Direct
    // children alone are visited, and a missing id or name leaves its half of the "id name" string
    // empty.
    std::vector<std::string> out;
    for (const xml::Element& sp : presentation::shape_tree(p.slides[slide].notes->root)->elements())
        if (sp.is("sp")) {
            const xml::Element* c = sp.find("cNvPr");
            out.push_back(std::string(c->attr("id").value_or("")) + " " + std::string(c->attr("name").value_or("")));
        }
    return out;
}

TEST(SetNotes, LinksANewNotesSlideToTheBlankDecksMaster) {
    Presentation p = reload(Presentation::blank().value());
    // Taken before the edit so that the growth can be measured: exactly one part is added, which
    // shows that the blank deck's own notes master is reused.
    const auto before = p.package.names();
    ASSERT_TRUE(p.set_notes(0, "first\n\nthird"));
    ASSERT_TRUE(p.slides[0].notes);
    EXPECT_EQ(p.slides[0].notes->part, "ppt/notesSlides/notesSlide1.xml");
    EXPECT_EQ(p.views[0].notes, "first\n\nthird");
    // The link to the notes lives in the slide's relationships, not in its XML, so the slide tree
    // itself does not count as changed.
    EXPECT_FALSE(p.slides[0].changed);
    auto names = p.package.names();
    EXPECT_EQ(names.size(), before.size() + 1);
    EXPECT_EQ(names.back(), "ppt/notesSlides/notesSlide1.xml");
    const auto targets = p.slides[0].notes->relationships.internal_targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].part, "ppt/notesMasters/notesMaster1.xml");
    EXPECT_EQ(targets[1].part, "ppt/slides/slide1.xml");
    EXPECT_EQ(p.slides[0].relationships.by_kind("notesSlide"), "ppt/notesSlides/notesSlide1.xml");

    // The reload shows that the link, the text and the content type override all survive being
    // written out.
    const Presentation again = reload(p);
    EXPECT_EQ(again.views[0].notes, "first\n\nthird");
    EXPECT_TRUE(again.issues.empty());
    EXPECT_EQ(again.content_types.override_type("ppt/notesSlides/notesSlide1.xml"),
              "application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml");
}

TEST(SetNotes, CreatesANotesMasterWhereThereIsNone) {
    deck::Deck d;
    d.add_slide(1, "");
    d.add_slide(2, "");
    Presentation p = Presentation::from_bytes(d.zip()).value();
    // Part numbers follow the order of the calls, not the slide order: slide 1 is written first
    // and gets notesSlide1.xml, slide 0 then gets notesSlide2.xml.
    ASSERT_TRUE(p.set_notes(1, "hello"));
    ASSERT_TRUE(p.set_notes(0, "world"));
    // The notes master brings a theme of its own, numbered 2 beside the deck's theme1.xml. The
    // second call finds the master made by the first, so no notesMaster2.xml appears.
    EXPECT_TRUE(p.package.contains("ppt/theme/theme2.xml"));
    EXPECT_TRUE(p.package.contains("ppt/notesMasters/notesMaster1.xml"));
    EXPECT_FALSE(p.package.contains("ppt/notesMasters/notesMaster2.xml"));
    const auto master_rels = opc::Relationships::load(p.package, "ppt/notesMasters/notesMaster1.xml").value();
    EXPECT_EQ(master_rels.by_kind("theme"), "ppt/theme/theme2.xml");
    // The order matters: the schema for the presentation root wants notesMasterIdLst after
    // sldMasterIdLst and before sldIdLst.
    EXPECT_EQ(root_children(p.root), (std::vector<std::string>{"sldMasterIdLst", "notesMasterIdLst", "sldIdLst", "sldSz"}));
    EXPECT_EQ(p.root.child("notesMasterIdLst")->children.size(), 1u);
    EXPECT_EQ(p.slides[1].notes->part, "ppt/notesSlides/notesSlide1.xml");
    EXPECT_EQ(p.slides[0].notes->part, "ppt/notesSlides/notesSlide2.xml");
    const Presentation again = reload(p);
    EXPECT_EQ(again.views[0].notes, "world");
    EXPECT_EQ(again.views[1].notes, "hello");
    EXPECT_TRUE(again.issues.empty()) << *again.issues.begin();
    EXPECT_EQ(again.root.child("notesMasterIdLst")->children.size(), 1u);
}

TEST(SetNotes, ChangesNothingForTheSameText) {
    Presentation p = Presentation::blank().value();
    ASSERT_TRUE(p.set_notes(0, ""));
    EXPECT_FALSE(p.slides[0].notes) << "empty notes make no notes slide";
    Presentation saved = reload(p);
    ASSERT_TRUE(saved.set_notes(0, "one\ntwo"));
    // Reloading again gives a presentation without pending changes, so a change flag seen below
    // could come only from the repeated set_notes().
    saved = reload(saved);
    const xml::Element root = saved.slides[0].notes->root;
    ASSERT_TRUE(saved.set_notes(0, "one\ntwo"));
    EXPECT_FALSE(saved.slides[0].notes->changed);
    EXPECT_EQ(saved.slides[0].notes->root, root);
    EXPECT_FALSE(saved.has_changes());
}

TEST(SetNotes, KeepsTheOtherParagraphsOfEditedNotes) {
    Presentation p = Presentation::blank().value();
    ASSERT_TRUE(p.set_notes(0, "keep\nchange"));
    // Returns copies of the elements, not pointers, so that "before" keeps the old markup when
    // set_notes() rewrites the tree.
    const auto paragraphs = [&] {
        std::vector<xml::Element> out;
        for (const xml::Element* e : p.slides[0].notes->root.descendants("p")) out.push_back(*e);
        return out;
    };
    const auto before = paragraphs();
    ASSERT_TRUE(p.set_notes(0, "keep\nchanged"));
    const auto after = paragraphs();
    ASSERT_EQ(after.size(), 2u);
    // The first paragraph must stay equal as a whole element, markup included; just the line that
    // differs may be rewritten.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(p.views[0].notes, "keep\nchanged");
}

const std::string image_ph = "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"Image\"/><p:cNvSpPr/><p:nvPr>"
                             "<p:ph type=\"sldImg\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>";

// One starting set of notes shapes and the "id name" list expected after the edit. The label also
// becomes the test's name, so it may hold letters, digits and underscores only.
struct NotesShapeCase {
    const char* label;
    std::string shapes;
    std::vector<std::string> after;
};
// A new body placeholder takes an id above the highest in use: 7 gives 8, and so do 7 and 2. A
// placeholder with just an idx is not taken for the body and stays beside the new one. A body
// placeholder lacking a text body is filled in place and keeps its id 9.
const NotesShapeCase notes_shape_cases[] = {
    {"body_placeholder_deleted", image_ph, {"7 Image", "8 Notes Placeholder 2"}},
    {"idx_only_placeholder_is_no_body",
     image_ph + deck::sp("Idx", "<p:ph idx=\"1\"/>", "", deck::para("old")),
     {"7 Image", "2 Idx", "8 Notes Placeholder 2"}},
    {"body_without_text_body_gets_one",
     image_ph + "<p:sp><p:nvSpPr><p:cNvPr id=\"9\" name=\"Body\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"body\" "
                "idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>",
     {"7 Image", "9 Body"}},
};
class SetNotesShapes : public testing::TestWithParam<NotesShapeCase> {};
TEST_P(SetNotesShapes, WritesIntoOneBodyPlaceholder) {
    deck::Deck d;
    d.add_slide(1, "", deck::rel("rId2", "notesSlide", "../notesSlides/notesSlide1.xml"));
    // The notes slide is put in by hand because set_notes() has to meet existing shapes here, not
    // ones it created itself.
    d.parts["ppt/notesSlides/notesSlide1.xml"] = deck::tree("notes", GetParam().shapes);
    d.overrides += "<Override PartName=\"/ppt/notesSlides/notesSlide1.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.presentationml.notesSlide+xml\"/>";
    Presentation p = Presentation::from_bytes(d.zip()).value();
    ASSERT_TRUE(p.set_notes(0, "said"));
    EXPECT_EQ(notes_shapes(p, 0), GetParam().after);
    EXPECT_EQ(p.views[0].notes, "said");
    EXPECT_TRUE(p.slides[0].notes->changed);
    EXPECT_EQ(reload(p).views[0].notes, "said");
}
INSTANTIATE_TEST_SUITE_P(SetNotes, SetNotesShapes, testing::ValuesIn(notes_shape_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SetNotes, RefusesAMissingSlideOrNotesTree) {
    Presentation p = Presentation::blank().value();
    // The blank deck has one slide, so index 1 is the first one out of range.
    EXPECT_EQ(deck::message(p.set_notes(1, "x").error()), "presentation: no slide 1");
    ASSERT_TRUE(p.set_notes(0, "x"));
    // The notes slide still exists but has lost its shape tree. set_notes() must then report an
    // error and leave the root as it was, not build a new tree.
    p.slides[0].notes->root.children.clear();
    p.refresh_all();
    const xml::Element root = p.slides[0].notes->root;
    EXPECT_EQ(deck::message(p.set_notes(0, "y").error()), "presentation: notes tree");
    EXPECT_EQ(p.slides[0].notes->root, root);
}

} // namespace
