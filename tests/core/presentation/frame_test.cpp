/*
 * Moves and resizes slide items through set_frame and checks both sides of the result: the XML in
 * the slide's tree and the view rebuilt from it. Each case loads a one-slide deck, edits item 0
 * and then looks the element up again through the item's tree index. Plain shapes, tables and
 * groups are covered separately, because a new size also affects a table's columns and the members
 * of a group. The last cases cover calls that must be refused without marking the slide changed,
 * and the lookup of table cells.
 */
#include <gtest/gtest.h>

#include "core/package/xml.hpp"
#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"
#include "tests/core/presentation/deck_fixture.hpp"
#include "tests/core/presentation/edit_fixture.hpp"

namespace {

using namespace core::document;
using presentation::Frame;
using presentation::Presentation;

// `xfrm` is a whole <p:xfrm> element or nothing, as a graphic frame keeps its transform in the p
// namespace. Without `rows` the table gets two rows of two cells, "x" in the first. The uneven
// widths and heights, 1000000 and 1000001, 300000 and 300001, show whether each value is scaled by
// itself.
std::string table_frame(const std::string& xfrm, const std::string& rows = "") {
    return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Table\"/><p:cNvGraphicFramePr/><p:nvPr/>"
           "</p:nvGraphicFramePr>" + xfrm +
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
           "<a:tblGrid><a:gridCol w=\"1000000\"/><a:gridCol w=\"1000001\"/></a:tblGrid>" +
           (rows.empty() ? "<a:tr h=\"300000\"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r></a:p>"
                           "</a:txBody></a:tc><a:tc/></a:tr><a:tr h=\"300001\"><a:tc/><a:tc/></a:tr>"
                         : rows) +
           "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

// The group has no child offset or extent, and its one member has exactly the group's frame. Any
// change in how members are mapped therefore shows in the member's frame.
const std::string group =
    "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"5\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
    "<a:xfrm><a:off x=\"100\" y=\"200\"/><a:ext cx=\"300\" cy=\"400\"/></a:xfrm></p:grpSpPr>" +
    deck::sp("Inner", "", deck::xfrm(100, 200, 300, 400), deck::para("in")) + "</p:grpSp>";


// Item numbers are not child positions: the tree starts with its own property elements, so item 0
// of a fresh slide is child 2. The reference points into `p`, so fetch it again after an edit that
// adds or removes elements.
const xml::Element& top(const Presentation& p, std::size_t item) {
    return *presentation::shape_tree(p.slides[0].root)->children[p.views[0].items[item].tree_index].element();
}

TEST(SetFrame, LeavesTheSlideAloneForTheSameFrame) {
    Presentation p = deck::with_shapes(deck::sp("A", "", deck::xfrm(1, 2, 3, 4), deck::para("a")));
    ASSERT_TRUE(p.set_frame(0, 0, Frame{1, 2, 3, 4}));
    EXPECT_FALSE(p.has_changes());
    // A negative position is kept, as an item may hang off the slide, but a negative size is
    // raised to zero: width -5 is stored as 0.
    ASSERT_TRUE(p.set_frame(0, 0, Frame{-10, 20, -5, 40}));
    EXPECT_TRUE(p.slides[0].changed);
    EXPECT_EQ(p.views[0].items[0].frame, (Frame{-10, 20, 0, 40}));
    EXPECT_EQ(top(p, 0).child("spPr")->child("xfrm")->child("ext")->attrs,
              (std::vector<xml::Attribute>{{"cx", "0"}, {"cy", "40"}}));
}

TEST(SetFrame, GivesAShapeWithoutPropertiesATransform) {
    // This shape goes straight from nvSpPr to txBody, with no spPr to hold a transform.
    Presentation p = deck::with_shapes("<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"B\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
                               "<p:txBody><a:bodyPr/><a:p/></p:txBody></p:sp>");
    ASSERT_EQ(p.views[0].items.size(), 1u);
    ASSERT_TRUE(p.set_frame(0, 0, Frame{5, 6, 7, 8}));
    // Child 1 is the place between nvSpPr and txBody. The format fixes that order, so a new spPr
    // appended at the end would be misplaced.
    EXPECT_EQ(top(p, 0).children[1].element()->to_xml(),
              "<p:spPr><a:xfrm><a:off x=\"5\" y=\"6\"/><a:ext cx=\"7\" cy=\"8\"/></a:xfrm></p:spPr>");
}

TEST(SetFrame, ScalesATableGridWithItsFrame) {
    Presentation p = deck::with_shapes(table_frame("<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2000000\" cy=\"600000\"/></p:xfrm>"));
    ASSERT_TRUE(p.set_frame(0, 0, Frame{10, 20, 4000000, 600000}));
    // The factor comes from the old and new frame widths, 4000000 / 2000000 = 2, and not from the
    // column sum of 2000001, which would give 1999999 for the first column. The height stays at
    // 600000, so the rows keep theirs.
    EXPECT_EQ(p.views[0].tables[0].columns, (std::vector<std::int64_t>{2000000, 2000002}));
    EXPECT_EQ(p.views[0].tables[0].rows[1].height, 300001);
    EXPECT_EQ(p.views[0].tables[0].frame, (Frame{10, 20, 4000000, 600000}));
    EXPECT_EQ(p.views[0].tables[0].rows[0].cells[0].text(), "x");
}

TEST(SetFrame, GivesAGraphicFrameWithoutAFrameItsOwnTransform) {
    // With no transform, or with an old width of zero, there is no ratio to scale the columns by.
    // The grid then stays as it is while the frame takes the new values.
    for (const std::string& xfrm : {std::string(), std::string("<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" "
                                                                "cy=\"600000\"/></p:xfrm>")}) {
        Presentation p = deck::with_shapes(table_frame(xfrm));
        ASSERT_TRUE(p.set_frame(0, 0, Frame{1, 2, 3000000, 4000000}));
        const xml::Element& frame = top(p, 0);
        // The same position is expected in both cases: a missing transform is put right after the
        // frame's properties, an existing one is updated in place.
        EXPECT_EQ(frame.children[1].element()->to_xml(),
                  "<p:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3000000\" cy=\"4000000\"/></p:xfrm>");
        EXPECT_EQ(p.views[0].tables[0].columns, (std::vector<std::int64_t>{1000000, 1000001})) << "not rescaled";
    }
}

TEST(SetFrame, PinsAGroupsChildSpaceToItsOldFrame) {
    Presentation p = deck::with_shapes(group);
    ASSERT_TRUE(p.set_frame(0, 0, Frame{1000, 2000, 600, 800}));
    // The old frame becomes the child space, so the member's coordinates keep their meaning. At
    // 600 / 300 = 2 the member's width of 300 shows as 600, and its corner, equal to the child
    // offset, lands on 1000, 2000.
    EXPECT_EQ(top(p, 0).child("grpSpPr")->to_xml(),
              "<p:grpSpPr><a:xfrm><a:off x=\"1000\" y=\"2000\"/><a:ext cx=\"600\" cy=\"800\"/><a:chOff x=\"100\" "
              "y=\"200\"/><a:chExt cx=\"300\" cy=\"400\"/></a:xfrm></p:grpSpPr>");
    // The member keeps its own transform and moves and scales with the group.
    EXPECT_EQ(top(p, 0).find("sp")->child("spPr")->to_xml(), "<p:spPr>" + deck::xfrm(100, 200, 300, 400) + "</p:spPr>");
    EXPECT_EQ(p.views[0].shapes[0].frame, (Frame{1000, 2000, 600, 800}));
    // The second move must leave the child space at 100, 200, 300, 400. Pinning it again to the
    // frame 1000, 2000, 600, 800 would make the member jump and shrink.
    ASSERT_TRUE(p.set_frame(0, 0, Frame{0, 0, 300, 400}));
    EXPECT_EQ(p.views[0].shapes[0].frame, (Frame{0, 0, 300, 400}));
}

TEST(SetFrame, RefusesAViewThatNoLongerMatches) {
    Presentation p = deck::with_shapes(deck::sp("A", "", deck::xfrm(1, 2, 3, 4), deck::para("a")));
    EXPECT_EQ(deck::message(p.set_frame(1, 0, Frame{}).error()), "presentation: no slide 1");
    EXPECT_EQ(deck::message(p.set_frame(0, 1, Frame{}).error()), "presentation: no item 1 on slide 0");
    // Removes the shape behind the view's back. The item still exists in the view, but its tree
    // index now points past the last child, so the edit has to stop instead of touching another
    // element.
    presentation::shape_tree(p.slides[0].root)->children.pop_back();
    EXPECT_EQ(deck::message(p.set_frame(0, 0, Frame{}).error()), "presentation: shape moved");
    p.slides[0].root.children.clear();
    EXPECT_EQ(deck::message(p.set_frame(0, 0, Frame{}).error()), "presentation: slide has no shape tree");
    // Covers all four refusals, as the tree was altered directly and nothing else here sets the
    // flag.
    EXPECT_FALSE(p.slides[0].changed);
}

TEST(TableCells, FindsCellsByCountedRowsAndColumns) {
    // The extLst between the two cells is not a cell, so column 1 is the second a:tc although it
    // is the row's third child. Rows are counted the same way, past tblGrid.
    auto tbl = xml::parse("<a:tbl xmlns:a=\"a\"><a:tblGrid/><a:tr><a:tc/><a:extLst/><a:tc><a:txBody/></a:tc></a:tr>"
                          "<a:tr/><a:tr/></a:tbl>")
                   .value();
    EXPECT_NE(presentation::table::cell_mut(tbl, 0, 1)->child("txBody"), nullptr);
    EXPECT_EQ(presentation::table::cell_mut(tbl, 0, 2), nullptr);
    // Row 1 exists but has no cells, while row 5 does not exist; both give null.
    EXPECT_EQ(presentation::table::cell_mut(tbl, 1, 0), nullptr);
    EXPECT_EQ(presentation::table::cell_mut(tbl, 5, 0), nullptr);
}

} // namespace
