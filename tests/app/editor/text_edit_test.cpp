/*
 * Checks caret motion, selection, erasing, typing and clicks against expected offsets, then checks
 * that the caret map agrees with the pages of a layout. The motion and click tests start from
 * lay(), which makes the layout, the caret map and the decoded text that move() and click() work
 * with on a TextEditState. The erase and type cases need no layout and go through a StoryBuffer.
 * Offsets count code points, plus one for the break between two paragraphs, so expected numbers
 * can be counted off the literals by hand.
 */
#include <gtest/gtest.h>

#include "app/editor/layout/layout.hpp"
#include "app/editor/story/caret_map.hpp"
#include "app/editor/story/text_edit.hpp"
#include "core/text/utf8.hpp"

namespace app::editor::story {
namespace {

namespace utf8 = core::text::utf8;

const core::fonts::FontCatalog& catalog() {
    static const auto c = core::fonts::FontCatalog::builtin_only();
    return c;
}

struct Laid {
    doc::Document document;
    layout::DocumentLayout layout;
    CaretMap map;
    std::u32string text;
};

// Takes documents made of paragraphs alone, since std::get throws on another kind of block. The
// order matters: the document is moved into the result first, the layout is made from that stored
// document, and the map needs both.
Laid lay(doc::Document document) {
    Laid out{std::move(document), {}, {}, {}};
    out.layout = layout::lay_out_document(out.document, catalog()).value();
    out.map = CaretMap::body_flow(out.layout, out.document, 0);
    std::vector<doc::Paragraph> paragraphs;
    for (const auto& block : out.document.blocks)
        paragraphs.push_back(std::get<doc::Paragraph>(block));
    out.text = utf8::decode(doc::edit::flow_text(paragraphs));
    return out;
}

// Uzbek Cyrillic, a combining acute, a joined emoji sequence and a right-to-left word.
constexpr std::string_view mixed = "Ўзбек e\u0301 👩\u200d💻 שלום";

TEST(TextEdit, KeysMoveTheCaretOverMixedScripts) {
    const Laid laid = lay(doc::Document::from_paragraphs({doc::Paragraph::plain(mixed)}));
    // The Cyrillic word is 0 to 4, a space 5, e and its mark 6 and 7, a space 8, the emoji
    // sequence with its joiner 9 to 11, a space 12 and the Hebrew word 13 to 16, which leaves 17
    // as the end of the text.
    ASSERT_EQ(laid.text.size(), 17u);
    ASSERT_EQ(laid.map.lines().size(), 1u);
    struct Case {
        std::size_t from;
        Motion motion;
        bool extend;
        std::size_t anchor, caret;
    };
    const Case cases[] = {
        {0, Motion::Right, false, 1, 1},        {6, Motion::Right, false, 8, 8},   // e + mark is one step
        {8, Motion::Left, false, 6, 6},         {9, Motion::Right, false, 12, 12}, // the emoji sequence too
        {12, Motion::Left, false, 9, 9},        {13, Motion::Right, false, 14, 14}, // story order in the RTL word
        {0, Motion::WordRight, false, 5, 5},    {17, Motion::WordLeft, false, 13, 13},
        {0, Motion::WordRight, true, 0, 5},     {7, Motion::LineStart, false, 0, 0},
        {3, Motion::LineEnd, false, 17, 17},    {3, Motion::Up, false, 0, 0},
        {3, Motion::Down, false, 17, 17},       {0, Motion::Left, false, 0, 0},
        {17, Motion::Right, false, 17, 17},     {4, Motion::StoryEnd, true, 4, 17},
    };
    // Each case starts with anchor and caret together. Without extend both land on the target;
    // with it the anchor stays behind, as when StoryEnd from 4 gives 4 and 17.
    for (const auto& c : cases) {
        TextEditState state{c.from, c.from, std::nullopt};
        move(state, c.motion, c.extend, laid.text, laid.map);
        EXPECT_EQ(state.anchor, c.anchor) << c.from << " motion " << int(c.motion);
        EXPECT_EQ(state.caret, c.caret) << c.from << " motion " << int(c.motion);
    }
}

TEST(TextEdit, ShiftCtrlRightSelectsOneWord) {
    const Laid laid = lay(doc::Document::from_paragraphs({doc::Paragraph::plain("Salom, dunyo!")}));
    TextEditState state{7, 7, std::nullopt};
    move(state, Motion::WordRight, true, laid.text, laid.map);
    EXPECT_EQ(laid.text.substr(state.range().start, state.range().end - state.range().start), U"dunyo");
}

TEST(TextEdit, UpAndDownKeepTheColumnAcrossFonts) {
    doc::RunStyle big;
    big.size = 26;
    doc::Paragraph middle;
    middle.push_text("WIDE LETTERS HERE", big);
    const Laid laid = lay(doc::Document::from_paragraphs(
        {doc::Paragraph::plain("Small line of text"), middle, doc::Paragraph::plain("Small line again")}));
    ASSERT_EQ(laid.map.lines().size(), 3u);
    // The first paragraph has 18 characters and the second 17. With one break after each that
    // makes 19 + 18, so the last paragraph starts at 37.
    const std::size_t third = 19 + 18;  // where the last paragraph starts
    TextEditState state{5, 5, std::nullopt};
    move(state, Motion::Down, false, laid.text, laid.map);
    EXPECT_EQ(*laid.map.line_of(state.caret), 1u);
    EXPECT_LT(state.caret, 19u + 5u);  // the big letters reach the column sooner
    move(state, Motion::Down, false, laid.text, laid.map);
    // The outer paragraphs both open with "Small line" in the same style, so offset 5 is the same
    // distance from the left in both. The caret has to come back to it, at 37 + 5 = 42, although
    // its offset within the big line was smaller.
    EXPECT_EQ(state.caret, third + 5);
    move(state, Motion::Up, false, laid.text, laid.map);
    move(state, Motion::Up, false, laid.text, laid.map);
    EXPECT_EQ(state.caret, 5u);
}

TEST(TextEdit, PageDownGoesToTheNextPageOfThePageModel) {
    std::vector<doc::Paragraph> paragraphs;
    for (int i = 0; i < 120; ++i)
        paragraphs.push_back(doc::Paragraph::plain("A line of the story"));
    const Laid laid = lay(doc::Document::from_paragraphs(std::move(paragraphs)));
    ASSERT_GE(laid.layout.count(), 3u);
    TextEditState state;
    move(state, Motion::PageDown, false, laid.text, laid.map);
    EXPECT_EQ(laid.map.lines()[*laid.map.line_of(state.caret)].page, 1u);
    move(state, Motion::PageUp, false, laid.text, laid.map);
    EXPECT_EQ(laid.map.lines()[*laid.map.line_of(state.caret)].page, 0u);
}

// For erase() the motion tells what goes: the text between the caret and the place the motion
// would reach. From 5, WordLeft takes 0 to 5 and leaves the space in front; from 0, Left has
// nowhere to go and the text stays whole.
TEST(TextEdit, EditsGoThroughTheBufferByClusterAndWord) {
    struct Case {
        std::size_t caret;
        Motion motion;
        std::string_view left;
    };
    const Case cases[] = {
        {8, Motion::Left, "Ўзбек  👩\u200d💻 שלום"},   // the mark goes with its letter
        {9, Motion::Right, "Ўзбек e\u0301  שלום"},     // the whole emoji sequence
        {5, Motion::WordLeft, " e\u0301 👩\u200d💻 שלום"},
        {13, Motion::WordRight, "Ўзбек e\u0301 👩\u200d💻 "},
        {0, Motion::Left, mixed},
    };
    for (const auto& c : cases) {
        auto model = std::make_shared<StoryModel>();
        model->paragraphs = {doc::Paragraph::plain(mixed)};
        StoryBuffer buffer(model, true);
        TextEditState state{c.caret, c.caret, std::nullopt};
        erase(state, buffer, c.motion);
        EXPECT_EQ(buffer.text(), c.left) << c.caret;
    }
    auto model = std::make_shared<StoryModel>();
    model->paragraphs = {doc::Paragraph::plain("abc")};
    StoryBuffer buffer(model, true);
    // The ends 3 and 1 select "bc", with the larger offset given first. Typing replaces that with
    // three code points, the line break being one of them, so the caret ends at 1 + 3 = 4.
    TextEditState state{3, 1, std::nullopt};
    type(state, buffer, "Ў\nz");
    EXPECT_EQ(buffer.text(), "aЎ\nz");
    EXPECT_EQ(state.caret, 4u);
}

TEST(TextEdit, ClicksPlaceSelectWordsAndParagraphs) {
    const Laid laid = lay(doc::Document::from_paragraphs(
        {doc::Paragraph::plain("Salom, dunyo!"), doc::Paragraph::plain("Ikkinchi qator")}));
    const auto& line = laid.map.lines().at(1);
    // A round trip through coordinates: the horizontal position of offset 17, taken at mid-height
    // of its line, must lead back to 17. The second paragraph starts at 14, so this is its fourth
    // character.
    const std::size_t hit = *laid.map.hit(0, line.x_of(17), (line.top + line.bottom) / 2);
    EXPECT_EQ(hit, 17u);
    TextEditState state;
    click(state, laid.text, 9, 2, false);
    EXPECT_EQ(state.range(), (doc::edit::Range{7, 12}));
    click(state, laid.text, 16, 3, false);
    EXPECT_EQ(state.range(), (doc::edit::Range{14, 28}));
    click(state, laid.text, 3, 1, false);
    click(state, laid.text, 20, 1, true);
    EXPECT_EQ(state.range(), (doc::edit::Range{3, 20}));
}

} // namespace
} // namespace app::editor::story

namespace app::editor::story {
namespace {

TEST(PagedView, TwoPageBreaksLeaveAnEmptyPageAndTheCaretSkipsIt) {
    doc::Document document = doc::Document::from_paragraphs({doc::Paragraph::plain("Birinchi")});
    document.blocks.emplace_back(doc::PageBreak{});
    document.blocks.emplace_back(doc::PageBreak{});
    document.blocks.emplace_back(doc::Paragraph::plain("Uchinchi"));
    const auto laid = layout::lay_out_document(document, catalog()).value();
    ASSERT_EQ(laid.count(), 3u);
    EXPECT_TRUE(laid[1].lines.empty());
    // The breaks are blocks 1 and 2, so block 3 begins a flow of its own and the map leaves out
    // the line of block 0. Page numbers still count from the start of the document, hence page 2.
    const CaretMap after = CaretMap::body_flow(laid, document, 3);
    ASSERT_EQ(after.lines().size(), 1u);
    EXPECT_EQ(after.lines()[0].page, 2u);
}

} // namespace
} // namespace app::editor::story

namespace app::editor::story {
namespace {

TEST(PagedView, EachFlowOverSeveralPagesHasEveryOneOfItsLinesInTheCaretMap) {
    // Three flows of several pages each, apart by page breaks and a rule; the map of each holds
    // every line the pages show of its blocks, on the page it shows it on, and no other.
    doc::Document document;
    std::vector<std::size_t> starts;
    for (int flow = 0; flow < 3; ++flow) {
        if (flow == 1)
            document.blocks.emplace_back(doc::PageBreak{});
        if (flow == 2)
            document.blocks.emplace_back(doc::Rule{});
        // Taken after the separator is added, so it is the index of the flow's first paragraph: 0,
        // then 41 past the page break at 40, then 82 past the rule at 81.
        starts.push_back(document.blocks.size());
        for (int n = 0; n < 40; ++n)
            document.blocks.emplace_back(doc::Paragraph::plain(
                "Hisobotda iqtisodiyot, ta’lim va sog‘liqni saqlash sohalaridagi o‘zgarishlar batafsil yoritilgan " +
                std::to_string(flow) + "." + std::to_string(n)));
    }
    const auto laid = layout::lay_out_document(document, catalog()).value();
    ASSERT_GE(laid.count(), 6u);
    for (std::size_t start : starts) {
        std::size_t last = start;
        while (last + 1 < document.blocks.size() && doc::edit::is_text_paragraph(document.blocks[last + 1]))
            ++last;
        std::vector<std::pair<std::size_t, float>> shown;  // (page, top) of each line of the flow
        for (std::size_t p = 0; p < laid.count(); ++p)
            for (const auto& line : laid[p].lines)
                if (line.source.story == core::typeset::Source::Story::Body && line.source.block >= start &&
                    line.source.block <= last)
                    shown.emplace_back(p, line.top);
        const CaretMap map = CaretMap::body_flow(laid, document, start);
        std::vector<std::pair<std::size_t, float>> mapped;
        for (const auto& line : map.lines())
            mapped.emplace_back(line.page, line.top);
        // The lists are gathered in different ways, so both are sorted before they are compared.
        // As vectors they keep duplicates, and a line mapped twice fails just as a missing one
        // does.
        std::ranges::sort(shown), std::ranges::sort(mapped);
        EXPECT_GT(shown.back().first, shown.front().first) << "flow at " << start << " spans pages";
        EXPECT_EQ(mapped, shown) << "flow at " << start;
    }
}

} // namespace
} // namespace app::editor::story
