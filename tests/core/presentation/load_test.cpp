/*
 * Builds small decks in memory with the deck fixture, loads them through Presentation::from_bytes
 * and compares the resulting slides, views, layouts, palettes and issues with literal values. A
 * test changes the fixture first, by adding slides or by editing parts, relationships or the slide
 * list, and then zips it, so an edit must come before the call that reads the deck. Input that the
 * loader refuses is checked by its error message, while tolerated gaps are checked by the empty
 * values they leave behind. The last test calls the XML helpers directly, without a package.
 */
#include <gtest/gtest.h>

#include "core/package/xml.hpp"
#include "core/presentation/presentation.hpp"
#include "tests/core/presentation/deck_fixture.hpp"

namespace {

using namespace core::document;
using presentation::Presentation;

// Uses EXPECT because googletest's fatal ASSERT macros need a function returning void. After a
// failed load the caller gets a default Presentation, so tests check a size with ASSERT before
// they index into views or shapes.
Presentation load(const deck::Deck& d) {
    auto p = Presentation::from_bytes(d.zip());
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    return p ? std::move(*p) : Presentation{};
}

// Gives the error text, or the word "loaded" on success, so a case that wrongly loads shows up as
// a message mismatch instead of reading an error that is not there.
std::string failure(const deck::Deck& d) {
    auto p = Presentation::from_bytes(d.zip());
    return p ? "loaded" : deck::message(p.error());
}

// Neither shape has a frame of its own, so whatever frame a test sees was inherited. The body is
// matched by idx alone, with no type, and lvl="1" counts from zero, which makes the paragraph
// second level.
const std::string title_body = deck::sp("T", "<p:ph type=\"ctrTitle\"/>", "", deck::para("Hello")) +
                               deck::sp("B", "<p:ph idx=\"1\"/>", "",
                                        "<a:p><a:pPr lvl=\"1\"/><a:r><a:t>Point</a:t></a:r></a:p>");

TEST(PresentationLoad, SlidesLayoutsAndInheritance) {
    deck::Deck d;
    d.add_slide(1, title_body);
    // The box has no placeholder element, so nothing ties it to a layout shape: its frame must be
    // given here. Its second paragraph is empty on purpose, to show how text() treats it.
    d.add_slide(2, deck::sp("Box", "", deck::xfrm(1, 2, 3, 4), deck::para("a") + "<a:p/>"));
    const Presentation p = load(d);
    ASSERT_EQ(p.views.size(), 2u);
    EXPECT_EQ(p.slide_size, (std::pair<std::int64_t, std::int64_t>{12192000, 6858000}));
    ASSERT_EQ(p.layouts().size(), 1u);
    EXPECT_EQ(p.layouts()[0].name, "Title and Content");
    EXPECT_EQ(p.layouts()[0].type, "obj");

    const auto& first = p.views[0];
    EXPECT_EQ(first.id, 256u);
    EXPECT_EQ(first.layout, "Title and Content");
    ASSERT_EQ(first.shapes.size(), 2u);
    struct Expect {
        presentation::PlaceholderRole role;
        presentation::Frame frame;
        float size;
        presentation::TextAlign align;
    };
    // Title: frame from the layout, size from the master's title style.
    // Body: the layout has no frame, so the master's; level 2 size.
    const Expect expected[] = {
        {presentation::PlaceholderRole::Title, {500, 600, 7000, 800}, 44.0f, presentation::TextAlign::Center},
        {presentation::PlaceholderRole::Body, {100, 900, 3000, 2000}, 24.0f, presentation::TextAlign::Left},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& shape = first.shapes[i];
        EXPECT_EQ(shape.role, expected[i].role) << i;
        EXPECT_EQ(shape.frame, expected[i].frame) << i;
        EXPECT_EQ(shape.size, expected[i].size) << i;
        EXPECT_EQ(shape.align, expected[i].align) << i;
    }
    // A text box takes the master's other style.
    const auto& box = p.views[1].shapes.at(0);
    EXPECT_EQ(box.size, 18.0f);
    // Paragraphs are joined by a newline, and an empty one still counts: "a" plus "" gives "a\n".
    EXPECT_EQ(box.text(), "a\n");
    EXPECT_FALSE(box.is_empty());
    EXPECT_EQ(p.views[1].items.size(), 1u);
    // The signature starts with the slide id, and the shape texts are separated by the byte 0x01.
    // The hex escape ends after 01 because P is not a hex digit; a following text starting with A
    // to F would be swallowed by it.
    EXPECT_EQ(presentation::slide_signature(p.views[0]), "256|Hello\x01Point||2");
}

TEST(PresentationLoad, StrictNamespacesAndOddPrefixes) {
    deck::Deck d;
    const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
    d.parts["_rels/.rels"] = deck::rels(deck::rel("rId1", "officeDocument", "ppt/presentation.xml", strict));
    d.add_slide(1, title_body);
    auto entries = d.entries();
    // The slide is replaced in the entry list, after the deck has been assembled, so its
    // relationships and its place in the slide list stay as add_slide made them.
    for (auto& [name, bytes] : entries) {
        if (name != "ppt/slides/slide1.xml") continue;
        // No prefixes at all on the slide: default namespaces only.
        bytes = "<sld xmlns=\"" + deck::ns_p + "\"><cSld><spTree><sp><nvSpPr><cNvPr id=\"2\" name=\"T\"/>"
                "<cNvSpPr/><nvPr><ph type=\"title\"/></nvPr></nvSpPr><spPr/><txBody><bodyPr xmlns=\"" +
                deck::ns_a + "\"/><p xmlns=\"" + deck::ns_a + "\"><r><t>Plain</t></r><br/><r><t>𝄞x</t></r></p>"
                "</txBody></sp></spTree></cSld></sld>";
    }
    auto p = Presentation::from_bytes(test_support::zip_of(entries));
    ASSERT_TRUE(p) << p.error().text();
    ASSERT_EQ(p->views.size(), 1u);
    // The br element becomes U+2028, a line separator inside one paragraph, and not the newline
    // that separates paragraphs. The clef lies outside the basic plane and takes four UTF-8 bytes,
    // so the text must pass through whole.
    EXPECT_EQ(p->views[0].shapes.at(0).text(), "Plain\u2028𝄞x");
    EXPECT_EQ(p->views[0].shapes.at(0).frame, (presentation::Frame{500, 600, 7000, 800}));
}

TEST(PresentationLoad, SkippedAndFailingEntries) {
    {
        deck::Deck d;
        // Without the extra XML the presentation states no slide size, which loads as 0 by 0 and
        // is no error. With no slides, palette(0) is already out of range and comes back empty.
        d.presentation_extra = "";
        const Presentation p = load(d);
        EXPECT_EQ(p.slide_size, (std::pair<std::int64_t, std::int64_t>{0, 0}));
        EXPECT_TRUE(p.views.empty());
        EXPECT_TRUE(p.palette(0).empty());
    }
    {
        deck::Deck d;
        d.add_slide(1, title_body);
        d.add_slide(2, title_body);
        // The first entry's id is not a number, so that entry is skipped and the load goes on. The
        // second has its attributes in the other order, and it becomes slide 0 with id 300,
        // leaving palette(1) out of range.
        d.slide_list = "<p:sldId id=\"x1\" r:id=\"rId11\"/><p:sldId r:id=\"rId12\" id=\"300\"/>";
        const Presentation p = load(d);
        ASSERT_EQ(p.slides.size(), 1u);
        EXPECT_EQ(p.slides[0].id, 300u);
        EXPECT_EQ(p.palette(0).get("tx1"), (presentation::color::Rgb{0, 0, 0}));
        EXPECT_TRUE(p.palette(1).empty());
    }
    // Lambdas without captures convert to plain function pointers, so each case can carry its own
    // edit of a fresh deck. The message needs to be just a part of the error, as "malformed" is
    // for the broken slide.
    const struct {
        const char* what;
        void (*change)(deck::Deck&);
        const char* message;
    } cases[] = {
        {"external slide",
         [](deck::Deck& d) {
             d.add_slide(1, "");
             // Assigned after add_slide, so it replaces the relationship that call wrote while the
             // slide list still names rId11.
             d.presentation_rels = "<Relationship Id=\"rId11\" Type=\"" + deck::rel_base +
                                   "slide\" Target=\"http://x/\" TargetMode=\"External\"/>";
         },
         "presentation: slide relationship rId11 has no target"},
        {"missing slide",
         [](deck::Deck& d) {
             d.add_slide(1, "");
             d.parts.erase("ppt/slides/slide1.xml");
         },
         "presentation: missing slide part ppt/slides/slide1.xml"},
        {"one slide listed twice",
         [](deck::Deck& d) {
             d.add_slide(1, "");
             // Two different ids lead through one relationship to one part. This is refused, so a
             // part belongs to at most one slide entry.
             d.slide_list = "<p:sldId id=\"256\" r:id=\"rId11\"/><p:sldId id=\"257\" r:id=\"rId11\"/>";
         },
         "presentation: slide part ppt/slides/slide1.xml is listed twice"},
        {"no main part", [](deck::Deck& d) { d.parts["_rels/.rels"] = deck::rels(""); }, "presentation: missing main part"},
        {"broken slide", [](deck::Deck& d) { d.add_slide(1, "<p:sp>"); }, "malformed"},
    };
    for (const auto& c : cases) {
        deck::Deck d;
        c.change(d);
        EXPECT_NE(failure(d).find(c.message), std::string::npos) << c.what << ": " << failure(d);
    }
    // One byte is no archive at all, while the next input is a readable zip that lacks the content
    // types; the two stages report different errors.
    EXPECT_EQ(deck::message(Presentation::from_bytes("P").error()), "presentation: not a zip package");
    EXPECT_EQ(deck::message(Presentation::from_bytes(test_support::zip_of({{"a.xml", "<a/>"}})).error()),
              "presentation: missing content types");
}

TEST(PresentationLoad, MissingMasterAndNotes) {
    deck::Deck d;
    d.add_slide(1, title_body, deck::rel("rId2", "notesSlide", "../notesSlides/notesSlide1.xml"));
    // The master part is emptied, and the load must still succeed, with no layouts and an empty
    // palette.
    d.parts["ppt/slideMasters/slideMaster1.xml"].clear();
    auto p = Presentation::from_bytes(d.zip());
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_TRUE(p->layouts().empty());
    EXPECT_TRUE(p->palette(0).empty());
    EXPECT_FALSE(p->slides[0].notes);
    // The relative target is resolved against the slide's folder, so ../notesSlides becomes
    // ppt/notesSlides. The dangling link leaves the notes unset and is recorded as an issue under
    // the name of the relationships part.
    EXPECT_EQ(p->issues.count("ppt/slides/_rels/slide1.xml.rels points to missing ppt/notesSlides/notesSlide1.xml"), 1u);
}

TEST(PresentationLoad, GroupsTablesPicturesAndNotes) {
    deck::Deck d;
    // Child coordinates run over 400 by 400 units that are drawn in 200 by 200, a scale of one
    // half, starting at 100,100.
    const std::string group =
        "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"5\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
        "<a:xfrm><a:off x=\"100\" y=\"100\"/><a:ext cx=\"200\" cy=\"200\"/><a:chOff x=\"0\" y=\"0\"/>"
        "<a:chExt cx=\"400\" cy=\"400\"/></a:xfrm></p:grpSpPr>" +
        deck::sp("Inner", "", deck::xfrm(40, 80, 100, 200), deck::para("in")) + "</p:grpSp>";
    // One row with two cells on a two-column grid: the first spans both columns and the second is
    // marked as merged into it.
    const std::string table =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"6\" name=\"Tb\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"30\" cy=\"40\"/></p:xfrm><a:graphic>"
        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblGrid>"
        "<a:gridCol w=\"15\"/><a:gridCol w=\"15\"/></a:tblGrid><a:tr h=\"40\"><a:tc gridSpan=\"2\"><a:txBody>"
        "<a:bodyPr/><a:p><a:r><a:t>cell</a:t></a:r></a:p></a:txBody><a:tcPr anchor=\"ctr\"/></a:tc>"
        "<a:tc hMerge=\"1\"/></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    const std::string chart =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"7\" name=\"C\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm/><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/></a:graphic></p:graphicFrame>";
    const std::string picture =
        "<p:pic><p:nvPicPr><p:cNvPr id=\"8\" name=\"P\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
        "<a:blip r:embed=\"rId3\"/></p:blipFill><p:spPr>" +
        deck::xfrm(5, 6, 7, 8) + "</p:spPr></p:pic>";
    // The AlternateContent block yields neither an item nor a shape, so four items remain and the
    // shape named Hidden does not appear.
    d.add_slide(1, group + table + chart + picture + "<mc:AlternateContent xmlns:mc=\"urn:mc\"><mc:Choice>" +
                       deck::sp("Hidden", "", "", "") + "</mc:Choice></mc:AlternateContent>",
                deck::rel("rId2", "notesSlide", "../notesSlides/notesSlide1.xml") +
                    deck::rel("rId3", "image", "../media/image1.png"));
    d.parts["ppt/media/image1.png"] = "png";
    d.parts["ppt/notesSlides/notesSlide1.xml"] =
        deck::tree("notes", deck::sp("N", "<p:ph type=\"body\" idx=\"1\"/>", "", deck::para("say") + deck::para("this")));
    // Must follow add_slide, which creates the part. The attribute is put right after the opening
    // "<p:sld ", so the fixture's text has to start that way.
    d.parts["ppt/slides/slide1.xml"].insert(std::string("<p:sld ").size(), "show=\"0\" ");
    const Presentation p = load(d);
    const auto& view = p.views.at(0);
    EXPECT_TRUE(view.hidden);
    EXPECT_EQ(view.notes, "say\nthis");
    ASSERT_EQ(view.items.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<presentation::edit::GroupItem>(view.items[0].kind));
    EXPECT_EQ(view.items[0].frame, (presentation::Frame{100, 100, 200, 200}));
    ASSERT_EQ(view.shapes.size(), 1u);
    // Mapped from group to slide space: x is 100 + 40/2 = 120, y is 100 + 80/2 = 140, and the size
    // 100 by 200 halves to 50 by 100. The path has two steps, one for the group and one for the
    // shape in it.
    EXPECT_EQ(view.shapes[0].frame, (presentation::Frame{120, 140, 50, 100}));
    EXPECT_EQ(view.shapes[0].path.size(), 2u);
    ASSERT_EQ(view.tables.size(), 1u);
    EXPECT_EQ(view.tables[0].columns, (std::vector<std::int64_t>{15, 15}));
    const auto& cells = view.tables[0].rows.at(0).cells;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].text(), "cell");
    EXPECT_EQ(cells[0].grid_span, 2u);
    EXPECT_EQ(cells[0].anchor, presentation::TextAnchor::Center);
    EXPECT_TRUE(cells[1].merged);
    ASSERT_EQ(view.objects.size(), 2u);
    EXPECT_EQ(view.objects[0].kind, presentation::ObjectKind::Chart);
    EXPECT_EQ(view.objects[1].kind, presentation::ObjectKind::Picture);
    EXPECT_EQ(view.objects[1].part, "ppt/media/image1.png");
    EXPECT_EQ(p.part_bytes("ppt/media/image1.png"), "png");
    // The chart frame is listed as an object, yet the slide has no chart relationship, so the
    // counts stay at their defaults.
    EXPECT_EQ(p.unsupported(), (presentation::UnsupportedContent{}));
    // Items are 0 to 3, so 4 is the first index past the end. Both indexes are checked and each
    // has its own message.
    EXPECT_EQ(deck::message(p.item(0, 4).error()), "presentation: no item 4 on slide 0");
    EXPECT_EQ(deck::message(p.item(1, 0).error()), "presentation: no slide 1");
}

TEST(PresentationLoad, UnsupportedCounts) {
    deck::Deck d;
    const std::string charts = deck::rel("rId5", "chart", "../charts/chart1.xml");
    // Both slides link to chart1 and one also links to chart2. Three relationships therefore count
    // as two charts, and the chart parts need not be in the deck.
    d.add_slide(1, "", charts + deck::rel("rId6", "chart", "../charts/chart2.xml"));
    d.add_slide(2, "", charts + "<Relationship Id=\"rId7\" Type=\"" + deck::rel_base +
                           "video\" Target=\"http://v/\" TargetMode=\"External\"/>" +
                           deck::rel("rId8", "diagramData", "../diagrams/data1.xml"));
    d.presentation_rels += deck::rel("rId30", "vbaProject", "vbaProject.bin");
    const Presentation p = load(d);
    EXPECT_EQ(p.unsupported(), (presentation::UnsupportedContent{2, 1, 0, 0, true}));
}

TEST(PresentationLoad, OrderedChildAndPrefixes) {
    // A missing child goes before the first sibling that must come after it. In the last case
    // sldIdLst lands in front of sldSz, and the unknown foo keeps its place.
    const struct {
        const char* root;
        const char* wanted;
        const char* expected;
    } cases[] = {
        {"<p><sldMasterIdLst/><sldIdLst/><sldSz/></p>", "notesMasterIdLst",
         "<p><sldMasterIdLst/><notesMasterIdLst/><sldIdLst/><sldSz/></p>"},
        {"<p><defaultTextStyle/><extLst/></p>", "notesMasterIdLst",
         "<p><notesMasterIdLst/><defaultTextStyle/><extLst/></p>"},
        {"<p><sldMasterIdLst/><foo/><sldSz/></p>", "sldIdLst", "<p><sldMasterIdLst/><foo/><sldIdLst/><sldSz/></p>"},
    };
    for (const auto& c : cases) {
        auto root = xml::parse(c.root).value();
        presentation::ensure_ordered_child(root, "", c.wanted);
        EXPECT_EQ(root.to_xml(), c.expected);
    }
    EXPECT_EQ(presentation::qualified("a", "blip"), "a:blip");
    EXPECT_EQ(presentation::qualified("", "blip"), "blip");

    std::vector<presentation::SlideEntry> slides(1);
    slides[0].root = xml::parse("<p:sld xmlns:p=\"urn:p\" xmlns:d=\"" + deck::ns_a +
                                "\" xmlns:s=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"/>")
                         .value();
    const auto attrs = slides[0].root.attrs.size();
    const auto prefixes = Presentation::prefixes(slides, 0);
    EXPECT_EQ(prefixes.drawing, "d");
    EXPECT_EQ(prefixes.relationships, "s");
    EXPECT_EQ(prefixes.presentation, "p");
    // The root already declares a prefix for the drawing and the strict relationships namespaces,
    // so the lookup must reuse d and s and add no attribute.
    EXPECT_EQ(slides[0].root.attrs.size(), attrs);

    // The whole value has to be a number: a trailing space, a lone sign, an empty value or one too
    // large for 64 bits gives 0. A leading plus is accepted, and so is the smallest 64-bit value.
    const struct {
        const char* value;
        std::int64_t expected;
    } numbers[] = {{"12", 12}, {"+7", 7}, {"-3", -3}, {"", 0}, {"-", 0}, {"1 ", 0}, {"99999999999999999999", 0},
                   {"-9223372036854775808", INT64_MIN}};
    for (const auto& n : numbers)
        EXPECT_EQ(presentation::emu(xml::Element("x").with_attr("v", n.value), "v"), n.expected) << n.value;
}

} // namespace
