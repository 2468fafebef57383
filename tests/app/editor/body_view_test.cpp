#include "app/editor/story/body_view.hpp"

#include <functional>

#include <gtest/gtest.h>

#include <imgui.h>

#include "app/editor/layout/layout.hpp"
#include "core/docx/docx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::editor::story {
namespace {

namespace typeset = core::typeset;

const core::fonts::FontCatalog& catalog() {
    static const auto c = core::fonts::FontCatalog::builtin_only();
    return c;
}

// A paragraph, a 2x2 table, a paragraph with a footnote, and a header band.
doc::Document sample() {
    doc::Document document;
    document.blocks.push_back(doc::Paragraph::plain("Before the table"));
    auto table = doc::Table::grid(2, 2);
    const char* texts[2][2] = {{"a1", "b1"}, {"a2", "b2 long text"}};
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 2; ++c)
            table.rows[r].cells[c].paragraphs = {doc::Paragraph::plain(texts[r][c])};
    document.blocks.push_back(std::move(table));
    doc::Paragraph after = doc::Paragraph::plain("After");
    after.runs.push_back(doc::Run::note_atom(0));
    document.blocks.push_back(std::move(after));
    document.notes.push_back({{doc::Paragraph::plain("The note")}, std::nullopt});
    document.section.bands.header = {doc::Paragraph::plain("Head line")};
    return document;
}

// The editor's pages stacked at (20, 20), one point per pixel, laid out again after every edit.
struct Paged {
    explicit Paged(doc::Document document) : editor(std::move(document), 1) { relay(); }

    void relay() {
        layout = layout::lay_out_document(editor.document(), catalog()).value();
        laid_at = editor.edit_count();
    }

    void frame(ui::Ui& ui) {
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("pages", nullptr, ImGuiWindowFlags_NoDecoration);
        editor.shortcuts(ui.keys(), view.focused() ? rich::Focus::CaretStory : rich::Focus::None);
        view.input(editor, layout, io, ui.keys(), ui.platform(), ImGui::IsWindowHovered());
        if (editor.edit_count() != laid_at)
            relay();
        std::vector<ShownPage> shown;
        for (std::size_t p = 0; p < layout.count(); ++p)
            shown.push_back({p, 20, 20 + p * (layout[p].height + 24), 1});
        view.paint(editor, layout, shown, *ImGui::GetWindowDrawList());
        // A widget after the pages, where the toolkit's Tab would move the focus.
        if (slider) {
            ImGui::SetCursorScreenPos(ImVec2(io.DisplaySize.x - 120, io.DisplaySize.y - 30));
            ImGui::SetNextItemWidth(100);
            ImGui::SliderFloat("zoom", &zoom, 0.5f, 2.0f);
        }
        ImGui::End();
    }

    // The middle of the first placed line whose source `keep` accepts, in window pixels.
    template <typename Keep>
    ImVec2 line_at(Keep&& keep, float along = 0.5f) const {
        const typeset::Page& page = layout[0];
        for (const auto& line : page.lines)
            if (keep(line.source))
                return ImVec2(20 + line.left + (line.right - line.left) * along, 20 + (line.top + line.bottom) / 2);
        ADD_FAILURE() << "no such line";
        return {};
    }

    // The end of the first line of a note or band.
    ImVec2 end_of(typeset::Source::Story story) const {
        return line_at([story](const typeset::Source& s) { return s.story == story; }, 1.0f);
    }

    rich::RichEditor editor;
    layout::DocumentLayout layout;
    std::uint64_t laid_at = 0;
    BodyView view;
    bool slider = false;
    float zoom = 1;
};

void past_double_click(testing::UiHarness& harness, const testing::UiHarness::Scene& scene) {
    for (int i = 0; i < 30; ++i)
        harness.frame(scene);
}

bool cell(const typeset::Source& s, std::size_t row, std::size_t column) {
    return s.story == typeset::Source::Story::Body && s.row == row && s.cell == column;
}

std::string text_of(const rich::RichEditor& editor, const StoryId& story) {
    return editor.story_text(story).value_or("<gone>");
}

TEST(BodyView, ClicksAndTypingReachTheCellUnderThePointer) {
    Paged paged(sample());
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    struct Case {
        std::size_t row, column;
        float along;  // where along the cell's line the click lands
        std::string typed, expected;
    };
    const Case cases[] = {
        {0, 1, 1.0f, "X", "b1X"},                 // at the end of the second cell of the first row
        {1, 0, 0.0f, "Y", "Ya2"},                 // at the start of the first cell of the second row
        {1, 1, 1.0f, "!", "b2 long text!"},
    };
    for (const auto& c : cases) {
        harness.click_at(paged.line_at([&](const typeset::Source& s) { return cell(s, c.row, c.column); }, c.along),
                         scene);
        const StoryId story = Cell{1, c.row, c.column};
        EXPECT_EQ(paged.editor.caret_story(), story) << c.expected;
        harness.type(c.typed, scene);
        EXPECT_EQ(text_of(paged.editor, story), c.expected);
    }
    // The body around the table is untouched, and each cell's typing is one step to undo.
    EXPECT_EQ(text_of(paged.editor, Body{0}), "Before the table");
    harness.key(ui::Key::Z, ui::Mods::Ctrl, scene);
    EXPECT_EQ(text_of(paged.editor, Cell{1, 1, 1}), "b2 long text");
    EXPECT_EQ(text_of(paged.editor, Cell{1, 1, 0}), "Ya2");
}

TEST(BodyView, EnterInACellAddsAParagraphThereAndBackspaceJoinsIt) {
    Paged paged(sample());
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    harness.click_at(paged.line_at([](const typeset::Source& s) { return cell(s, 0, 0); }, 1.0f), scene);
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    harness.type("z", scene);
    const StoryId story = Cell{1, 0, 0};
    EXPECT_EQ(paged.editor.story_paragraphs(story)->size(), 2u);
    EXPECT_EQ(text_of(paged.editor, story), "a1\nz");
    // The new line is laid out in the cell: the caret stands on the cell's second line.
    ASSERT_TRUE(paged.view.caret_place(paged.editor, paged.layout));
    harness.key(ui::Key::Backspace, ui::Mods::None, scene);
    harness.key(ui::Key::Backspace, ui::Mods::None, scene);
    EXPECT_EQ(text_of(paged.editor, story), "a1");
}

TEST(BodyView, ANoteIsEditedWhereItIsPrintedAfterADoubleClick) {
    Paged paged(sample());
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    const ImVec2 note = paged.end_of(typeset::Source::Story::Note);
    // A single click leaves the note alone.
    harness.click_at(note, scene);
    EXPECT_NE(paged.editor.caret_story(), StoryId(Note{0}));
    EXPECT_FALSE(paged.editor.editing_note());
    past_double_click(harness, scene);
    // A double click edits it, the caret at its start.
    harness.click_at(note, scene);
    harness.click_at(note, scene);
    EXPECT_EQ(paged.editor.caret_story(), StoryId(Note{0}));
    EXPECT_EQ(paged.editor.editing_note(), std::optional<std::size_t>(0));
    harness.type("A ", scene);
    EXPECT_EQ(text_of(paged.editor, Note{0}), "A The note");
    // Once editing, a single click places the caret; a click elsewhere ends it.
    past_double_click(harness, scene);
    harness.click_at(paged.end_of(typeset::Source::Story::Note), scene);
    harness.type("s", scene);
    EXPECT_EQ(text_of(paged.editor, Note{0}), "A The notes");
    harness.click_at(paged.line_at([](const typeset::Source& s) { return cell(s, 0, 0); }), scene);
    EXPECT_FALSE(paged.editor.editing_note());
    EXPECT_EQ(paged.editor.caret_story(), StoryId(Cell{1, 0, 0}));
}

TEST(BodyView, ASingleClickOnANoteLeavesTheKeyboardWithTheCaret) {
    Paged paged(sample());
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    harness.click_at(paged.line_at([](const typeset::Source& s) {
        return s.story == typeset::Source::Story::Body && s.block == 0 && s.row == typeset::Source::none;
    }, 1.0f), scene);
    past_double_click(harness, scene);
    harness.click_at(paged.end_of(typeset::Source::Story::Note), scene);
    EXPECT_TRUE(paged.view.focused());
    EXPECT_EQ(paged.editor.caret_story(), StoryId(Body{0}));
    harness.type("Q", scene);
    EXPECT_EQ(text_of(paged.editor, Body{0}), "Before the tableQ");
    EXPECT_EQ(text_of(paged.editor, Note{0}), "The note");
}

TEST(BodyView, MovesGoPastBlocksThatTakeNoCaret) {
    doc::Document document;
    document.blocks.push_back(doc::Paragraph::plain("One"));
    document.blocks.push_back(doc::Native{"<div>raw</div>", "raw", doc::DocFormat::Markdown});
    document.blocks.push_back(doc::Paragraph::plain("Two"));
    document.blocks.push_back(doc::Rule{});
    document.blocks.push_back(doc::PageBreak{});
    document.blocks.push_back(doc::Paragraph::plain("Three"));
    document.blocks.push_back(doc::Native{"<p>end</p>", "end", doc::DocFormat::Markdown});
    Paged paged(std::move(document));
    ASSERT_EQ(paged.editor.document().blocks.size(), 8u);
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    harness.click_at(paged.line_at([](const typeset::Source& s) { return s.block == 0; }, 0.0f), scene);
    ASSERT_EQ(paged.editor.caret_story(), StoryId(Body{0}));
    past_double_click(harness, scene);
    struct Step {
        ui::Key key;
        ui::Mods mods;
        std::string typed;
    };
    // Each key with Home after it where the column it keeps is not the story's start.
    const Step steps[] = {{ui::Key::Down, ui::Mods::None, "a"},   {ui::Key::Down, ui::Mods::None, ""},
                          {ui::Key::Home, ui::Mods::None, "b"},   {ui::Key::Up, ui::Mods::None, ""},
                          {ui::Key::End, ui::Mods::None, "c"},    {ui::Key::End, ui::Mods::Ctrl, "d"},
                          {ui::Key::Home, ui::Mods::Ctrl, "e"},   {ui::Key::PageDown, ui::Mods::None, ""},
                          {ui::Key::End, ui::Mods::None, "f"},    {ui::Key::PageUp, ui::Mods::None, ""},
                          {ui::Key::Home, ui::Mods::None, "g"}};
    for (const auto& step : steps) {
        harness.key(step.key, step.mods, scene);
        if (!step.typed.empty())
            harness.type(step.typed, scene);
    }
    EXPECT_EQ(text_of(paged.editor, Body{0}), "geOne");
    EXPECT_EQ(text_of(paged.editor, Body{2}), "aTwocf");
    EXPECT_EQ(text_of(paged.editor, Body{5}), "bThree");
    // The editor gives a document that ends in a block without a caret a last paragraph to type in.
    EXPECT_EQ(text_of(paged.editor, Body{7}), "d");
    // With Shift a selection stays in its story.
    harness.key(ui::Key::Down, ui::Mods::Shift, scene);
    EXPECT_EQ(paged.editor.caret_story(), StoryId(Body{0}));
}

// A paragraph long enough to reach the second column, a 3x2 table, a paragraph, a 1x2 table.
doc::Document tables() {
    doc::Document document;
    document.blocks.push_back(doc::Paragraph::plain("Above the table, a line that reaches its second column"));
    auto table = doc::Table::grid(3, 2);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 2; ++c)
            table.rows[r].cells[c].paragraphs = {doc::Paragraph::plain(std::string(1, char('a' + c)) + char('1' + r))};
    document.blocks.push_back(std::move(table));
    document.blocks.push_back(doc::Paragraph::plain("Between"));
    document.blocks.push_back(doc::PageBreak{});
    auto last = doc::Table::grid(1, 2);
    last.rows[0].cells[0].paragraphs = {doc::Paragraph::plain("x1")};
    last.rows[0].cells[1].paragraphs = {doc::Paragraph::plain("y1")};
    document.blocks.push_back(std::move(last));
    return document;
}

TEST(BodyView, UpAndDownGoThroughTablesRowByRowAtTheCaretsColumn) {
    Paged paged(tables());
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    harness.click_at(paged.line_at([](const typeset::Source& s) { return s.block == 0; }, 0.0f), scene);
    ASSERT_EQ(paged.editor.caret_story(), StoryId(Body{0}));
    past_double_click(harness, scene);
    struct Step {
        ui::Key key;
        ui::Mods mods;
        StoryId story;  // where the caret stands after the key
    };
    // From the paragraph's start down the first column and out, then back; from its end down the second.
    const Step steps[] = {
        {ui::Key::Home, ui::Mods::None, Body{0}},    {ui::Key::Down, ui::Mods::None, Cell{1, 0, 0}},
        {ui::Key::Down, ui::Mods::None, Cell{1, 1, 0}}, {ui::Key::Down, ui::Mods::None, Cell{1, 2, 0}},
        {ui::Key::Down, ui::Mods::None, Body{2}},    {ui::Key::Down, ui::Mods::None, Cell{4, 0, 0}},
        {ui::Key::Down, ui::Mods::None, Body{5}},    {ui::Key::Up, ui::Mods::None, Cell{4, 0, 0}},
        {ui::Key::Up, ui::Mods::None, Body{2}},
        {ui::Key::Up, ui::Mods::None, Cell{1, 2, 0}}, {ui::Key::Up, ui::Mods::None, Cell{1, 1, 0}},
        {ui::Key::Up, ui::Mods::None, Cell{1, 0, 0}}, {ui::Key::Up, ui::Mods::None, Body{0}},
        {ui::Key::End, ui::Mods::None, Body{0}},     {ui::Key::Down, ui::Mods::None, Cell{1, 0, 1}},
        {ui::Key::Down, ui::Mods::None, Cell{1, 1, 1}}, {ui::Key::Up, ui::Mods::None, Cell{1, 0, 1}},
        // Tab and Shift+Tab go from cell to cell along the rows.
        {ui::Key::Tab, ui::Mods::None, Cell{1, 1, 0}}, {ui::Key::Tab, ui::Mods::None, Cell{1, 1, 1}},
        {ui::Key::Tab, ui::Mods::Shift, Cell{1, 1, 0}}, {ui::Key::Tab, ui::Mods::Shift, Cell{1, 0, 1}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        harness.key(steps[i].key, steps[i].mods, scene);
        ASSERT_EQ(paged.editor.caret_story(), steps[i].story) << "step " << i;
    }
    // The keys keep the column: a letter typed lands at the cell's start or end as the caret's x says.
    harness.key(ui::Key::Home, ui::Mods::None, scene);
    harness.key(ui::Key::Down, ui::Mods::None, scene);
    harness.type("Z", scene);
    EXPECT_EQ(text_of(paged.editor, Cell{1, 1, 1}), "Zb2");
    harness.key(ui::Key::Up, ui::Mods::None, scene);
    harness.key(ui::Key::Up, ui::Mods::None, scene);
    ASSERT_EQ(paged.editor.caret_story(), StoryId(Body{0}));
    EXPECT_GT(paged.view.state().caret, 10u);
    // Tab in the last cell adds a row and goes into it.
    harness.click_at(paged.line_at([](const typeset::Source& s) { return cell(s, 2, 1); }), scene);
    harness.key(ui::Key::Tab, ui::Mods::None, scene);
    EXPECT_EQ(paged.editor.caret_story(), StoryId(Cell{1, 3, 0}));
    EXPECT_EQ(std::get<doc::Table>(paged.editor.document().blocks[1]).rows.size(), 4u);
}

TEST(BodyView, TabInABodyParagraphTypesATabAndKeepsTheKeyboard) {
    doc::Document document;
    document.blocks.push_back(doc::Paragraph::plain("a"));
    doc::Paragraph item = doc::Paragraph::plain("item");
    item.format.list = doc::ListItem{};
    document.blocks.push_back(std::move(item));
    Paged paged(std::move(document));
    paged.slider = true;
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    harness.click_at(paged.line_at([](const typeset::Source& s) { return s.block == 0; }, 1.0f), scene);
    past_double_click(harness, scene);
    // Shift+Tab types nothing; neither key hands the typing to the slider.
    harness.key(ui::Key::Tab, ui::Mods::None, scene);
    harness.type("word", scene);
    harness.key(ui::Key::Tab, ui::Mods::Shift, scene);
    harness.type("s", scene);
    EXPECT_EQ(text_of(paged.editor, Body{0}), "a\twords\nitem");
    EXPECT_FALSE(ImGui::IsAnyItemActive());
    EXPECT_FALSE(ImGui::IsAnyItemFocused());
    EXPECT_EQ(paged.zoom, 1.0f);
    EXPECT_EQ(paged.editor.document().blocks.size(), 2u);
    // In a list item Tab still takes the item a level in.
    harness.click_at(paged.line_at([](const typeset::Source& s) { return s.block == 1; }, 1.0f), scene);
    past_double_click(harness, scene);
    harness.key(ui::Key::Tab, ui::Mods::None, scene);
    const auto& list_item = std::get<doc::Paragraph>(paged.editor.document().blocks[1]);
    ASSERT_TRUE(list_item.format.list);
    EXPECT_EQ(list_item.format.list->level, 1);
    EXPECT_EQ(list_item.text(), "item");
    // The saved file holds the tab where it was typed.
    auto saved = doc::docx::read(doc::docx::write(paged.editor.document()).value());
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(std::get<doc::Paragraph>(saved->blocks[0]).text(), "a\twords");
}

TEST(BodyView, ADocumentThatBeginsWithATableOpensInItsFirstCell) {
    doc::Document document = tables();
    document.blocks.erase(document.blocks.begin());
    Paged paged(std::move(document));
    paged.editor.focus_start();
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    EXPECT_EQ(paged.editor.caret_story(), StoryId(Cell{0, 0, 0}));
    harness.type("Z", scene);
    EXPECT_EQ(text_of(paged.editor, Cell{0, 0, 0}), "Za1");
    EXPECT_EQ(paged.editor.caret().page, 1u);
}

TEST(BodyView, TheCaretStandsOnTheClickedLineOfABlockAndCtrlClickFollowsItsLink) {
    doc::Document document;
    document.blocks.push_back(doc::Paragraph::plain("Title"));
    doc::Native contents{"<w:sdt/>", "Contents\nHeading\t1", doc::DocFormat::Docx};
    contents.names = doc::NativeNames{{}, {"", "#_Toc1"}};
    document.blocks.push_back(std::move(contents));
    document.blocks.push_back(doc::Paragraph::plain("Intro"));
    doc::Paragraph heading = doc::Paragraph::plain("Heading");
    heading.native = doc::Native{"<w:p/>", "", doc::DocFormat::Docx};
    heading.native->names = doc::NativeNames{{"_Toc1"}, {}};
    document.blocks.push_back(std::move(heading));
    Paged paged(std::move(document));
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    const auto contents_line = [&](std::size_t begin) {
        return paged.line_at([begin](const typeset::Source& s) { return s.block == 1 && s.begin >= begin; }, 0.5f);
    };
    // Either line: the caret on it, in no story, where typing changes nothing.
    for (std::size_t begin : {0u, 9u}) {
        harness.click_at(contents_line(begin), scene);
        past_double_click(harness, scene);
        ASSERT_TRUE(paged.view.block_caret());
        EXPECT_EQ(paged.view.block_caret()->block, 1u);
        EXPECT_NEAR(paged.view.caret_place(paged.editor, paged.layout)->top + 20, contents_line(begin).y, 12);
        EXPECT_FALSE(paged.editor.caret_story());
    }
    harness.type("x", scene);
    EXPECT_EQ(paged.editor.edit_count(), 0u);
    // Up leaves the block for the end of the flow before it.
    harness.key(ui::Key::Up, ui::Mods::None, scene);
    harness.type("y", scene);
    EXPECT_EQ(text_of(paged.editor, Body{0}), "Titley");
    EXPECT_FALSE(paged.view.block_caret());
    // Ctrl+click on the entry: the caret where its bookmark starts.
    ImGui::GetIO().KeyCtrl = true;
    harness.click_at(contents_line(9), scene);
    ImGui::GetIO().KeyCtrl = false;
    harness.type("z", scene);
    EXPECT_EQ(text_of(paged.editor, Body{2}), "Intro\nzHeading");
    EXPECT_FALSE(paged.view.block_caret());
}

TEST(BodyView, ADoubleClickOnABandOfAReadOnlyDocumentDoesNothing) {
    Paged paged(sample());
    paged.editor.set_editable(false);
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    const ImVec2 head = paged.end_of(typeset::Source::Story::Header);
    harness.click_at(head, scene);
    harness.click_at(head, scene);
    EXPECT_FALSE(paged.editor.bands_page());
    EXPECT_NE(paged.editor.caret_story(), StoryId(Header{false}));
    EXPECT_EQ(paged.editor.edit_count(), 0u);
}

TEST(BodyView, ABandIsEditedAfterADoubleClickUntilEscape) {
    Paged paged(sample());
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    const ImVec2 head = paged.end_of(typeset::Source::Story::Header);
    // One click near the band puts the caret in the body, never in the band.
    harness.click_at(head, scene);
    EXPECT_FALSE(paged.editor.bands_page());
    EXPECT_NE(paged.editor.caret_story(), StoryId(Header{false}));
    harness.click_at(head, scene);
    ASSERT_EQ(paged.editor.bands_page(), std::optional<std::size_t>(0));
    EXPECT_EQ(paged.editor.caret_story(), StoryId(Header{false}));
    past_double_click(harness, scene);
    harness.click_at(head, scene);
    harness.type("s", scene);
    EXPECT_EQ(text_of(paged.editor, Header{false}), "Head lines");
    // While the band is edited the body text under the veil takes no click.
    harness.click_at(paged.line_at([](const typeset::Source& s) { return cell(s, 0, 0); }), scene);
    EXPECT_EQ(paged.editor.caret_story(), StoryId(Header{false}));
    EXPECT_EQ(text_of(paged.editor, Body{0}), "Before the table");
    // Escape leaves the band; the body takes clicks again.
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    EXPECT_FALSE(paged.editor.bands_page());
    harness.click_at(paged.line_at([](const typeset::Source& s) { return cell(s, 0, 0); }), scene);
    EXPECT_EQ(paged.editor.caret_story(), StoryId(Cell{1, 0, 0}));
}

TEST(BodyView, AnEmptyBandIsEditedFromItsMarginAndEscapeGoesBackToTheBody) {
    Paged paged(doc::Document::from_paragraphs({doc::Paragraph::plain("Body words here")}));
    testing::UiHarness harness(ImVec2(1240, 1000));
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    const typeset::Page& page = paged.layout[0];
    const ImVec2 top(20 + page.width / 2, 20 + page.content_top / 2);
    const ImVec2 bottom(20 + page.width / 2, 20 + (page.content_bottom + page.height) / 2);
    // The caret after "Body".
    harness.click_at(paged.line_at([](const typeset::Source& s) { return s.story == typeset::Source::Story::Body; },
                                   0.2f),
                     scene);
    const auto body_caret = paged.view.state().caret;
    // One click in the empty top margin leaves the caret; a double click edits the header.
    past_double_click(harness, scene);
    harness.click_at(top, scene);
    EXPECT_FALSE(paged.editor.bands_page());
    EXPECT_EQ(paged.view.state().caret, body_caret);
    harness.click_at(top, scene);
    ASSERT_EQ(paged.editor.bands_page(), std::optional<std::size_t>(0));
    harness.type("Head", scene);
    EXPECT_EQ(text_of(paged.editor, Header{false}), "Head");
    EXPECT_EQ(text_of(paged.editor, Body{0}), "Body words here");
    // A click in the empty footer's margin takes the caret there.
    harness.click_at(bottom, scene);
    harness.type("Foot", scene);
    EXPECT_EQ(text_of(paged.editor, Footer{false}), "Foot");
    // Escape: the next characters go where the caret stood in the body.
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    EXPECT_FALSE(paged.editor.bands_page());
    harness.type("X", scene);
    EXPECT_EQ(text_of(paged.editor, Body{0}), std::string("Body words here").insert(body_caret, "X"));
    EXPECT_EQ(text_of(paged.editor, Header{false}), "Head");
}

TEST(BodyView, TheFormatPainterGoesOntoWhatTheDragSelectedWhenThePointerLetsGo) {
    doc::RunStyle bold;
    bold.bold = true;
    doc::Document document;
    doc::Paragraph paragraph;
    paragraph.push_text("Qalin ", bold);
    paragraph.push_text("oddiy matn", {});
    document.blocks.push_back(std::move(paragraph));
    Paged paged(std::move(document));
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { paged.frame(ui); };
    harness.settle(scene);
    auto along = [&](float at) {
        return paged.line_at([](const typeset::Source& s) { return s.story == typeset::Source::Story::Body; }, at);
    };
    auto bold_at = [&](std::size_t position) {
        return doc::edit::style_at(*paged.editor.story_paragraphs(Body{0}), position).bold;
    };
    // A frame each for the press, the move and the release; `held` runs before the release.
    auto drag = [&](ImVec2 from, ImVec2 to, const std::function<void()>& held) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = from;
        harness.frame(scene);
        io.MouseDown[0] = true;
        harness.frame(scene);
        io.MousePos = to;
        harness.frame(scene);
        held();
        io.MouseDown[0] = false;
        harness.frame(scene);
    };
    // The caret in the bold word fills the painter; a plain click keeps it.
    harness.click_at(along(0.1f), scene);
    paged.editor.apply(rich::command::FormatPainter{});
    ASSERT_TRUE(paged.editor.painter());
    harness.click_at(along(0.9f), scene);
    ASSERT_TRUE(paged.editor.painter());
    EXPECT_FALSE(bold_at(10));
    // Press, drag to the line's end, and nothing changes before the release.
    drag(along(0.7f), along(1.0f), [&] { EXPECT_FALSE(bold_at(14)); });
    EXPECT_TRUE(bold_at(14));
    EXPECT_FALSE(bold_at(7));
    EXPECT_FALSE(paged.editor.painter());
    // Once: the next drag paints nothing, and one undo takes the painting back.
    const std::uint64_t edits = paged.editor.edit_count();
    drag(along(0.6f), along(0.8f), [] {});
    EXPECT_EQ(paged.editor.edit_count(), edits);
    paged.editor.undo();
    EXPECT_FALSE(bold_at(14));
    EXPECT_TRUE(bold_at(2));
}

// Pages alike in where they start and what lines they hold.
void expect_same_pages(const layout::DocumentLayout& got, const layout::DocumentLayout& want, const char* after) {
    ASSERT_EQ(got.count(), want.count()) << after;
    for (std::size_t p = 0; p < got.count(); ++p) {
        EXPECT_EQ(got[p].start, want[p].start) << after << ", page " << p;
        ASSERT_EQ(got[p].lines.size(), want[p].lines.size()) << after << ", page " << p;
        for (std::size_t l = 0; l < got[p].lines.size(); ++l)
            EXPECT_EQ(got[p].lines[l].source, want[p].lines[l].source) << after << ", page " << p << " line " << l;
    }
}

TEST(BodyView, TheBlocksItReportsLayTheEditOutAsAWholeLayoutDoes) {
    std::vector<doc::Paragraph> paragraphs;
    for (int i = 0; i < 160; ++i)
        paragraphs.push_back(doc::Paragraph::plain("Paragraph " + std::to_string(i) + " of a longer text that fills pages"));
    doc::Document document = doc::Document::from_paragraphs(std::move(paragraphs));
    document.blocks.insert(document.blocks.begin() + 100, doc::Table::grid(1, 2));
    Paged paged(std::move(document));
    layout::Paginator paginator(catalog());
    ASSERT_TRUE(paginator.lay_out(std::make_shared<const doc::Document>(paged.editor.document())));
    testing::UiHarness harness(ImVec2(1240, 4000));
    std::vector<BodyView::BlockEdit> reported;
    auto scene = [&](ui::Ui& ui) {
        const auto edits = paged.editor.edit_count();
        paged.frame(ui);
        if (paged.editor.edit_count() == edits)
            return;
        ASSERT_TRUE(paged.view.block_edit());
        const auto edit = *paged.view.block_edit();
        reported.push_back(edit);
        auto shared = std::make_shared<const doc::Document>(paged.editor.document());
        ASSERT_FALSE(edit.whole);
        ASSERT_TRUE(paginator.relayout(shared, edit.block, edit.delta));
    };
    harness.settle(scene);
    // A paragraph on the third page, then the cells of the table.
    const auto& third = paged.layout[2].lines.at(3);
    const ImVec2 at(20 + third.right - 1, 20 + 2 * (paged.layout[0].height + 24) + (third.top + third.bottom) / 2);
    harness.click_at(at, scene);
    const std::size_t block = third.source.block;
    struct Step {
        ui::Key key;
        const char* label;
        std::size_t block;
        std::ptrdiff_t delta;
    };
    const Step steps[] = {
        {ui::Key::Enter, "enter", block, 1},
        {ui::Key::Backspace, "backspace joining", block, -1},
        {ui::Key::Delete, "delete joining the next", block, -1},
        {ui::Key::Enter, "enter again", block, 1},
    };
    for (const auto& step : steps) {
        reported.clear();
        harness.key(step.key, ui::Mods::None, scene);
        ASSERT_EQ(reported.size(), 1u) << step.label;
        EXPECT_EQ(reported[0].block, step.block) << step.label;
        EXPECT_EQ(reported[0].delta, step.delta) << step.label;
        expect_same_pages(paginator.layout(), paged.layout, step.label);
    }
    reported.clear();
    harness.type("more words", scene);
    EXPECT_FALSE(reported.empty());
    expect_same_pages(paginator.layout(), paged.layout, "typing");
}

} // namespace
} // namespace app::editor::story
