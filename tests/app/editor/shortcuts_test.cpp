/*
 * Checks the path from key presses to editor changes. The first tests turn one frame of presses
 * into commands or screen actions and look at which presses are consumed; the later ones hand such
 * frames to a RichEditor, which also weighs focus, lists and table cells. A consumed press is not
 * used again, and one left unconsumed stays available to the text widget. The clipboard tests at
 * the end check when the editor pastes its own styled copy and when it declines.
 */
#include "app/editor/shortcuts/shortcuts.hpp"

#include <gtest/gtest.h>

#include "app/editor/rich/rich_editor.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::editor::shortcuts {
namespace {

using ui::Key;
using ui::Mods;
namespace c = rich::command;
namespace doc = core::document;

constexpr Mods ctrl = Mods::Ctrl;
constexpr Mods ctrl_shift = Mods::Ctrl | Mods::Shift;

// Builds the input of a single frame. Tests that press keys one after another call it again for
// each press, so no consumed mark carries over.
ui::KeyEvents frame(std::vector<ui::KeyPress> presses, bool text_field = false) {
    ui::KeyEvents keys;
    keys.begin_frame(std::move(presses), text_field);
    return keys;
}

// The expected commands are compared as a whole list, so their order and number matter as well as
// their values.
struct KeyCase {
    const char* label;
    std::vector<ui::KeyPress> presses;
    bool in_list;
    std::vector<rich::Command> expected;
};

// A binding fires at most once in a frame, so two Ctrl+Z presses give one Undo. The result follows
// the order of the binding table and not of the presses: E then B gives bold before centring.
// Extra Alt is ignored where a binding does not name it, but extra Shift is not, which keeps
// Ctrl+Shift+L from aligning left.
const KeyCase key_cases[] = {
    {"ctrl_shift_l_bullets_without_aligning", {{Key::L, ctrl_shift}}, false, {c::SetList{doc::ListKind::Bullet}}},
    {"ctrl_l_aligns_left", {{Key::L, ctrl}}, false, {c::Align{doc::Align::Left}}},
    {"ctrl_z_twice_undoes_once", {{Key::Z, ctrl}, {Key::Z, ctrl}}, false, {c::Undo{}}},
    // A held key's repeat, in a frame after the press: no second command.
    {"ctrl_b_repeat_does_nothing", {{Key::B, ctrl, false, true}}, false, {}},
    {"ctrl_shift_z_redoes", {{Key::Z, ctrl_shift}}, false, {c::Redo{}}},
    {"ctrl_y_redoes", {{Key::Y, ctrl}}, false, {c::Redo{}}},
    {"rows_in_table_order", {{Key::E, ctrl}, {Key::B, ctrl}}, false, {c::ToggleBold{}, c::Align{doc::Align::Center}}},
    {"shift_period_grows", {{Key::Period, ctrl_shift}}, false, {c::FontStep{true}}},
    {"bracket_shrinks", {{Key::LeftBracket, ctrl}}, false, {c::FontStep{false}}},
    {"ctrl_space_clears", {{Key::Space, ctrl}}, false, {c::Style{doc::edit::change::Clear{}}}},
    {"ctrl_shift_c_is_the_painter", {{Key::C, ctrl_shift}}, false, {c::FormatPainter{}}},
    {"alt_is_ignored_where_not_named", {{Key::B, ctrl | Mods::Alt}}, false, {c::ToggleBold{}}},
    {"without_ctrl_nothing", {{Key::B, Mods::None}, {Key::Z, Mods::Shift}}, false, {}},
    {"tab_in_a_list", {{Key::Tab, Mods::None}}, true, {c::ShiftLevel{1}}},
    {"shift_tab_in_a_list", {{Key::Tab, Mods::Shift}}, true, {c::ShiftLevel{-1}}},
    {"tab_outside_lists", {{Key::Tab, Mods::None}}, false, {}},
};

class Bindings : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Bindings, GiveTheirCommands) {
    auto keys = frame(GetParam().presses);
    EXPECT_EQ(commands(keys, GetParam().in_list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, Bindings, ::testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The same KeyEvents object is asked twice. The first call marks the press as consumed, so the
// second finds nothing; otherwise one press could act in two places.
TEST(Shortcuts, MatchedPressesAreConsumed) {
    auto keys = frame({{Key::Z, ctrl_shift}});
    EXPECT_EQ(commands(keys, false).size(), 1u);
    EXPECT_TRUE(keys.presses()[0].consumed);
    EXPECT_TRUE(commands(keys, false).empty());
}

// Because Alt is ignored where it is not named, Ctrl+F would also match Ctrl+Alt+F. The more
// specific row must come first and consume the press. The second half shows the table order again:
// F, K, P gives Link, Print, Find.
TEST(Shortcuts, ScreenActionsTakeAltCtrlFBeforeCtrlF) {
    auto keys = frame({{Key::F, ctrl | Mods::Alt}});
    EXPECT_EQ(screen_actions(keys), std::vector<ScreenAction>{ScreenAction::Replace});
    keys = frame({{Key::F, ctrl}, {Key::K, ctrl}, {Key::P, ctrl}});
    EXPECT_EQ(screen_actions(keys), (std::vector<ScreenAction>{ScreenAction::Link, ScreenAction::Print, ScreenAction::Find}));
}

// Where several keys give one command the first row supplies the text, so Redo shows Ctrl+Shift+Z
// although Ctrl+Y works too. Commands are matched by value: Style with Clear has a key, while
// Style with Bold has none, since Ctrl+B is bound to ToggleBold.
TEST(Shortcuts, TooltipTextsNameTheFirstRow) {
    EXPECT_EQ(text(*shortcut_for(c::Redo{})), "Ctrl+Shift+Z");
    EXPECT_EQ(text(*shortcut_for(c::FontStep{true})), "Ctrl+Shift+Period");
    EXPECT_EQ(text(*shortcut_for(c::PageBreak{})), "Ctrl+Enter");
    EXPECT_EQ(text(*shortcut_for(c::Style{doc::edit::change::Clear{}})), "Ctrl+Space");
    EXPECT_FALSE(shortcut_for(c::Style{doc::edit::change::Bold{true}}));
    EXPECT_FALSE(shortcut_for(c::Align{doc::Align::Left}) == std::nullopt);
    EXPECT_EQ(text(*screen_shortcut(ScreenAction::Replace)), "Ctrl+H");
    EXPECT_EQ(text(*screen_shortcut(ScreenAction::Find)), "Ctrl+F");
    EXPECT_EQ(text({ctrl | Mods::Alt, Key::F}), "Ctrl+Alt+F");
    // The text uses its own name for the key, which differs from the enumerator.
    EXPECT_EQ(text({ctrl, Key::LeftBracket}), "Ctrl+OpenBracket");
}

rich::RichEditor editor_of(std::vector<doc::Paragraph> paragraphs) {
    return rich::RichEditor(doc::Document::from_paragraphs(std::move(paragraphs)), 1);
}

const doc::Paragraph& body(const rich::RichEditor& editor, std::size_t block) {
    return std::get<doc::Paragraph>(editor.document().blocks.at(block));
}

// With the focus elsewhere the press is neither acted on nor consumed. That is why the same frame
// can be passed again with the caret story focused and then make the text bold.
TEST(RichEditorKeys, AnotherFocusedFieldKeepsTheBindingsOff) {
    auto editor = editor_of({doc::Paragraph::plain("text")});
    editor.set_caret(story::Body{0}, {0, 4});
    auto keys = frame({{Key::B, ctrl}}, true);
    editor.shortcuts(keys, rich::Focus::Other);
    EXPECT_FALSE(body(editor, 0).runs[0].style.bold);
    EXPECT_FALSE(keys.presses()[0].consumed);
    editor.shortcuts(keys, rich::Focus::CaretStory);
    EXPECT_TRUE(body(editor, 0).runs[0].style.bold);
}

TEST(RichEditorKeys, BulletsThenUndoRedoInOneKeyScript) {
    auto editor = editor_of({doc::Paragraph::plain("first"), doc::Paragraph::plain("second")});
    editor.focus_start();
    auto keys = frame({{Key::L, ctrl_shift}});
    editor.shortcuts(keys, rich::Focus::CaretStory);
    keys = frame({{Key::E, ctrl}});
    editor.shortcuts(keys, rich::Focus::CaretStory);
    EXPECT_TRUE(body(editor, 0).format.list);
    EXPECT_EQ(body(editor, 0).format.align, doc::Align::Center);
    // There are two steps to undo, so the third Ctrl+Z finds an empty history and does nothing.
    // The redo then brings back the older step, the bullets, and leaves the centring undone. The
    // presses need separate frames because one frame would give a single Undo.
    for (auto presses : {std::vector<ui::KeyPress>{{Key::Z, ctrl}}, {{Key::Z, ctrl}}, {{Key::Z, ctrl}},
                         {{Key::Z, ctrl_shift}}}) {
        keys = frame(presses);
        editor.shortcuts(keys, rich::Focus::CaretStory);
    }
    EXPECT_TRUE(body(editor, 0).format.list);
    EXPECT_EQ(body(editor, 0).format.align, doc::Align::Left);
    EXPECT_FALSE(body(editor, 1).format.list);
}

TEST(RichEditorKeys, EnterOnAnEmptyItemEndsTheList) {
    doc::Paragraph item = doc::Paragraph::plain("");
    item.format.list = doc::ListItem{};
    doc::Paragraph full = doc::Paragraph::plain("full");
    full.format.list = doc::ListItem{};
    auto editor = editor_of({full, item});
    // Position 0 is in the item with text, where Enter is left alone. The empty item starts at 5,
    // after "full" and the break.
    editor.set_caret(story::Body{0}, {0, 0});
    auto keys = frame({{Key::Enter, Mods::None}});
    editor.shortcuts(keys, rich::Focus::CaretStory);
    EXPECT_FALSE(keys.presses()[0].consumed);  // a new item is the text widget's
    editor.set_caret(story::Body{0}, {5, 5});
    // Shift makes no difference here: on an empty item the press is consumed and that item leaves
    // the list, while the item above stays in it.
    keys = frame({{Key::Enter, Mods::Shift}});
    editor.shortcuts(keys, rich::Focus::CaretStory);
    EXPECT_TRUE(keys.presses()[0].consumed);
    EXPECT_FALSE(body(editor, 1).format.list);
    EXPECT_TRUE(body(editor, 0).format.list);
}

// Cell takes block, row and column. The walk starts in the second cell of a one-row table, goes
// back to the first and then forward past the end.
TEST(RichEditorKeys, TabWalksTableCellsAndAddsARowAtTheEnd) {
    doc::Document document;
    document.blocks.push_back(doc::Table::grid(1, 2));
    auto& table = std::get<doc::Table>(document.blocks[0]);
    table.rows[0].cells[0].paragraphs = {doc::Paragraph::plain("a1")};
    rich::RichEditor editor(std::move(document), 1);
    editor.set_caret(story::Cell{0, 0, 1}, {0, 0});
    auto keys = frame({{Key::Tab, Mods::Shift}});
    editor.shortcuts(keys, rich::Focus::CaretStory);
    EXPECT_EQ(editor.caret_story(), rich::StoryId(story::Cell{0, 0, 0}));
    // Arriving in a cell selects its whole text, which is "a1" from 0 to 2.
    EXPECT_EQ(editor.select_request()->range, (doc::edit::Range{0, 2}));
    // There is no cell before the first, so the caret stays where it is.
    keys = frame({{Key::Tab, Mods::Shift}});
    editor.shortcuts(keys, rich::Focus::CaretStory);
    EXPECT_EQ(editor.caret_story(), rich::StoryId(story::Cell{0, 0, 0}));
    // The first Tab goes to the last cell; the second has no next cell, so it adds a row and
    // enters its first cell.
    for (int i = 0; i < 2; ++i) {
        keys = frame({{Key::Tab, Mods::None}});
        editor.shortcuts(keys, rich::Focus::CaretStory);
    }
    EXPECT_EQ(editor.caret_story(), rich::StoryId(story::Cell{0, 1, 0}));
    EXPECT_EQ(std::get<doc::Table>(editor.document().blocks[0]).rows.size(), 2u);
}

// Tab has two meanings inside a cell. For a list item the level wins, so the caret must stay in
// the cell while the level goes from 0 to 1, even though a next cell exists.
TEST(RichEditorKeys, TabInAListInsideACellStepsTheLevel) {
    doc::Document document;
    document.blocks.push_back(doc::Table::grid(1, 2));
    doc::Paragraph item = doc::Paragraph::plain("item");
    item.format.list = doc::ListItem{};
    std::get<doc::Table>(document.blocks[0]).rows[0].cells[0].paragraphs = {item};
    rich::RichEditor editor(std::move(document), 1);
    editor.set_caret(story::Cell{0, 0, 0}, {1, 1});
    auto keys = frame({{Key::Tab, Mods::None}});
    editor.shortcuts(keys, rich::Focus::CaretStory);
    EXPECT_EQ(editor.caret_story(), rich::StoryId(story::Cell{0, 0, 0}));
    const auto& cell = std::get<doc::Table>(editor.document().blocks[0]).rows[0].cells[0];
    EXPECT_EQ(cell.paragraphs[0].format.list->level, 1);
}

// Copying puts plain text on the system clipboard and keeps a styled clip in the editor. Pasting
// uses the clip when the clipboard text still matches it, which is how the bold survives a plain
// text clipboard.
TEST(RichEditorClipboard, PasteOfTheEditorsOwnCopyKeepsStyles) {
    app::testing::FakePlatform platform;
    doc::RunStyle bold;
    bold.bold = true;
    doc::Paragraph p;
    p.push_text("bold", bold);
    p.push_text(" plain", {});
    p.format.align = doc::Align::Right;
    auto editor = editor_of({p, doc::Paragraph::plain("end")});
    editor.set_caret(story::Body{0}, {0, 4});
    editor.copy(platform);
    EXPECT_EQ(platform.clipboard_text, "bold");
    ASSERT_TRUE(editor.clip());
    // "bold plain" fills 0 to 10 and the break one more place, so "end" runs from 11 to 14.
    editor.set_caret(story::Body{0}, {14, 14});  // the end of "end"
    // The system clipboard gives Windows line ends back; they read as "\n".
    ASSERT_TRUE(editor.paste(platform.clipboard(), rich::Focus::CaretStory));
    const auto& pasted = body(editor, 1);
    EXPECT_EQ(pasted.text(), "endbold");
    EXPECT_TRUE(doc::edit::style_at(std::vector<doc::Paragraph>{pasted}, 5).bold);
    // Four characters pasted at 14 leave an empty selection at 18, just after them.
    EXPECT_EQ(editor.selection(), (doc::edit::Range{18, 18}));
    EXPECT_EQ(editor.history().undo_depth(), 1u);
}

// The selection takes in the paragraph break, so the copy is "b\nc". Comparing it with "b\r\nc"
// character by character would fail; the line ends have to be made equal first.
TEST(RichEditorClipboard, TwoParagraphCopyWithCrLfStillMatches) {
    app::testing::FakePlatform platform;
    auto editor = editor_of({doc::Paragraph::plain("ab"), doc::Paragraph::plain("cd")});
    editor.set_caret(story::Body{0}, {1, 4});
    editor.copy(platform);
    EXPECT_EQ(platform.clipboard_text, "b\nc");
    EXPECT_TRUE(editor.paste("b\r\nc", rich::Focus::CaretStory));
}

// A false result means that the editor pasted nothing itself and left the document alone. Three
// causes are covered: text that differs from the clip, focus elsewhere, and a read-only editor.
TEST(RichEditorClipboard, AnotherProgramsCopyPastesPlain) {
    app::testing::FakePlatform platform;
    auto editor = editor_of({doc::Paragraph::plain("text")});
    editor.set_caret(story::Body{0}, {0, 4});
    editor.copy(platform);
    platform.set_clipboard("from elsewhere");
    const doc::Document before = editor.document();
    EXPECT_FALSE(editor.paste(platform.clipboard(), rich::Focus::CaretStory));
    EXPECT_EQ(editor.document(), before);
    // The same text, but the find bar's field has the keyboard.
    EXPECT_FALSE(editor.paste("text", rich::Focus::Other));
    editor.set_editable(false);
    // The text and the focus both fit here, so the refusal comes from the read-only state alone.
    EXPECT_FALSE(editor.paste("text", rich::Focus::CaretStory));
}

} // namespace
} // namespace app::editor::shortcuts
