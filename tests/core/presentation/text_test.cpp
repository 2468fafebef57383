/*
 * Edits the text of shapes, table cells and notes, and checks both the XML and the view that is
 * read from it. set_body_text and ensure_text_body are run on bare parsed elements, where the
 * wanted XML can be spelled out, while the Presentation methods run on small decks from the
 * fixture. A Presentation holds a slide twice, as an XML tree in slides and as a readable form in
 * views, and the tests expect an edit to keep the two in step. A TextTarget says which shape or
 * cell an edit means.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/package/xml.hpp"
#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/runs.hpp"
#include "tests/core/presentation/deck_fixture.hpp"
#include "tests/core/presentation/edit_fixture.hpp"

namespace {

using namespace core::document;
using presentation::Presentation;
using presentation::edit::TextTarget;

// A paragraph with its own properties, so a test sees which one survived.
std::string p(const std::string& text, const std::string& tag) {
    // The size is the tag without its first character, followed by two zeros, so "l2" gives 200.
    // The tag needs at least one character, since substr(1) throws on an empty string.
    return "<a:p><a:pPr algn=\"" + tag + "\"/><a:r><a:rPr b=\"1\"/><a:t>" + text +
           "</a:t></a:r><a:endParaRPr sz=\"" + tag.substr(1) + "00\"/></a:p>";
}

// Binds only the prefixes a and p, so a fragment that uses another one, such as x, has to declare
// it itself.
xml::Element body_of(const std::string& inner) {
    return xml::parse("<p:txBody xmlns:a=\"" + deck::ns_a + "\" xmlns:p=\"" + deck::ns_p + "\">" + inner +
                      "</p:txBody>")
        .value();
}

// Serialises the child elements one by one and passes over text nodes, so neither the body's own
// tag nor loose text takes part in a comparison.
std::string children_xml(const xml::Element& body) {
    std::string out;
    for (const xml::Node& node : body.children)
        if (const xml::Element* e = node.element()) out += e->to_xml();
    return out;
}

struct BodyCase {
    const char* label;
    std::string before;
    const char* text;
    // An empty string is the mark for "nothing changes"; a case therefore cannot ask for a body
    // that ends up with no children.
    std::string after; // the same as before when nothing changes
};
// These strings have to stay above body_cases: namespace-scope objects in one file are initialised
// in order of definition, and the table joins them while it is being built.
const std::string head = "<a:bodyPr/><a:lstStyle/>";
// A paragraph of a plain, a bold and a red run, and its pieces.
const std::string plain_run = "<a:r><a:rPr b=\"0\"/><a:t>Plain </a:t></a:r>";
std::string bold_run(const std::string& text) { return "<a:r><a:rPr b=\"1\"/><a:t>" + text + "</a:t></a:r>"; }
std::string red_run(const std::string& text) {
    return "<a:r><a:rPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:rPr><a:t>" + text + "</a:t></a:r>";
}
// The paragraph and end properties are the same for each call, so the wanted result of a split
// shows that both halves carry a copy of them.
std::string mixed(const std::string& runs) {
    return "<a:p><a:pPr algn=\"l\"/>" + runs + "<a:endParaRPr sz=\"100\"/></a:p>";
}
// A line that matches an old paragraph keeps that paragraph's XML, and one rewritten in place
// keeps its run properties. An added line copies the paragraph properties and end properties of
// its neighbour and takes its run properties from the end properties, not from the neighbour's
// runs: "C" after "B" gets sz 200 and no b. In the swap, "B" is kept and "A" is such an added
// line, so it comes back modelled on "B".
const BodyCase body_cases[] = {
    {"a_split_paragraph_keeps_the_runs_of_both_halves", head + mixed(plain_run + bold_run("bold") + red_run(" red")),
     "Plain bo\nld red", head + mixed(plain_run + bold_run("bo")) + mixed(bold_run("ld") + red_run(" red"))},
    // The first line replaced "old red", whose first run that begins inside it is the red one.
    {"lines_pasted_inside_a_paragraph_keep_its_end", head + mixed(plain_run + bold_run("bold") + red_run(" red")),
     "Plain bX\nY\nold red",
     head + mixed(plain_run + bold_run("b") + red_run("X")) +
         "<a:p><a:pPr algn=\"l\"/><a:r><a:rPr sz=\"100\"/><a:t>Y</a:t></a:r><a:endParaRPr sz=\"100\"/></a:p>" +
         mixed(bold_run("old") + red_run(" red"))},
    {"same_text_changes_nothing", head + p("A", "l1") + p("B", "l2"), "A\nB", ""},
    {"middle_rewritten_in_place", head + p("A", "l1") + p("B", "l2") + p("C", "l3"), "A\nX\nC",
     head + p("A", "l1") + p("X", "l2") + p("C", "l3")},
    {"appended_paragraph_modelled_on_the_last", head + p("A", "l1") + p("B", "l2"), "A\nB\nC",
     head + p("A", "l1") + p("B", "l2") +
         "<a:p><a:pPr algn=\"l2\"/><a:r><a:rPr sz=\"200\"/><a:t>C</a:t></a:r><a:endParaRPr sz=\"200\"/></a:p>"},
    {"removed_paragraph_dropped", head + p("A", "l1") + p("B", "l2") + p("C", "l3"), "A\nC",
     head + p("A", "l1") + p("C", "l3")},
    {"swap_ties_toward_dropping_the_first", head + p("A", "l1") + p("B", "l2"), "B\nA",
     head + p("B", "l2") +
         "<a:p><a:pPr algn=\"l2\"/><a:r><a:rPr sz=\"200\"/><a:t>A</a:t></a:r><a:endParaRPr sz=\"200\"/></a:p>"},
    {"empty_text_keeps_the_first_paragraph", head + p("A", "l1") + p("B", "l2"), "",
     head + "<a:p><a:pPr algn=\"l1\"/><a:endParaRPr sz=\"100\"/></a:p>"},
    {"trailing_line_feed_ends_with_an_empty_paragraph", head + p("A", "l1"), "A\n",
     head + p("A", "l1") + "<a:p><a:pPr algn=\"l1\"/><a:endParaRPr sz=\"100\"/></a:p>"},
    {"no_paragraph_takes_the_body_prefix", "<x:bodyPr xmlns:x=\"urn:x\"/><a:lstStyle/>", "Hi",
     "<x:bodyPr xmlns:x=\"urn:x\"/><a:lstStyle/><x:p><x:r><x:t>Hi</x:t></x:r></x:p>"},
    {"no_body_properties_gives_a_p", "<a:lstStyle/>", "Hi", "<a:lstStyle/><a:p><a:r><a:t>Hi</a:t></a:r></a:p>"},
    {"scattered_paragraphs_end_up_together", head + p("A", "l1") + "<a:extLst/>" + p("B", "l2"), "A\nB\nC",
     head + p("A", "l1") + p("B", "l2") +
         "<a:p><a:pPr algn=\"l2\"/><a:r><a:rPr sz=\"200\"/><a:t>C</a:t></a:r><a:endParaRPr sz=\"200\"/></a:p>"
         "<a:extLst/>"},
    {"line_break_inside_a_paragraph", head + p("A", "l1"), "A\u2028B",
     head + "<a:p><a:pPr algn=\"l1\"/><a:r><a:rPr b=\"1\"/><a:t>A</a:t></a:r><a:br><a:rPr b=\"1\"/></a:br>"
            "<a:r><a:rPr b=\"1\"/><a:t>B</a:t></a:r><a:endParaRPr sz=\"100\"/></a:p>"},
};
class SetBodyText : public testing::TestWithParam<BodyCase> {};
TEST_P(SetBodyText, KeepsUnchangedParagraphs) {
    xml::Element body = body_of(GetParam().before);
    const bool changed = presentation::set_body_text(body, GetParam().text);
    EXPECT_EQ(changed, !GetParam().after.empty());
    // The wanted XML goes through the same parser and writer as the result, so differences in how
    // it was typed do not count.
    const xml::Element expected = body_of(GetParam().after.empty() ? GetParam().before : GetParam().after);
    EXPECT_EQ(children_xml(body), children_xml(expected));
    const std::string_view text = GetParam().text;
    // There is one paragraph more than there are line feeds, so empty text still leaves one. The
    // U+2028 in the line break case is not counted, because it becomes a break inside its
    // paragraph.
    EXPECT_EQ(presentation::runs::paragraph_texts(body).size(), 1u + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
}
INSTANTIATE_TEST_SUITE_P(SetBodyText, SetBodyText, testing::ValuesIn(body_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SetBodyText, AlignsAHugePasteWithoutAFullTable) {
    std::string old;
    std::string text;
    for (int i = 0; i < 3000; ++i) old += p("line " + std::to_string(i), "l1");
    for (int i = 0; i < 3000; ++i) text += (i == 0 ? "" : "\n") + std::string(i == 1500 ? "changed" : "line ") +
                                           (i == 1500 ? "" : std::to_string(i));
    xml::Element body = body_of(head + old);
    // The copy has to be taken before the edit, which changes body in place.
    const xml::Element before = body;
    ASSERT_TRUE(presentation::set_body_text(body, text));
    const auto texts = presentation::runs::paragraph_texts(body);
    ASSERT_EQ(texts.size(), 3000u);
    EXPECT_EQ(texts[1500], "changed");
    // Every other paragraph is the old one untouched.
    std::size_t kept = 0;
    // The pointers lead into before, which stays unchanged for as long as they are used.
    std::vector<const xml::Element*> was;
    for (const xml::Element& e : before.elements()) was.push_back(&e);
    std::size_t k = 0;
    // Pairing by position works because both bodies should hold 3002 elements: two from head, then
    // 3000 paragraphs.
    for (const xml::Element& e : body.elements()) kept += *was[k++] == e ? 1 : 0;
    // The 2999 untouched paragraphs and the two elements of head are equal; only paragraph 1500 is
    // not.
    EXPECT_EQ(kept, 2999u + 2u);
}

TEST(TextTarget, PrintsItsFormAndFields) {
    // This form also appears in the messages for a wrong target, so changing it changes those
    // errors too.
    EXPECT_EQ((TextTarget{TextTarget::Shape{3}}.debug()), "Shape(3)");
    EXPECT_EQ((TextTarget{TextTarget::Cell{0, 1, 2}}.debug()), "Cell { table: 0, row: 1, column: 2 }");
}

// One row of two cells: the first has a text body, the second only its properties, so writing to
// the second has to create a body. The tests append this frame after a shape, which makes it the
// last child of the shape tree.
const std::string table_xml =
    "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Table\"/><p:cNvGraphicFramePr/><p:nvPr/>"
    "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2000\" cy=\"600\"/></p:xfrm><a:graphic>"
    "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblGrid>"
    "<a:gridCol w=\"1000\"/><a:gridCol w=\"1000\"/></a:tblGrid><a:tr h=\"300\"><a:tc><a:txBody><a:bodyPr/>"
    "<a:p><a:r><a:t>cell</a:t></a:r></a:p></a:txBody></a:tc><a:tc><a:tcPr/></a:tc></a:tr></a:tbl></a:graphicData>"
    "</a:graphic></p:graphicFrame>";


const TextTarget shape0{TextTarget::Shape{0}};

TEST(SetText, WritesShapesAndCellsAndRebuildsTheView) {
    Presentation p = deck::with_shapes(deck::sp("T", "", "", deck::para("one") + deck::para("two")) + table_xml);
    ASSERT_TRUE(p.set_text(0, shape0, "one\ntwo"));
    // Writing the text that is already there succeeds but does not mark the deck as changed.
    EXPECT_FALSE(p.has_changes());
    ASSERT_TRUE(p.set_text(0, shape0, "one\n2"));
    EXPECT_TRUE(p.slides[0].changed);
    EXPECT_EQ(p.text_of(0, shape0), "one\n2");
    const TextTarget empty_cell{TextTarget::Cell{0, 0, 1}};
    // Appending to a cell without text gives "new" alone, with no empty paragraph in front; the
    // cell filled below gets a second paragraph instead.
    ASSERT_TRUE(p.append_text(0, empty_cell, "new"));
    EXPECT_EQ(p.text_of(0, empty_cell), "new");
    // The order of a cell's children does not show in the view, so the check goes to the XML tree
    // itself.
    const xml::Element* tc = presentation::table::cell_mut(*presentation::shape_tree(p.slides[0].root)->find("tbl"), 0, 1);
    EXPECT_TRUE(tc->children.front().element()->is("txBody")) << "the body goes before the cell properties";
    ASSERT_TRUE(p.append_text(0, TextTarget{TextTarget::Cell{0, 0, 0}}, "more"));
    EXPECT_EQ(p.views[0].tables[0].rows[0].cells[0].text(), "cell\nmore");
    ASSERT_TRUE(p.set_shape_text(0, 0, "solo"));
    // The indices are slide, shape and paragraph; after the line above, the shape has just
    // paragraph 0.
    ASSERT_TRUE(p.set_paragraph_text(0, 0, 0, "solo!"));
    EXPECT_EQ(p.text_of(0, shape0), "solo!");
}

TEST(SetText, ReportsEveryWrongTarget) {
    Presentation p = deck::with_shapes(deck::sp("T", "", "", deck::para("one")) + table_xml);
    const struct {
        // The calls are wrapped in lambdas so that they run in the loop and not while the table is
        // built; they capture p by reference and all act on the same deck.
        std::function<core::Result<void>()> edit;
        const char* message;
    } cases[] = {
        {[&] { return p.set_text(4, shape0, "x"); }, "presentation: no slide 4"},
        {[&] { return p.set_text(0, TextTarget{TextTarget::Shape{5}}, "x"); },
         "presentation: no text target Shape(5) on slide 0"},
        {[&] { return p.set_text(0, TextTarget{TextTarget::Cell{2, 0, 0}}, "x"); },
         "presentation: no text target Cell { table: 2, row: 0, column: 0 } on slide 0"},
        {[&] { return p.set_text(0, TextTarget{TextTarget::Cell{0, 3, 0}}, "x"); }, "presentation: no cell 3:0"},
        {[&] { return p.append_text(4, shape0, "x"); }, "presentation: no text target Shape(0) on slide 4"},
        {[&] { return p.append_text(0, TextTarget{TextTarget::Cell{0, 0, 7}}, "x"); },
         "presentation: no text target Cell { table: 0, row: 0, column: 7 } on slide 0"},
        {[&] { return p.set_paragraph_text(0, 0, 3, "x"); }, "presentation: no paragraph 3"},
    };
    for (const auto& c : cases) {
        auto result = c.edit();
        ASSERT_FALSE(result) << c.message;
        EXPECT_EQ(deck::message(result.error()), c.message);
    }
    // None of the refused edits may leave a mark on the deck, so a failure has to be found before
    // anything is written.
    EXPECT_FALSE(p.has_changes());
    EXPECT_FALSE(p.text_of(0, TextTarget{TextTarget::Cell{0, 9, 0}}));
    // Unlike the calls above, formatting with an empty format reports success even for a slide
    // that does not exist.
    EXPECT_TRUE(p.format_text(9, shape0, std::nullopt, presentation::runs::TextFormat{}));
    // Removes the table frame from the XML only. The view still lists the table, so the target is
    // accepted, and the error comes from the later search in the tree.
    presentation::shape_tree(p.slides[0].root)->children.pop_back();
    EXPECT_EQ(deck::message(p.set_text(0, TextTarget{TextTarget::Cell{0, 0, 0}}, "x").error()),
              "presentation: shape moved");
}

TEST(FormatText, FormatsARangeOrTheWholeBody) {
    Presentation p = deck::with_shapes(deck::sp("T", "", "", deck::para("hello") + deck::para("world")));
    presentation::runs::TextFormat bold;
    bold.bold = true;
    // Offsets run over the joined text, where the line feed between paragraphs counts as one:
    // "hello" is 0 to 4, the feed 5, and "world" starts at 6. The end is exclusive, so 6 to 9
    // covers "wor" and splits the run in two.
    ASSERT_TRUE(p.format_text(0, shape0, std::pair<std::size_t, std::size_t>{6, 9}, bold));
    const auto& runs = p.views[0].shapes[0].paragraphs[1].runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "wor");
    EXPECT_TRUE(runs[0].style.bold);
    EXPECT_FALSE(runs[1].style.bold);
    // A range whose ends are equal stands for the whole body, not for nothing, so "hello" and "ld"
    // turn bold as well.
    ASSERT_TRUE(p.format_text(0, shape0, std::pair<std::size_t, std::size_t>{5, 5}, bold));
    for (const auto& paragraph : p.views[0].shapes[0].paragraphs)
        for (const auto& run : paragraph.runs) EXPECT_TRUE(run.style.bold) << run.text;
}

} // namespace

namespace {

// The new body takes the prefix of the shape, and its children take the one the shape already uses
// for drawing elements, here x from spLocks. Where the shape shows none, as in the second case,
// they fall back to a.
TEST(EnsureTextBody, AddsAnEmptyBodyBeforeTheExtensionList) {
    const struct {
        const char* shape;
        const char* body;
    } cases[] = {
        {"<p:sp xmlns:p=\"p\" xmlns:x=\"x\"><p:nvSpPr><p:cNvSpPr><x:spLocks noGrp=\"1\"/></p:cNvSpPr></p:nvSpPr>"
         "<p:spPr/><p:extLst/></p:sp>",
         "<p:txBody><x:bodyPr/><x:lstStyle/><x:p/></p:txBody>"},
        {"<sp><nvSpPr/><spPr/></sp>", "<txBody><a:bodyPr/><a:lstStyle/><a:p/></txBody>"},
    };
    for (const auto& c : cases) {
        auto shape = xml::parse(c.shape).value();
        const xml::Element& body = presentation::ensure_text_body(shape);
        EXPECT_EQ(body.to_xml(), c.body);
        const auto& last = *shape.children.back().element();
        // With an extension list at the end, the body has to be the child just before it;
        // otherwise it has to be last. Comparing addresses shows that the returned reference is
        // the element inside the shape and not a copy.
        EXPECT_EQ(last.is("extLst") ? shape.children[shape.children.size() - 2].element() : &last, &body);
        EXPECT_EQ(&presentation::ensure_text_body(shape), &body) << "an existing body is kept";
    }
}

} // namespace

namespace {

// Slides and notes that bind no "a" prefix: new bodies must not use an
// unbound one.
TEST(SetText, BindsThePrefixANewBodyUses) {
    deck::Deck d;
    d.add_slide(1, "");
    d.add_slide(2, "", deck::rel("rId2", "notesSlide", "../notesSlides/notesSlide1.xml"));
    // PresentationML is the default namespace here and no prefix is bound, so a body written with
    // a: is well formed only if the edit also declares that prefix.
    d.parts["ppt/slides/slide1.xml"] = "<sld xmlns=\"" + deck::ns_p + "\"><cSld><spTree><sp><nvSpPr><cNvPr id=\"2\" "
                                       "name=\"T\"/><cNvSpPr/><nvPr/></nvSpPr><spPr/></sp></spTree></cSld></sld>";
    d.parts["ppt/notesSlides/notesSlide1.xml"] =
        "<notes xmlns=\"" + deck::ns_p + "\"><cSld><spTree><sp><nvSpPr><cNvPr id=\"2\" name=\"N\"/><cNvSpPr/><nvPr>"
        "<ph type=\"body\" idx=\"1\"/></nvPr></nvSpPr><spPr/></sp></spTree></cSld></notes>";
    // The notes part is put in by hand, so it needs this content type as well as the relationship
    // given to add_slide.
    d.overrides += "<Override PartName=\"/ppt/notesSlides/notesSlide1.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.presentationml.notesSlide+xml\"/>";
    Presentation p = Presentation::from_bytes(d.zip()).value();
    ASSERT_TRUE(p.set_text(0, shape0, "typed"));
    ASSERT_TRUE(p.set_notes(1, "noted"));
    // The declaration is expected on the root of each part, where it covers the new body wherever
    // that sits.
    EXPECT_EQ(p.slides[0].root.qattr("xmlns:a"), deck::ns_a);
    EXPECT_EQ(p.slides[1].notes->root.qattr("xmlns:a"), deck::ns_a);
    const Presentation again = deck::reload(p);
    EXPECT_EQ(again.views[0].shapes[0].text(), "typed");
    EXPECT_EQ(again.views[1].notes, "noted");
}

} // namespace
