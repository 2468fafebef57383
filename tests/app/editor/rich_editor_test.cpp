/*
 * Drives a RichEditor through commands and direct calls, then checks the document together with
 * the undo depth, edit count and dirty flag, so that a pending style can be told from a real
 * change. A typical test builds paragraphs with the helpers, sets a caret or selection in a story,
 * applies commands and reads the result through body or style_at. Positions run through a whole
 * story, with one place for the break between paragraphs, so the numbers in set_caret depend on
 * the text built just before. Case tables let one test body serve many commands.
 */
#include "app/editor/rich/rich_editor.hpp"

#include <gtest/gtest.h>

namespace app::editor::rich {
namespace {

namespace change = doc::edit::change;

// The given format replaces the paragraph's format as a whole, so without the second argument the
// paragraph has a default ParagraphFormat.
doc::Paragraph para(std::string_view text, doc::ParagraphFormat format = {}) {
    doc::Paragraph p = doc::Paragraph::plain(text);
    p.format = format;
    return p;
}

// Pushes the runs in order, so positions follow the joined text: {"abc", italic} and {"def", {}}
// give "abcdef" with the style change at 3.
doc::Paragraph styled(std::initializer_list<std::pair<std::string_view, doc::RunStyle>> runs) {
    doc::Paragraph p;
    for (const auto& [text, style] : runs)
        p.push_text(text, style);
    return p;
}

doc::RunStyle italic() {
    doc::RunStyle s;
    s.italic = true;
    return s;
}

RichEditor editor_of(std::vector<doc::Paragraph> paragraphs) {
    return RichEditor(doc::Document::from_paragraphs(std::move(paragraphs)), 1);
}

// Throws when the block index is out of range or the block is a table. The reference points into
// the editor's own document, so fetch it again after a command instead of holding on to it.
const doc::Paragraph& body(const RichEditor& editor, std::size_t block) {
    return std::get<doc::Paragraph>(editor.document().blocks.at(block));
}

// A position takes the style of the character before it: after "X" is typed at 5 it fills 5 to 6,
// and the tests ask for its style at 6. The body story at block 0 has to exist, since the result
// is dereferenced unchecked.
doc::RunStyle style_at(const RichEditor& editor, std::size_t position) {
    return doc::edit::style_at(*editor.story_paragraphs(story::Body{0}), position);
}

// A table as the last block would leave no text after it, so the constructor appends a text
// paragraph. That repair must not count as an edit, or a document just opened would already be
// dirty.
TEST(RichEditor, NewEditorEndsItsBodyWithATextParagraph) {
    doc::Document document;
    document.blocks.emplace_back(doc::Table::grid(1, 1));
    RichEditor editor(std::move(document), 1);
    // Has to be an ASSERT, because the next line indexes block 1.
    ASSERT_EQ(editor.document().blocks.size(), 2u);
    EXPECT_TRUE(doc::edit::is_text_paragraph(editor.document().blocks[1]));
    EXPECT_FALSE(editor.is_dirty());
}

// With an empty selection the toggle sets a pending typing style that lives outside the document.
// Hence no step and no dirty flag until text is typed, and the typed text then carries the style.
TEST(RichEditor, BoldOnACaretChangesOnlyWhatIsTypedThere) {
    auto editor = editor_of({para("Hello world")});
    editor.set_caret(story::Body{0}, {5, 5});
    const doc::Document before = editor.document();
    editor.apply(command::ToggleBold{});
    EXPECT_EQ(editor.document(), before);
    EXPECT_FALSE(editor.is_dirty());
    EXPECT_EQ(editor.history().undo_depth(), 0u);
    EXPECT_TRUE(editor.selection_style().bold);
    editor.apply(command::InsertText{"X"});
    EXPECT_EQ(doc::edit::flow_text(*editor.story_paragraphs(story::Body{0})), "HelloX world");
    // The typed "X" lies between 5 and 6, so position 6 reads its style.
    EXPECT_TRUE(style_at(editor, 6).bold);
    EXPECT_TRUE(editor.is_dirty());
}

// The pending style belongs to the position where it was set. It is hidden at 6, shows again on
// the return to 5, and does not follow the caret to 3, where "Y" is typed plain.
TEST(RichEditor, MovingTheCaretLeavesThePendingStyleBehind) {
    auto editor = editor_of({para("Hello world")});
    editor.set_caret(story::Body{0}, {5, 5});
    editor.apply(command::ToggleBold{});
    editor.set_caret(story::Body{0}, {6, 6});
    EXPECT_FALSE(editor.selection_style().bold);
    editor.set_caret(story::Body{0}, {5, 5});
    EXPECT_TRUE(editor.selection_style().bold);
    editor.set_caret(story::Body{0}, {3, 3});
    editor.apply(command::InsertText{"Y"});
    EXPECT_FALSE(style_at(editor, 4).bold);
}

// The second toggle has to look at the pending flag and not at the text, which is not bold on
// either call; reading the text would turn bold on twice.
TEST(RichEditor, BoldTwiceOnACaretTurnsThePendingFlagOffAgain) {
    auto editor = editor_of({para("Hello")});
    editor.set_caret(story::Body{0}, {2, 2});
    editor.apply(command::ToggleBold{});
    editor.apply(command::ToggleBold{});
    EXPECT_FALSE(editor.selection_style().bold);
    EXPECT_FALSE(editor.is_dirty());
}

// A mixed selection counts as not italic, so the first toggle sets the flag on the whole of
// "abcdef" and the second clears it. Both change the document, which makes two undo steps.
TEST(RichEditor, ItalicOnAHalfItalicSelectionGivesAllThenNone) {
    auto editor = editor_of({styled({{"abc", italic()}, {"def", {}}})});
    editor.set_caret(story::Body{0}, {0, 6});
    editor.apply(command::ToggleItalic{});
    // Looping over the runs keeps the check independent of whether neighbouring runs with equal
    // styles are merged.
    for (const auto& run : body(editor, 0).runs)
        EXPECT_TRUE(run.style.italic) << run.text;
    editor.apply(command::ToggleItalic{});
    for (const auto& run : body(editor, 0).runs)
        EXPECT_FALSE(run.style.italic) << run.text;
    EXPECT_EQ(editor.history().undo_depth(), 2u);
}

// One row for the ParagraphCommands suite: the format the first paragraph starts with, the
// command, and a predicate on the format it ends with. The label becomes part of the test name, so
// it must be unique and hold just letters, digits and underscores.
struct ParagraphCase {
    const char* label;
    doc::ParagraphFormat format;
    Command command;
    std::function<bool(const doc::ParagraphFormat&)> expected;
};

doc::ParagraphFormat indented(float left) {
    doc::ParagraphFormat f;
    f.indent_left = left;
    return f;
}
// Sets kind and level alone; the other ListItem members keep their defaults.
doc::ParagraphFormat listed(doc::ListKind kind, std::uint8_t level) {
    doc::ParagraphFormat f;
    f.list = doc::ListItem{.kind = kind, .level = level};
    return f;
}

// An indent step is 36: forward from 20 gives 56, and back from 20 would give -16 but stops at 0.
// Setting a bullet list on an item that is already a bullet at level 3 still counts as a change,
// because the level goes back to 0.
const ParagraphCase paragraph_cases[] = {
    {"indent_back_stops_at_zero", indented(20), command::IndentStep{-1},
     [](const auto& f) { return f.indent_left == 0; }},
    {"indent_forward_by_36", indented(20), command::IndentStep{1}, [](const auto& f) { return f.indent_left == 56; }},
    {"bullet_resets_level", listed(doc::ListKind::Bullet, 3), command::SetList{doc::ListKind::Bullet},
     [](const auto& f) { return f.list && f.list->level == 0 && f.list->kind == doc::ListKind::Bullet; }},
    {"no_list_removes_numbering", listed(doc::ListKind::Numbered, 1), command::SetList{std::nullopt},
     [](const auto& f) { return !f.list; }},
    {"centre", {}, command::Align{doc::Align::Center}, [](const auto& f) { return f.align == doc::Align::Center; }},
    {"hanging_indent", {}, command::Indents{10, 5, -20},
     [](const auto& f) { return f.indent_left == 10 && f.indent_right == 5 && f.first_line_indent == -20; }},
    {"spacing", {}, command::LineSpacing{1.5f}, [](const auto& f) { return f.line_spacing == 1.5f; }},
};

class ParagraphCommands : public ::testing::TestWithParam<ParagraphCase> {};

// The second paragraph is there to catch a command that reaches past the caret's paragraph; it
// must keep the default format. The caret is an empty selection inside "one", which is enough for
// a paragraph command to act on the whole paragraph.
TEST_P(ParagraphCommands, ChangeTheCaretParagraphAsOneStep) {
    auto editor = editor_of({para("one", GetParam().format), para("two")});
    editor.set_caret(story::Body{0}, {1, 1});
    editor.apply(GetParam().command);
    EXPECT_TRUE(GetParam().expected(body(editor, 0).format));
    EXPECT_EQ(body(editor, 1).format, doc::ParagraphFormat{});
    // The undo depth must be exactly 1 even where a command sets several fields, as Indents does
    // with left, right and first line.
    EXPECT_EQ(editor.history().undo_depth(), 1u);
    EXPECT_TRUE(editor.is_dirty());
}

INSTANTIATE_TEST_SUITE_P(RichEditor, ParagraphCommands, ::testing::ValuesIn(paragraph_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RichEditor, SetRoleOverASelectionChangesEveryParagraphItTouches) {
    auto editor = editor_of({para("one"), para("two"), para("three"), para("four")});
    // The paragraphs start at 0, 4, 8 and 14, so the selection from 1 to 9 begins inside "one" and
    // ends one character into "three". Touching a part of a paragraph is enough to change its
    // role.
    editor.set_caret(story::Body{0}, {1, 9});  // "one\ntwo\nth"
    editor.apply(command::SetRole{doc::Role::heading(2)});
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(body(editor, i).format.role, doc::Role::heading(2)) << i;
    // "four" starts at 14, beyond the end of the selection, and keeps its role.
    EXPECT_EQ(body(editor, 3).format.role, doc::Role::normal());
}

// Changes that change nothing take no step and leave the document clean.
struct NoChangeCase {
    const char* label;
    // Handed to set_caret before the command. It may be nullopt for no caret at all, or name a
    // story the document does not have.
    std::optional<StoryId> caret;
    Command command;
};

// The rows reach "no change" by different ways: a value that is already set, a paragraph outside a
// list, a story that is not there (note 7, or the first page header while no first page bands
// exist), no caret, and an empty history. The page setup row relies on a new document having the
// default PageSetup.
const NoChangeCase no_change_cases[] = {
    {"shift_level_outside_lists", story::Body{0}, command::ShiftLevel{1}},
    {"same_alignment", story::Body{0}, command::Align{doc::Align::Left}},
    {"vanished_story", story::Note{7}, command::Align{doc::Align::Center}},
    {"missing_first_page_band", story::Header{true}, command::SetRole{doc::Role::title()}},
    {"same_page_setup", story::Body{0}, command::SectionSetup{doc::PageSetup{}}},
    {"first_page_already_same", story::Body{0}, command::DifferentFirstPage{false}},
    {"no_caret", std::nullopt, command::ToggleBold{}},
    {"undo_with_nothing_to_undo", story::Body{0}, command::Undo{}},
};

class NoChange : public ::testing::TestWithParam<NoChangeCase> {};

// Compares the whole document as well as the counters, so a command that changes something without
// recording it fails, and so does one that records a step for nothing.
TEST_P(NoChange, TakesNoStepAndStaysClean) {
    auto editor = editor_of({para("text")});
    editor.set_caret(GetParam().caret, {0, 2});
    const doc::Document before = editor.document();
    editor.apply(GetParam().command);
    EXPECT_EQ(editor.document(), before);
    EXPECT_FALSE(editor.is_dirty());
    EXPECT_EQ(editor.edit_count(), 0u);
    EXPECT_EQ(editor.history().undo_depth(), 0u);
}

INSTANTIATE_TEST_SUITE_P(RichEditor, NoChange, ::testing::ValuesIn(no_change_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The counterpart of shift_level_outside_lists above: the same command on a list item raises level
// 0 to 1 and does take a step.
TEST(RichEditor, ShiftLevelMovesListItemsAsOneStep) {
    auto editor = editor_of({para("item", listed(doc::ListKind::Bullet, 0))});
    editor.set_caret(story::Body{0}, {0, 0});
    editor.apply(command::ShiftLevel{1});
    EXPECT_EQ(body(editor, 0).format.list->level, 1);
    EXPECT_EQ(editor.history().undo_depth(), 1u);
}

// The size is the run's own; nullopt leaves the displayed size to the paragraph's role, and that
// is the size a step has to start from.
struct FontStepCase {
    const char* label;
    doc::ParagraphFormat format;
    std::optional<float> size;
    bool grow;
    float expected;
};

doc::ParagraphFormat role(doc::Role r) {
    doc::ParagraphFormat f;
    f.role = r;
    return f;
}

// A step is one point: a title without its own size shows at 26 and shrinks to 25. By the same
// step 12 and 21 mean that normal text shows at 11 and heading one at 20. The last two rows hold
// the bounds, where 1 does not shrink and 1638 does not grow.
const FontStepCase font_step_cases[] = {
    {"normal_without_size", {}, std::nullopt, true, 12},
    {"heading_one_without_size", role(doc::Role::heading(1)), std::nullopt, true, 21},
    {"title_shrinks_from_26", role(doc::Role::title()), std::nullopt, false, 25},
    {"one_point_floor", {}, 1.0f, false, 1},
    {"ceiling", {}, 1638.0f, true, 1638},
};

class FontSteps : public ::testing::TestWithParam<FontStepCase> {};

// Runs each case twice on fresh editors, first on the selected word and then on a bare caret,
// since the two paths store the new size in different places.
TEST_P(FontSteps, StepFromTheDisplayedSize) {
    const auto& c = GetParam();
    doc::RunStyle style;
    style.size = c.size;
    doc::Paragraph p = styled({{"word", style}});
    p.format = c.format;
    {
        auto editor = editor_of({p});
        editor.set_caret(story::Body{0}, {0, 4});
        editor.apply(command::FontStep{c.grow});
        // The run's size is optional, so this also fails if the step leaves it unset: stepping
        // writes an explicit size even where the role supplied the old one.
        EXPECT_EQ(body(editor, 0).runs.at(0).style.size, c.expected);
    }
    // An empty selection steps the pending typing style the same way.
    auto editor = editor_of({p});
    // Position 2 is inside "word", so the pending style starts from the size of the text around
    // the caret.
    editor.set_caret(story::Body{0}, {2, 2});
    editor.apply(command::FontStep{c.grow});
    EXPECT_EQ(editor.selection_style().size, c.expected);
    EXPECT_FALSE(editor.is_dirty());
}

INSTANTIATE_TEST_SUITE_P(RichEditor, FontSteps, ::testing::ValuesIn(font_step_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The bold is applied while the editor is still editable, so that undo has a step to take back
// later. Undo works in a read-only editor, and the painter is allowed because picking up a style
// changes no text.
TEST(RichEditor, ReadOnlyDropsEveryCommandButUndoRedoAndThePainter) {
    auto editor = editor_of({para("text")});
    editor.set_caret(story::Body{0}, {0, 4});
    editor.apply(command::ToggleBold{});
    editor.set_editable(false);
    const doc::Document before = editor.document();
    // The loop variable is a copy because the elements of an initializer list are const; the copy
    // can then be moved into apply.
    for (Command command : {Command{command::ToggleItalic{}}, Command{command::Align{doc::Align::Right}},
                            Command{command::InsertText{"x"}}, Command{command::DifferentFirstPage{true}}})
        editor.apply(std::move(command));
    EXPECT_EQ(editor.document(), before);
    editor.apply(command::FormatPainter{});
    EXPECT_TRUE(editor.painter().has_value());
    editor.apply(command::Undo{});
    EXPECT_FALSE(body(editor, 0).runs.at(0).style.bold);
}

// Stricter than read-only: with two columns Undo is refused as well. The bold from the start must
// survive the loop and go away when the same Undo is applied again after the return to one column.
TEST(RichEditor, PagesSideBySideTakeNoCommandButThePainterUntilOnePageShows) {
    auto editor = editor_of({para("text")});
    editor.set_caret(story::Body{0}, {0, 4});
    editor.apply(command::ToggleBold{});
    // A copy of the frame, so a change to it has no effect until set_frame hands it back.
    FrameInfo frame = editor.frame();
    frame.columns = 2;
    editor.set_frame(frame);
    EXPECT_FALSE(editor.takes_edits());
    const doc::Document before = editor.document();
    for (Command command : {Command{command::SetRole{doc::Role::heading(1)}}, Command{command::Align{doc::Align::Right}},
                            Command{command::SetList{doc::ListKind::Bullet}}, Command{command::PageBreak{}},
                            Command{command::Undo{}}})
        editor.apply(std::move(command));
    EXPECT_EQ(editor.document(), before);
    editor.apply(command::FormatPainter{});
    EXPECT_TRUE(editor.painter().has_value());
    frame.columns = 1;
    editor.set_frame(frame);
    editor.apply(command::Undo{});
    EXPECT_FALSE(body(editor, 0).runs.at(0).style.bold);
}

// The selection is kept, not replaced: a paragraph break and "new" go in at its end, 5. The rest
// of the old paragraph, " world", then follows the inserted text.
TEST(RichEditor, InsertBelowStartsAParagraphAfterTheSelection) {
    auto editor = editor_of({para("Hello world")});
    editor.set_caret(story::Body{0}, {0, 5});
    editor.apply(command::InsertBelow{"new"});
    EXPECT_EQ(doc::edit::flow_text(*editor.story_paragraphs(story::Body{0})), "Hello\nnew world");
}

// The command toggles: the first call enters the bands of the caret's page and the second returns
// to the body. Header{true} is the first page's own header, Header{false} the one for the other
// pages.
TEST(RichEditor, EditHeaderFooterPicksTheBandOfTheCaretPage) {
    doc::Document document = doc::Document::from_paragraphs({para("body")});
    // Creates the separate first page bands; without them there is no Header{true} story to enter.
    document.section.first.emplace();
    RichEditor editor(std::move(document), 1);
    editor.set_frame({.caret_page = 0, .view_page = 0, .page_count = 3});
    editor.apply(command::EditHeaderFooter{});
    EXPECT_EQ(editor.caret_story(), StoryId(story::Header{true}));
    EXPECT_EQ(editor.bands_page(), 0u);
    editor.apply(command::EditHeaderFooter{});
    EXPECT_FALSE(editor.bands_page());
    EXPECT_EQ(editor.caret_story(), StoryId(story::Body{0}));
    // The view stays on page 0 while the caret is on page 1, which shows that the caret's page
    // decides.
    editor.set_frame({.caret_page = 1, .view_page = 0, .page_count = 3});
    editor.apply(command::EditHeaderFooter{});
    EXPECT_EQ(editor.caret_story(), StoryId(story::Header{false}));
}

// Follows one editor through three visits to the bands: one that leaves no text, one that does,
// and one refused because the document is read-only.
TEST(RichEditor, LeavingBandsPutsTheCaretBackAndDropsAnUntouchedEmptyBand) {
    RichEditor editor = editor_of({para("first"), para("second")});
    // "second" starts at 6, so this selects "ec". A real range, not a bare caret, shows that
    // leaving restores the selection in full.
    editor.set_caret(story::Body{0}, {7, 9});
    editor.mark_saved();
    // A footer without paragraphs gets one to take the caret.
    editor.enter_bands(2, true);
    EXPECT_EQ(editor.bands_page(), 2u);
    EXPECT_EQ(editor.caret_story(), StoryId(story::Footer{false}));
    EXPECT_EQ(editor.document().section.bands.footer.size(), 1u);
    // The request is optional, so it is asserted before it is dereferenced.
    ASSERT_TRUE(editor.select_request());
    EXPECT_EQ(editor.select_request()->story, StoryId(story::Footer{false}));
    // Left untouched: the footer is empty again and the saved document is still saved.
    editor.leave_bands();
    EXPECT_FALSE(editor.bands_page());
    EXPECT_TRUE(editor.document().section.bands.footer.empty());
    EXPECT_FALSE(editor.is_dirty());
    EXPECT_EQ(editor.caret_story(), StoryId(story::Body{0}));
    // Leaving posts a new select request with the range held before the bands were entered.
    EXPECT_EQ(editor.select_request(), (SelectRequest{story::Body{0}, {7, 9}}));
    // With text typed in it the band keeps its paragraph.
    editor.enter_bands(0, false);
    // Writes the header directly and counts the edit by hand, in place of a typing command.
    editor.put_story(story::Header{false}, {para("top")});
    editor.count_edit();
    editor.leave_bands();
    EXPECT_EQ(editor.story_text(story::Header{false}), "top");
    // A read-only document stays out of band editing.
    editor.set_editable(false);
    editor.enter_bands(0, false);
    EXPECT_FALSE(editor.bands_page());
}

// The command is a toggle too: the first call picks up the bold at 1, the second drops it and the
// third picks it up again. Painting "bbb" then uses it up, so a second paint would need a new
// pick.
TEST(RichEditor, FormatPainterCopiesOneStyleOnce) {
    doc::RunStyle bold;
    bold.bold = true;
    auto editor = editor_of({styled({{"aaa", bold}, {"bbb", {}}})});
    editor.set_caret(story::Body{0}, {1, 1});
    editor.apply(command::FormatPainter{});
    editor.apply(command::FormatPainter{});
    EXPECT_FALSE(editor.painter());
    editor.apply(command::FormatPainter{});
    ASSERT_TRUE(editor.painter());
    editor.set_caret(story::Body{0}, {3, 6});
    editor.paint_format();
    EXPECT_TRUE(style_at(editor, 5).bold);
    EXPECT_FALSE(editor.painter());
}

// The first count is taken before the edit on purpose: if it were kept past the edit, the second
// call would still say 2. " more" goes in at 9, the end of "two words".
TEST(RichEditor, StatsAreCountedOncePerEdit) {
    auto editor = editor_of({para("two words")});
    EXPECT_EQ(editor.stats().words, 2u);
    editor.set_caret(story::Body{0}, {9, 9});
    editor.apply(command::InsertText{" more"});
    EXPECT_EQ(editor.stats().words, 3u);
}

// Zoom is held between 0.5 and 3, so 10 becomes 3 and 0.1 becomes 0.5. Setting a zoom by hand also
// ends the fit mode, which would otherwise compete with the chosen value.
TEST(RichEditor, ZoomIsBoundedAndStopsFitting) {
    auto editor = editor_of({para("x")});
    editor.set_zoom_fit(ZoomFit::PageWidth);
    editor.set_zoom(10);
    EXPECT_EQ(editor.zoom(), 3.0f);
    EXPECT_EQ(editor.zoom_fit(), ZoomFit::None);
    editor.set_zoom(0.1f);
    EXPECT_EQ(editor.zoom(), 0.5f);
}

// The count is taken between two edits, as when a save begins and the user goes on editing before
// it ends. Marking that older count as saved must leave the italic unsaved, while mark_saved
// covers everything up to now.
TEST(RichEditor, MarkSavedAtKeepsLaterEditsDirty) {
    auto editor = editor_of({para("text")});
    editor.set_caret(story::Body{0}, {0, 4});
    editor.apply(command::ToggleBold{});
    const auto saved = editor.edit_count();
    editor.apply(command::ToggleItalic{});
    editor.mark_saved_at(saved);
    EXPECT_TRUE(editor.is_dirty());
    editor.mark_saved();
    EXPECT_FALSE(editor.is_dirty());
}

// The range runs from inside "two" to inside "three". The window starts at the first touched
// paragraph, so its offset is 4 and not 5, and a position in the story minus that offset gives the
// place in the window.
TEST(RichEditor, StoryWindowCopiesOnlyTheTouchedParagraphs) {
    auto editor = editor_of({para("one"), para("two"), para("three"), para("four")});
    auto window = editor.story_window(story::Body{0}, {5, 10});  // "wo\nth"
    ASSERT_TRUE(window);
    EXPECT_EQ(window->offset, 4u);
    ASSERT_EQ(window->paragraphs.size(), 2u);
    EXPECT_EQ(window->paragraphs[1].text(), "three");
    // A range past the end falls back to the last paragraph instead of giving no window.
    window = editor.story_window(story::Body{0}, {99, 99});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->paragraphs.at(0).text(), "four");
    // The four paragraphs form one story named by its first block, 0, so Body{2} names none.
    EXPECT_FALSE(editor.story_window(story::Body{2}, {0, 0}));
    editor.set_caret(story::Body{0}, {5, 10});
    EXPECT_EQ(editor.caret().selected_text, "wo\nth");
}

// Positions count characters, not bytes. "мир" starts at 7, after six letters and a space, while
// in UTF-8 it starts at byte 13.
TEST(RichEditor, CaretTellsTheSelectedCharacters) {
    auto editor = editor_of({para("Привет мир")});
    editor.set_caret(story::Body{0}, {7, 10});
    EXPECT_EQ(editor.caret().selected_text, "мир");
    EXPECT_EQ(editor.caret().pages, 1u);
    // Without a caret the same query still answers, with empty text and no table.
    editor.set_caret(std::nullopt, {0, 0});
    EXPECT_EQ(editor.caret().selected_text, "");
    EXPECT_FALSE(editor.caret().in_table);
}

} // namespace
} // namespace app::editor::rich
