/*
 * Checks how style changes alter a run style, how they are applied to a range of a flow, how a
 * style is read back at a position or over a range, and how list paragraphs are numbered and
 * shifted. Small helpers build a style or a flow of one-letter list items, so each check is a
 * single comparison. Ranges count characters through the whole flow, with one position for each
 * paragraph break. Applying a style splits runs at the edges of the range and merges equal
 * neighbours again.
 */
#include <gtest/gtest.h>

#include "edit_support.hpp"

namespace core::document::edit {
namespace {

using namespace testing_support;

RunStyle sized(float size) {
    RunStyle style;
    style.size = size;
    return style;
}

// Works on its own copy, so a caller can try several changes on one starting style.
RunStyle changed(RunStyle style, const StyleChange& change) {
    apply_change(change, style);
    return style;
}

TEST(StyleChange, GrowClampsAndVerticalToggles) {
    // A style with no size given grows from 11. Results are held between 1 and 1638, so 1637 grown
    // by 2 stops at 1638.
    EXPECT_EQ(changed({}, change::Grow{1}).size, 12);
    EXPECT_EQ(changed(sized(12), change::Grow{-20}).size, 1);
    EXPECT_EQ(changed(sized(1637), change::Grow{2}).size, 1638);
    RunStyle sup;
    sup.vertical = superscript;
    // Asking for the position the text already has turns it off; asking for another one switches
    // straight to it.
    EXPECT_EQ(changed(sup, change::Vertical{1}).vertical, baseline);
    sup.vertical = subscript;
    EXPECT_EQ(changed(sup, change::Vertical{1}).vertical, superscript);
}

TEST(StyleChange, SetAndClearKeepTheLink) {
    RunStyle linked = bold_style();
    linked.color = Rgb{255, 0, 0};
    linked.link = Symbol("https://example.org");
    EXPECT_EQ(changed(linked, change::Set{italic_style()}).link, linked.link);
    EXPECT_TRUE(changed(linked, change::Set{italic_style()}).italic);
    RunStyle only_link;
    only_link.link = linked.link;
    // Clearing drops the bold and the colour but leaves the link, so the result equals a default
    // style with only that link.
    EXPECT_EQ(changed(linked, change::Clear{}), only_link);
}

TEST(Apply, SplitsThenMergesBack) {
    auto flow = flow_of({"abcd"});
    apply(flow, {1, 3}, change::Bold{true});
    EXPECT_EQ(run_texts_of(flow[0]), (Texts{"a", "bc", "d"}));
    EXPECT_TRUE(flow[0].runs[1].style.bold);
    apply(flow, {1, 3}, change::Bold{false});
    // With bold gone the three runs are equal again and must become one, or repeated edits would
    // leave the text in ever more pieces.
    EXPECT_EQ(run_texts_of(flow[0]), (Texts{"abcd"}));

    auto two = flow_of({"ab", "", "cd"});
    // The flow is 6 characters long with its two breaks, so an end of 7 reaches past it. The empty
    // paragraph has no text to style and stays unchanged.
    apply(two, {1, 7}, change::Italic{true});
    EXPECT_EQ(run_texts_of(two[0]), (Texts{"a", "b"}));
    EXPECT_TRUE(two[2].runs[0].style.italic);
    EXPECT_EQ(two[1], Paragraph::plain(""));
}

TEST(StyleAt, ThePlainRunBeforeWins) {
    Paragraph p;
    p.runs = {document::Run::note_atom(0), document::Run::plain("b", bold_style())};
    std::vector<Paragraph> flow = {p};
    // No run stands before position 0, so the style comes from the first plain run after it. At 1
    // the run before is a note atom, which is passed over too.
    EXPECT_TRUE(style_at(flow, 0).bold);
    EXPECT_TRUE(style_at(flow, 1).bold);
    Paragraph q;
    q.runs = {document::Run::plain("a"), document::Run::plain("i", italic_style())};
    flow = {q};
    EXPECT_TRUE(style_at(flow, 2).italic);
    // At the border between two runs the earlier one gives the style.
    EXPECT_FALSE(style_at(flow, 1).italic);
    flow = {Paragraph{}};
    EXPECT_EQ(style_at(flow, 0), RunStyle{});
    EXPECT_EQ(style_at({}, 3), RunStyle{});
}

TEST(RangeStyle, CommonValuesOnly) {
    Paragraph p;
    p.runs = {document::Run::plain("a", bold_style()), document::Run::plain("b")};
    std::vector<Paragraph> flow = {p};
    // One run without bold is enough to make the range not bold. Sizes that differ give no value
    // at all.
    EXPECT_FALSE(range_style(flow, {0, 2}).bold);
    EXPECT_TRUE(range_style(flow, {0, 1}).bold);
    p.runs = {document::Run::plain("a", sized(14)), document::Run::plain("b", sized(14))};
    flow = {p};
    EXPECT_EQ(range_style(flow, {0, 2}).size, 14);
    p.runs = {document::Run::plain("a", sized(12)), document::Run::plain("b", sized(14))};
    flow = {p};
    EXPECT_EQ(range_style(flow, {0, 2}).size, std::nullopt);
}

// Each item becomes a paragraph "x", and an empty item one outside any list. Paragraph k thus
// starts at position 2k.
std::vector<Paragraph> listed(std::initializer_list<std::optional<ListItem>> items) {
    std::vector<Paragraph> out;
    for (const auto& item : items) {
        Paragraph p = Paragraph::plain("x");
        p.format.list = item;
        out.push_back(p);
    }
    return out;
}

using Numbers = std::vector<std::optional<std::size_t>>;
constexpr ListItem numbered(std::uint8_t level) { return {ListKind::Numbered, level}; }

TEST(ListNumbers, RestartAfterBreaksAndDeeperLevels) {
    auto flow = listed({numbered(0), numbered(1), numbered(1), numbered(0), std::nullopt, numbered(0)});
    // A paragraph outside the list ends the count, so the last item starts again at 1. A bullet at
    // the same level, in the next check, does not, and a deeper level restarts after each item
    // above it.
    EXPECT_EQ(list_numbers(flow), (Numbers{1, 1, 2, 2, std::nullopt, 1}));
    auto mixed = listed({numbered(0), ListItem{ListKind::Bullet, 0}, numbered(0)});
    EXPECT_EQ(list_numbers(mixed), (Numbers{1, std::nullopt, 2}));
    auto deeper = listed({numbered(0), numbered(1), numbered(0), numbered(1)});
    EXPECT_EQ(list_numbers(deeper), (Numbers{1, 1, 2, 1}));
}

TEST(ListNumbers, AStartNamesTheNumberAndTheCountGoesOnFromIt) {
    auto started = [](std::uint8_t level, std::uint32_t start) { return ListItem{ListKind::Numbered, level, start}; };
    auto flow = listed({started(0, 2), numbered(0), numbered(1), started(0, 7), started(1, 0), numbered(1), std::nullopt,
                        started(0, 3)});
    // A start of 0 is a real number, not a missing one: the item shows 0 and the next one 1.
    EXPECT_EQ(list_numbers(flow), (Numbers{2, 3, 1, 7, 0, 1, std::nullopt, 3}));
}

TEST(ListNumbers, TheSecondHalfOfASplitItemFollowsOnFromTheFirst) {
    std::vector<Paragraph> flow = listed({ListItem{ListKind::Numbered, 0, 5}});
    split_at(flow, 1);
    ASSERT_EQ(flow.size(), 2u);
    // The new half must not keep the start of 5, or both halves would show the same number.
    EXPECT_EQ(list_numbers(flow), (Numbers{5, 6}));
}

TEST(ShiftListLevel, StaysWithinZeroToEight) {
    auto flow = listed({numbered(8)});
    // An empty range still reaches the paragraph it stands in. The result is false because the
    // level is already at its limit and nothing changes.
    EXPECT_FALSE(shift_list_level(flow, {0, 0}, 1));
    flow = listed({numbered(0)});
    EXPECT_FALSE(shift_list_level(flow, {0, 0}, -1));
    flow = listed({numbered(7), std::nullopt});
    // The shift of 3 from level 7 is cut to 8 and still counts as a change. The paragraph outside
    // the list is in the range too, but is not made a list item.
    EXPECT_TRUE(shift_list_level(flow, {0, 3}, 3));
    EXPECT_EQ(flow[0].format.list->level, 8);
    EXPECT_FALSE(flow[1].format.list);
}

} // namespace
} // namespace core::document::edit
