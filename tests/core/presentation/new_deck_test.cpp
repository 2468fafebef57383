/*
 * Checks the presentation made by Presentation::blank against the built-in template parts, and
 * then the slides that add_slide makes from a layout. The template tests compare bytes first and
 * selected attributes second, and a save and reload must give back the same view. The add_slide
 * tests look at which placeholders are copied, where the slide goes and which part name and id it
 * gets. Layout and slide indexes count from zero, and views runs parallel to slides, so the index
 * returned by add_slide serves for both.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/package/part_names.hpp"
#include "core/package/xml.hpp"
#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/template_parts.hpp"
#include "tests/core/presentation/deck_fixture.hpp"

namespace {

using namespace core::document;
using presentation::Presentation;

// Reports a failure without stopping, since a fatal assertion cannot be used in a function that
// returns a value; the caller then works on an empty Presentation.
Presentation blank() {
    auto p = Presentation::blank();
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    return p ? std::move(*p) : Presentation{};
}

// The reference points into p, so fetch it again after add_slide, which changes the slide list.
// The slide must have a shape tree, because the pointer is dereferenced unchecked.
const xml::Element& tree_of(const Presentation& p, std::size_t slide) {
    return *presentation::shape_tree(p.slides[slide].root);
}

// Looks at the direct children of the tree alone, so shapes inside a group are not listed. The
// name sits deeper, in the shape's non-visual properties, and find descends to it.
std::vector<std::string> shape_names(const xml::Element& tree) {
    std::vector<std::string> names;
    for (const xml::Element& child : tree.elements())
        if (child.is("sp")) names.emplace_back(child.find("cNvPr")->attr("name").value_or("?"));
    return names;
}

// Both the order and the bytes matter here: the package must list the 23 template parts as
// blank_parts does, followed by the one generated slide.
TEST(BlankPresentation, PutsTheTemplatePartsInOrderByteForByte) {
    const Presentation p = blank();
    const auto parts = presentation::templates::blank_parts();
    ASSERT_EQ(parts.size(), 23u);
    const auto names = p.package.names();
    ASSERT_EQ(names.size(), 24u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(names[i], parts[i].part);
        const std::string bytes = p.package.read(parts[i].part).value().value();
        EXPECT_EQ(bytes, presentation::templates::file(parts[i].file)) << parts[i].part;
        // The pattern ends in a newline and "<", so the root element must start directly on the
        // second line.
        EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<"))
            << parts[i].part;
        EXPECT_TRUE(xml::parse(bytes)) << parts[i].part;
    }
    EXPECT_EQ(names[23], "ppt/slides/slide1.xml");
    // Takes a part number counted from one, so bytes(8) reads parts[7]. The checks below pin which
    // parts share the same content and that parts 10 and 22 differ.
    const auto bytes = [&](std::size_t number) { return p.package.read(parts[number - 1].part).value().value(); };
    EXPECT_EQ(bytes(8), bytes(9));
    for (std::size_t n = 18; n <= 21; ++n) EXPECT_EQ(bytes(17), bytes(n));
    EXPECT_NE(bytes(10), bytes(22));
}

// What each template part must say, by the element that says it.
struct TemplateFact {
    const char* part;
    const char* element;
    const char* attribute;
    const char* value;
};
// Only the first element of a name in its part is compared. The two ph facts for the notes master
// therefore describe the same placeholder, of type sldImg and with idx 2. Lengths are in EMU,
// 914400 to the inch, so 12192000 by 6858000 is 13.33 by 7.5 inches.
const TemplateFact template_facts[] = {
    {"ppt/presentation.xml", "presentation", "saveSubsetFonts", "1"},
    {"ppt/presentation.xml", "sldMasterId", "id", "2147483648"},
    {"ppt/presentation.xml", "sldSz", "cx", "12192000"},
    {"ppt/presentation.xml", "sldSz", "cy", "6858000"},
    {"ppt/presentation.xml", "notesSz", "cy", "9144000"},
    {"ppt/presentation.xml", "lvl1pPr", "defTabSz", "914400"},
    {"ppt/viewProps.xml", "restoredLeft", "sz", "15620"},
    {"ppt/viewProps.xml", "restoredTop", "sz", "94660"},
    {"ppt/viewProps.xml", "gridSpacing", "cy", "76200"},
    {"ppt/tableStyles.xml", "tblStyleLst", "def", "{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}"},
    {"ppt/theme/theme1.xml", "theme", "name", "Office Theme"},
    {"ppt/theme/theme1.xml", "sysClr", "lastClr", "000000"},
    {"ppt/theme/theme1.xml", "latin", "typeface", "Arial"},
    {"ppt/theme/theme1.xml", "ln", "w", "12700"},
    {"ppt/theme/theme1.xml", "miter", "lim", "800000"},
    {"ppt/slideMasters/slideMaster1.xml", "bgRef", "idx", "1001"},
    {"ppt/slideMasters/slideMaster1.xml", "clrMap", "folHlink", "folHlink"},
    {"ppt/slideMasters/slideMaster1.xml", "sldLayoutId", "id", "2147483649"},
    {"ppt/slideMasters/slideMaster1.xml", "buChar", "char", "\u2022"},
    {"ppt/slideMasters/slideMaster1.xml", "bodyPr", "anchor", "ctr"},
    {"ppt/slideLayouts/slideLayout1.xml", "sldLayout", "type", "title"},
    {"ppt/slideLayouts/slideLayout1.xml", "cSld", "name", "Title Slide"},
    {"ppt/slideLayouts/slideLayout1.xml", "ph", "type", "ctrTitle"},
    {"ppt/slideLayouts/slideLayout2.xml", "cSld", "name", "Title and Content"},
    {"ppt/slideLayouts/slideLayout3.xml", "sldLayout", "type", "secHead"},
    {"ppt/slideLayouts/slideLayout4.xml", "sldLayout", "preserve", "1"},
    {"ppt/slideLayouts/slideLayout5.xml", "cSld", "name", "Blank"},
    {"ppt/notesMasters/notesMaster1.xml", "ph", "type", "sldImg"},
    {"ppt/notesMasters/notesMaster1.xml", "ph", "idx", "2"},
};

TEST(BlankPresentation, TemplatePartsSayWhatTheyShould) {
    const Presentation p = blank();
    for (const TemplateFact& fact : template_facts) {
        const auto root = xml::parse(p.package.read(fact.part).value().value()).value();
        std::vector<const xml::Element*> found = root.descendants(fact.element);
        // descendants leaves out the root itself, so a fact about the root, such as the name of
        // theme, needs it put in front.
        if (root.is(fact.element)) found.insert(found.begin(), &root);
        ASSERT_FALSE(found.empty()) << fact.part << " " << fact.element;
        // A missing attribute reads as "-", which is no expected value in the table, so it fails
        // like a wrong one.
        EXPECT_EQ(found.front()->attr(fact.attribute).value_or("-"), fact.value) << fact.part << " " << fact.element;
    }
    for (const auto& part : presentation::templates::blank_parts()) {
        const auto root = xml::parse(p.package.read(part.part).value().value()).value();
        // Parts whose root has the a: prefix must declare that namespace and neither r nor p;
        // parts with a p: root must declare all three. Parts with another root, such as
        // relationships, are skipped.
        const bool drawing = root.name.starts_with("a:");
        if (!drawing && !root.name.starts_with("p:")) continue;
        EXPECT_TRUE(root.qattr("xmlns:a")) << part.part;
        for (const char* prefix : {"xmlns:r", "xmlns:p"})
            EXPECT_EQ(root.qattr(prefix).has_value(), !drawing) << part.part << " " << prefix;
    }
}

TEST(BlankPresentation, HoldsOneTitleSlide) {
    const Presentation p = blank();
    ASSERT_EQ(p.slides.size(), 1u);
    ASSERT_EQ(p.views.size(), 1u);
    EXPECT_EQ(p.slides[0].part, "ppt/slides/slide1.xml");
    EXPECT_EQ(p.views[0].layout, "Title Slide");
    EXPECT_EQ(shape_names(tree_of(p, 0)), (std::vector<std::string>{"Title 1", "Subtitle 2"}));
    EXPECT_EQ(p.views[0].shapes[0].id, 2u);
    EXPECT_EQ(p.views[0].shapes[1].id, 3u);
    // An empty shape properties element, so the frame is the layout's.
    EXPECT_EQ(p.views[0].shapes[0].frame, (presentation::Frame{1524000, 1122363, 9144000, 2387600}));
    EXPECT_EQ(p.views[0].shapes[1].text(), "");
    // A slide made from a layout starts with a single relationship, the one to that layout. The
    // stored target is relative to the slide's folder.
    const auto targets = p.slides[0].relationships.internal_targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].id, "rId1");
    EXPECT_EQ(opc::kind_of(targets[0].type), "slideLayout");
    EXPECT_EQ(p.slides[0].relationships.root().elements().front().attr("Target"), "../slideLayouts/slideLayout1.xml");
    // The slide is the slide.xml template with its placeholders put in before the end of the shape
    // tree. They carry the kind of placeholder, an empty spPr and one empty paragraph, so position
    // and style are left to the layout.
    EXPECT_EQ(xml::serialize(p.slides[0].root),
              std::string(presentation::templates::file("slide.xml")).insert(
                  std::string(presentation::templates::file("slide.xml")).find("</p:spTree>"),
                  "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title 1\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/>"
                  "</p:cNvSpPr><p:nvPr><p:ph type=\"ctrTitle\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>"
                  "<a:lstStyle/><a:p/></p:txBody></p:sp><p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Subtitle 2\"/>"
                  "<p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"subTitle\" idx=\"1\"/>"
                  "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>"));
    EXPECT_TRUE(p.issues.empty());
}

TEST(BlankPresentation, SavesAndReopensTheSameSlide) {
    // Compares the whole view and not chosen fields, so whatever the view holds has to survive the
    // zip and the reload. A freshly loaded deck must also count as unchanged.
    const Presentation p = blank();
    auto bytes = p.to_bytes();
    ASSERT_TRUE(bytes) << bytes.error().text();
    auto again = Presentation::from_bytes(*bytes);
    ASSERT_TRUE(again) << again.error().text();
    ASSERT_EQ(again->views.size(), 1u);
    EXPECT_EQ(again->views[0], p.views[0]);
    EXPECT_EQ(again->slides[0].id, 256u);
    EXPECT_FALSE(again->has_changes());
    EXPECT_TRUE(again->issues.empty());
}

TEST(AddSlide, CopiesTheContentPlaceholdersOfTheLayout) {
    Presentation p = blank();
    const auto layouts = p.layouts();
    ASSERT_EQ(layouts.size(), 5u);
    // Evaluated anew at each call, since the last index moves with every slide added. At least one
    // slide is needed, or the subtraction would wrap around.
    const auto at_end = [&] { return std::optional<std::size_t>(p.slides.size() - 1); };
    EXPECT_EQ(p.add_slide(at_end(), 4).value(), 1u);
    EXPECT_EQ(shape_names(tree_of(p, 1)), std::vector<std::string>{});
    // The Blank layout has no placeholder to copy; the two children left in the tree are not
    // shapes.
    EXPECT_EQ(tree_of(p, 1).children.size(), 2u);
    EXPECT_EQ(p.add_slide(at_end(), 1).value(), 2u);
    EXPECT_EQ(shape_names(tree_of(p, 2)), (std::vector<std::string>{"Title 1", "Content Placeholder 2"}));
    const xml::Element* content_ph = tree_of(p, 2).elements().back().find("ph");
    // This placeholder has an idx and no type, and the copy must not invent one.
    EXPECT_EQ(content_ph->attrs, (std::vector<xml::Attribute>{{"idx", "1"}}));
    EXPECT_EQ(p.views[2].layout, "Title and Content");
    EXPECT_EQ(p.slides[2].part, "ppt/slides/slide3.xml");
    // Ids go on from the first slide's 256: 257 for the Blank slide, then 258 here.
    EXPECT_EQ(p.slides[2].id, 258u);
    EXPECT_EQ(p.content_types.override_type("ppt/slides/slide3.xml"),
              "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
    // The five layouts are 0 to 4, so 5 is refused, and the slide count below shows that nothing
    // was added.
    auto failed = p.add_slide(std::nullopt, 5);
    ASSERT_FALSE(failed);
    EXPECT_EQ(deck::message(failed.error()), "presentation: no layout 5");
    EXPECT_EQ(p.slides.size(), 3u);
}

TEST(AddSlide, PassesOnlyTheKindOfEachPlaceholderAndSkipsFooters) {
    deck::Deck d;
    // Mixes what must be left out, the date, footer and number placeholders and one nested in a
    // group, with a vertical body that must be copied.
    const std::string ph_shapes =
        deck::sp("Date", "<p:ph type=\"dt\" sz=\"half\" idx=\"10\"/>", "", "") +
        deck::sp("Vertical", "<p:ph type=\"body\" orient=\"vert\" sz=\"quarter\" idx=\"2\" hasCustomPrompt=\"1\"/>", "",
                 "") +
        deck::sp("Footer", "<p:ph type=\"ftr\" idx=\"11\"/>", "", "") +
        deck::sp("Number", "<p:ph type=\"sldNum\" idx=\"12\"/>", "", "") +
        "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"9\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
        deck::sp("Inner", "<p:ph type=\"body\" idx=\"3\"/>", "", "") + "</p:grpSp>";
    auto& layout = d.parts["ppt/slideLayouts/slideLayout1.xml"];
    // Inserted before the closing tag, so these follow the layout's own Title and Body. If the tag
    // were not found, insert would throw std::out_of_range.
    layout.insert(layout.find("</p:spTree>"), ph_shapes);
    d.add_slide(1, "");
    // Number 2 is left free on purpose. The new slide takes that gap for its part name, but its id
    // is 259 and does not fill a gap.
    d.add_slide(3, "");
    auto p = Presentation::from_bytes(d.zip()).value();
    EXPECT_EQ(p.add_slide(std::nullopt, 0).value(), 0u);
    EXPECT_EQ(p.slides[0].part, "ppt/slides/slide2.xml");
    EXPECT_EQ(shape_names(tree_of(p, 0)), (std::vector<std::string>{"Title", "Body", "Vertical"}));
    // The last element in the tree is the vertical body, which also shows that the group was not
    // copied behind it. Of its attributes, hasCustomPrompt is dropped and the others keep their
    // order.
    const xml::Element* vertical = tree_of(p, 0).elements().back().find("ph");
    EXPECT_EQ(vertical->attrs, (std::vector<xml::Attribute>{{"type", "body"}, {"orient", "vert"}, {"sz", "quarter"},
                                                            {"idx", "2"}}));
    EXPECT_EQ(p.slides[0].id, 259u);
}

struct InsertCase {
    const char* label;
    std::optional<std::size_t> after;
    std::size_t index;
};
// The deck has three slides at this point. No index puts the new one first, an index puts it right
// behind that slide, and 40 is past the end, so it is treated like the last and gives 3.
const InsertCase insert_cases[] = {
    {"absent_goes_first", std::nullopt, 0},
    {"after_first", 0, 1},
    {"after_last", 2, 3},
    {"past_the_end", 40, 3},
};
class AddSlidePlace : public testing::TestWithParam<InsertCase> {};
TEST_P(AddSlidePlace, InsertsWhereAfterSays) {
    Presentation p = blank();
    // The three slides use layouts 0, 4 and 3, so a mix-up in their order would show in the
    // comparison.
    p.add_slide(0, 4).value();
    p.add_slide(1, 3).value();
    const auto before = p.views;
    const std::size_t index = p.add_slide(GetParam().after, 1).value();
    EXPECT_EQ(index, GetParam().index);
    ASSERT_EQ(p.views.size(), 4u);
    EXPECT_EQ(p.views[index].layout, "Title and Content");
    // With the new slide taken out again, the rest must equal the earlier views in content and in
    // order.
    std::vector<presentation::Slide> others = p.views;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(index));
    EXPECT_EQ(others, before);
}
// The labels become part of the test names, so they must be unique and use just letters, digits
// and underscores, as in AddSlide/AddSlidePlace.InsertsWhereAfterSays/after_last.
INSTANTIATE_TEST_SUITE_P(AddSlide, AddSlidePlace, testing::ValuesIn(insert_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace

namespace {

// The fixture deck with a second master and layout, each layout's title
// centred by its own first paragraph, as LibreOffice writes layouts, over
// masters that align titles left.
std::string two_master_deck() {
    deck::Deck d;
    auto& master = d.parts["ppt/slideMasters/slideMaster1.xml"];
    // The text algn="ctr" is 10 characters long, which is the length replaced. This comes before
    // the master is copied, so both masters align left.
    master.replace(master.find("algn=\"ctr\""), 10, "algn=\"l\"");
    // The size is in hundredths of a point: 4000 is the 40 points expected later. It stands on the
    // end mark of an empty paragraph, as the layout's title has no runs.
    const std::string centred = "<a:p><a:pPr indent=\"0\" algn=\"ctr\"/><a:endParaRPr lang=\"en-US\" sz=\"4000\"/></a:p>";
    auto& layout = d.parts["ppt/slideLayouts/slideLayout1.xml"];
    const std::string title = deck::sp("Title", "<p:ph type=\"title\"/>", deck::xfrm(500, 600, 7000, 800), "");
    // The search needs the exact text that the fixture wrote, so the shape is built with the same
    // calls. A mismatch would make replace throw std::out_of_range.
    layout.replace(layout.find(title), title.size(),
                   deck::sp("Title", "<p:ph type=\"title\"/>", deck::xfrm(500, 600, 7000, 800), centred));
    d.parts["ppt/slideMasters/slideMaster2.xml"] = master;
    // The second master and layout are copies of the first, so these two relationships parts are
    // what ties them to each other instead of to the originals.
    d.parts["ppt/slideMasters/_rels/slideMaster2.xml.rels"] =
        deck::rels(deck::rel("rId1", "slideLayout", "../slideLayouts/slideLayout2.xml") +
                   deck::rel("rId2", "theme", "../theme/theme1.xml"));
    d.parts["ppt/slideLayouts/slideLayout2.xml"] = layout;
    d.parts["ppt/slideLayouts/_rels/slideLayout2.xml.rels"] =
        deck::rels(deck::rel("rId1", "slideMaster", "../slideMasters/slideMaster2.xml"));
    d.add_slide(1, deck::sp("Title", "<p:ph type=\"title\"/>", "", deck::para("Own title")));
    auto entries = d.entries();
    // Replacing zero characters is an insertion. The master list and its relationship are extended
    // together, because an rId2 in one has no meaning without the other.
    for (auto& [name, bytes] : entries) {
        if (name == "ppt/presentation.xml")
            bytes.replace(bytes.find("</p:sldMasterIdLst>"), 0, "<p:sldMasterId id=\"2147483650\" r:id=\"rId2\"/>");
        if (name == "ppt/_rels/presentation.xml.rels")
            bytes.replace(bytes.find("</Relationships>"), 0, deck::rel("rId2", "slideMaster", "slideMasters/slideMaster2.xml"));
    }
    return test_support::zip_of(entries);
}

} // namespace

// Stands outside the unnamed namespaces, whose names, using declarations included, are still
// visible in the rest of the file.
TEST(AddSlide, LayoutsNameTheirMasterAndANewSlideTakesTheLayoutsParagraph) {
    auto p = Presentation::from_bytes(two_master_deck()).value();
    const auto layouts = p.layouts();
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].name, layouts[1].name);
    std::vector<std::size_t> masters;
    for (const auto& layout : layouts)
        masters.push_back(layout.master_index);
    // Sorted because the order of the layouts is not what is tested, just that each of the two
    // masters is named once.
    std::ranges::sort(masters);
    EXPECT_EQ(masters, (std::vector<std::size_t>{0, 1}));
    EXPECT_NE(layouts[0].master, layouts[1].master);

    for (std::size_t layout = 0; layout < 2; ++layout) {
        const std::size_t index = p.add_slide(std::optional<std::size_t>(p.slides.size() - 1), layout).value();
        const auto& shapes = p.views[index].shapes;
        ASSERT_FALSE(shapes.empty()) << layout;
        EXPECT_EQ(shapes[0].role, presentation::PlaceholderRole::Title) << layout;
        // Center and 40 can come from the layout's own paragraph alone, as the masters now align
        // titles left. Both layouts are tried, so the second master is covered too.
        EXPECT_EQ(shapes[0].align, presentation::TextAlign::Center) << layout;
        EXPECT_EQ(shapes[0].size, 40.0f) << layout;
    }
    // Saved and read again, the new slides say so themselves.
    auto again = Presentation::from_bytes(p.to_bytes().value()).value();
    EXPECT_EQ(again.views[1].shapes[0].align, presentation::TextAlign::Center);
    EXPECT_EQ(again.views[2].shapes[0].align, presentation::TextAlign::Center);
}
