/*
 * Checks the helpers that treat neighbouring paragraphs as one stretch of text: dividing blocks
 * into flows, turning positions into paragraphs, splitting and merging runs, and changing a flow
 * in place. Positions count characters, with one more for each break between paragraphs, and
 * ranges leave out their end. Splitting makes runs that normalizing can join again, while runs
 * with something special about them stay apart.
 */
#include <gtest/gtest.h>

#include "edit_support.hpp"

namespace core::document::edit {
namespace {

using namespace testing_support;

// The atom refers to image 0, though no image list exists here; these tests look at the structure
// and leave the index alone.
Paragraph image_paragraph() {
    Paragraph p;
    p.runs.push_back(document::Run::image_atom(0));
    return p;
}

TEST(Flow, SegmentsSplitAtNonParagraphBlocks) {
    // A paragraph holding a picture is text like any other: the words beside the picture take a caret.
    std::vector<Block> blocks = {Paragraph::plain("a"), Paragraph::plain("b"), Table::grid(1, 1), image_paragraph(),
                                 Paragraph::plain("c"), PageBreak{}, image_paragraph()};
    // Blocks 0 and 1 form the flow {0, 2}, the table stands alone at 2, and the picture at 3 joins
    // "c" in {3, 5}.
    std::vector<Segment> expected = {FlowSegment{0, 2}, BlockSegment{2}, FlowSegment{3, 5}, BlockSegment{5},
                                     FlowSegment{6, 7}};
    EXPECT_EQ(segments(blocks), expected);
    EXPECT_TRUE(segments({}).empty());
}

TEST(Flow, PositionsCountParagraphEnds) {
    auto flow = flow_of({"ab", "cd"});
    EXPECT_EQ(flow_text(flow), "ab\ncd");
    EXPECT_EQ(flow_len(flow), 5u);
    // Position 2 is the end of "ab" and 3 the start of "cd", as the break takes one place.
    // Position 9 is past the length of 5 and is held at the end.
    EXPECT_EQ(locate(flow, 2), (Location{0, 2}));
    EXPECT_EQ(locate(flow, 3), (Location{1, 0}));
    EXPECT_EQ(locate(flow, 5), (Location{1, 2}));
    EXPECT_EQ(locate(flow, 9), (Location{1, 2}));
    EXPECT_EQ(locate({}, 4), (Location{0, 0}));
    EXPECT_EQ(paragraph_start(flow, 1), 3u);
    // The result is a range of paragraph indexes. A caret still covers one paragraph, and an empty
    // flow also gives {0, 1}, so the range may name a paragraph that is not there.
    EXPECT_EQ(paragraphs_in(flow, {1, 4}), (Range{0, 2}));
    EXPECT_EQ(paragraphs_in(flow, {2, 2}), (Range{0, 1}));
    EXPECT_EQ(paragraphs_in({}, {2, 9}), (Range{0, 1}));
}

TEST(Flow, BoundarySplitsAtCharactersNotBytes) {
    Paragraph p;
    p.runs = {document::Run::plain("ab", bold_style()), document::Run::plain("cd")};
    // The result is the index of the run that starts at the position. A run is split only when the
    // position falls inside it, so 2 and 4 leave both runs whole and 1 cuts "ab".
    EXPECT_EQ(boundary(p, 2), 1u);
    EXPECT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(boundary(p, 4), 2u);
    EXPECT_EQ(boundary(p, 1), 1u);
    EXPECT_EQ(run_texts_of(p), (Texts{"a", "b", "cd"}));
    EXPECT_EQ(p.runs[1].style, bold_style());

    // These letters take two bytes each, so a split after 2 characters falls at byte 4.
    Paragraph cyrillic = Paragraph::plain("\u045E\u0437\u0431\u0435\u043A");  // ўзбек
    EXPECT_EQ(boundary(cyrillic, 2), 1u);
    EXPECT_EQ(run_texts_of(cyrillic), (Texts{"\u045E\u0437", "\u0431\u0435\u043A"}));
}

TEST(Flow, NormalizeMergesEqualPlainRunsOnly) {
    Paragraph p;
    p.runs = {document::Run::plain("a", bold_style()), document::Run::plain(""), document::Run::plain("b", bold_style())};
    normalize(p);
    EXPECT_EQ(run_texts_of(p), (Texts{"ab"}));

    document::Run revised = document::Run::plain("b");
    revised.revision = Revision{std::nullopt, RevisionKind::Deletion};
    Paragraph q;
    // All the plain runs share one style, yet the revision and the field between them keep each
    // from meeting its equal.
    q.runs = {document::Run::plain("a"), revised, document::Run::plain("c"), document::Run::field_atom(Field::Page),
              document::Run::plain("d")};
    normalize(q);
    EXPECT_EQ(q.runs.size(), 5u);
}

TEST(Flow, EnsureEditableAddsACaretPlace) {
    std::vector<Block> ends_with_table = {Paragraph::plain("a"), Table::grid(1, 1)};
    ensure_editable(ends_with_table);
    EXPECT_EQ(ends_with_table.size(), 3u);
    std::vector<Block> ends_with_text = {Paragraph::plain("a")};
    ensure_editable(ends_with_text);
    EXPECT_EQ(ends_with_text.size(), 1u);
    std::vector<Block> empty;
    ensure_editable(empty);
    EXPECT_EQ(empty.size(), 1u);
    // A picture closing the document still gets an empty line below it.
    std::vector<Block> ends_with_picture = {image_paragraph()};
    ensure_editable(ends_with_picture);
    EXPECT_EQ(ends_with_picture.size(), 2u);
}

TEST(Flow, WithFlowNeverLeavesTheFlowEmpty) {
    std::vector<Block> blocks = {Table::grid(1, 1), Paragraph::plain("a"), Paragraph::plain("b"), Rule{}};
    // What the callback returns is handed back, here the 2 paragraphs it saw. Since it empties the
    // flow, one blank paragraph replaces the two and four blocks become three.
    auto result = with_flow(blocks, 1, [](std::vector<Paragraph>& flow) {
        auto n = flow.size();
        flow.clear();
        return n;
    });
    EXPECT_EQ(result, 2u);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(std::get<Paragraph>(blocks[1]), Paragraph{});
    // A table is no flow, so the result is empty.
    EXPECT_FALSE(with_flow(blocks, 0, [](std::vector<Paragraph>&) {}));
}

TEST(Flow, RunTextsRoundTripSkippingSpecialRuns) {
    Table table = Table::grid(1, 1);
    table.rows[0].cells[0].paragraphs[0] = Paragraph::plain("cell");
    Paragraph p = Paragraph::plain("one");
    p.runs.push_back(document::Run::note_atom(0));
    p.runs.push_back(document::Run::plain("two", bold_style()));
    std::vector<Block> blocks = {p, table};
    EXPECT_EQ(run_texts(blocks), (Texts{"one", "two", "cell"}));

    // Too few texts leave the remaining runs as they were, and surplus ones are ignored.
    set_run_texts(blocks, {"1"});
    EXPECT_EQ(run_texts(blocks), (Texts{"1", "two", "cell"}));
    set_run_texts(blocks, {"a", "b", "c", "d"});
    EXPECT_EQ(run_texts(blocks), (Texts{"a", "b", "c"}));
    // The note sits at index 1, so "two" was run 2; new text leaves its style alone.
    EXPECT_EQ(std::get<Paragraph>(blocks[0]).runs[2].style, bold_style());
}

} // namespace
} // namespace core::document::edit
