// The plain-text body: its line index, character offsets, search and
// replace over characters, the mends of its callers' contracts, and the
// editable view on the layout engine in headless frames.
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/editor/plain/plain_editor.hpp"
#include "app/i18n/i18n.hpp"
#include "core/text/decode.hpp"
#include "core/text/utf8.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::editor::plain {
namespace {

namespace utf8 = core::text::utf8;

// The catalog is built once, on first use, and lives until the program ends, so the address handed
// to each editor stays valid.
const core::fonts::FontCatalog& catalog() {
    static const auto c = core::fonts::FontCatalog::builtin_only();
    return c;
}

PlainEditor body(std::string text, bool read_only = false) {
    return PlainEditor(std::move(text), {}, {}, read_only, 7, &catalog(), {.gl = false});
}

// Every line of the index against a fresh index of the same text.
void expect_same_index(const TextLines& lines) {
    const TextLines fresh(lines.text());
    // This has to stop the helper on a mismatch: the loop takes its bound from the fresh index and
    // would read past the end of a shorter one.
    ASSERT_EQ(lines.line_count(), fresh.line_count()) << lines.text();
    EXPECT_EQ(lines.char_count(), fresh.char_count());
    for (std::size_t l = 0; l < fresh.line_count(); ++l) {
        EXPECT_EQ(lines.line_byte(l), fresh.line_byte(l)) << l;
        EXPECT_EQ(lines.line_char(l), fresh.line_char(l)) << l;
    }
}

TEST(PlainText, TheLineIndexHasALineAfterEveryLineFeed) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A text with n line feeds has n + 1 lines, so the empty text has one line and a final line
    // feed leaves an empty last line.
    for (const Case& c : std::vector<Case>{{"", {""}},
                                           {"a\n", {"a", ""}},
                                           {"\n\n", {"", "", ""}},
                                           {"Салом\nдунё", {"Салом", "дунё"}}}) {
        const TextLines lines(c.text);
        ASSERT_EQ(lines.line_count(), c.lines.size()) << c.text;
        for (std::size_t l = 0; l < c.lines.size(); ++l)
            EXPECT_EQ(lines.line_text(l), c.lines[l]);
    }
    // Characters and bytes part ways here: the second line starts at 3 in both, but its line feed
    // is character 5 and byte 7. Offsets past the end answer with the last line.
    const TextLines lines("ab\nЎз\n");
    EXPECT_EQ(lines.line_of_char(2), 0u);  // the LF is its line's
    EXPECT_EQ(lines.line_of_char(3), 1u);
    EXPECT_EQ(lines.line_of_char(99), 2u);
    EXPECT_EQ(lines.line_of_byte(7), 1u);
    EXPECT_EQ(lines.line_of_byte(999), 2u);
}

TEST(PlainText, EditsKeepTheIndexAsAFreshOneWouldBe) {
    struct Case {
        std::size_t start, end;
        std::string with;
    };
    // The ranges are in characters of a 15-character text. {2, 9} removes two line feeds and joins
    // lines, {5, 6} swaps one letter for text with two line feeds, and {0, 99} reaches past the
    // end and still empties the text.
    for (const Case& c : std::vector<Case>{{0, 0, "x"},
                                           {3, 3, "\n"},
                                           {2, 9, ""},
                                           {5, 6, "ў\nқ\n"},
                                           {0, 99, ""},
                                           {14, 14, "end\n"},
                                           {4, 4, "\n\n\n"}}) {
        TextLines lines("ab\nЎзбек\n\nтил\nz");
        const auto splice = lines.replace(c.start, c.end, c.with);
        expect_same_index(lines);
        // The lines the splice reports as added must lie within the new index, or a caller that
        // follows the splice would reach past the last line.
        EXPECT_LE(splice.line + splice.added, lines.line_count());
    }
}

TEST(PlainText, CharacterOffsetsBecomeBytesInOnePass) {
    // The characters take 1, 2, 1 and 3 bytes, so they start at bytes 0, 1, 3 and 4. Offset 4 is
    // the end, byte 7, and 9 clamps to it.
    const std::string text = "aЎb€";
    EXPECT_EQ(char_to_bytes(text, std::vector<std::size_t>{0, 1, 2, 3, 4, 9}),
              (std::vector<std::size_t>{0, 1, 3, 4, 7, 7}));
    EXPECT_TRUE(char_to_bytes(text, {}).empty());
}

TEST(PlainText, TypingIsOneUndoStepAndOutsideTextEmptiesTheHistory) {
    PlainText text("ab");
    // The five letters join into one undo step, while the tab and the deletion each make their
    // own, so three undos lead back to "ab".
    for (std::string_view c : {"S", "a", "l", "o", "m"})
        text.insert_text(c, text.char_count());
    text.insert_text("\t", text.char_count());
    text.delete_char_range(0, 1);
    EXPECT_EQ(text.text(), "bSalom\t");
    // The result is the character offset where the change ends: 1 is just after the restored "a",
    // and redoing "Salom" later gives 7.
    EXPECT_EQ(text.undo(), 1u);
    EXPECT_EQ(text.text(), "abSalom\t");
    EXPECT_TRUE(text.undo());
    EXPECT_TRUE(text.undo());
    EXPECT_EQ(text.text(), "ab");
    EXPECT_FALSE(text.undo());
    EXPECT_EQ(text.redo(), 7u);
    EXPECT_EQ(text.text(), "abSalom");
    const auto revision = text.revision();
    // Two undone steps are still waiting for redo at this point, so the checks below show that
    // assign() drops both directions of the history while the revision goes on growing.
    text.assign("new");
    EXPECT_GT(text.revision(), revision);
    EXPECT_FALSE(text.can_undo());
    EXPECT_FALSE(text.can_redo());
    expect_same_index(text.lines());
}

// ---- The body ----

TEST(PlainEditor, CyrillicMatchesAreCharacterRanges) {
    PlainEditor editor = body("so'z Ўзбек so'z\nтил so'z");
    // The pair is the current match's index and the number of matches.
    EXPECT_EQ(editor.search("so'z", {}), (std::pair<std::size_t, std::size_t>{0, 3}));
    // Counted in bytes, the second match would start at 16, because the five Cyrillic letters
    // before it take two bytes each.
    const std::vector<edit::Range> want{{0, 4}, {11, 15}, {20, 24}};
    EXPECT_EQ(editor.matches(), want);
    editor.search("збек", {});
    EXPECT_EQ(editor.matches(), (std::vector<edit::Range>{{6, 10}}));
}

TEST(PlainEditor, SteppingWrapsAroundAndRevealsTheMatch) {
    PlainEditor editor = body("a a a");
    editor.search("a", {});
    editor.step_search(true);
    editor.step_search(true);
    EXPECT_EQ(editor.current_match(), 2u);
    editor.step_search(true);
    EXPECT_EQ(editor.current_match(), 0u);
    // The request holds the start of the current match: the matches lie at 0, 2 and 4, so stepping
    // back from the first one asks for 4.
    EXPECT_EQ(editor.reveal_request(), 0u);
    editor.step_search(false);
    EXPECT_EQ(editor.current_match(), 2u);
    EXPECT_EQ(editor.reveal_request(), 4u);
    // Unchanged query, options and text: the same answer without a new search.
    EXPECT_EQ(editor.search("a", {}).first, 2u);
    editor.clear_search();
    EXPECT_TRUE(editor.matches().empty());
    // The index outlives the list, so check that matches() is not empty before using it as a
    // subscript.
    EXPECT_EQ(editor.current_match(), 2u);
}

TEST(PlainEditor, ReplacingTheCurrentMatchMovesToTheNextOne) {
    PlainEditor editor = body("x1 x2 x3");
    editor.search("x", {});
    editor.step_search(true);
    // The matches start at 0, 3 and 6. Replacing the middle one takes it out of the list and
    // pushes the last one to 7, so index 1 now means that one and the view is asked to show it.
    editor.replace_current("yy");
    EXPECT_EQ(editor.text(), "x1 yy2 x3");
    EXPECT_TRUE(editor.is_dirty());
    EXPECT_EQ(editor.current_match(), 1u);
    EXPECT_EQ(editor.reveal_request(), 7u);
    editor.replace_current("z");  // the last in the list: the one before becomes current
    EXPECT_EQ(editor.current_match(), 0u);
    // With the last match gone there is nothing to show, so the reveal request is empty.
    editor.replace_current("z");
    EXPECT_EQ(editor.text(), "z1 yy2 z3");
    EXPECT_FALSE(editor.reveal_request());
}

TEST(PlainEditor, ReplaceAllExpandsCyrillicGroups) {
    PlainEditor editor = body("сўз-1 сўз-22\nсўз-333");
    edit::SearchOptions regex;
    regex.regex = true;
    editor.search("сўз-(\\d+)", regex);
    // $1 is filled in for each match from its own digits, so "сўз-22" becomes "[22] сўз". The
    // matches differ in length, so every replacement shifts the text after it.
    EXPECT_EQ(editor.replace_all("[$1] сўз"), 3u);
    EXPECT_EQ(editor.text(), "[1] сўз [22] сўз\n[333] сўз");
    // The next search sees the new revision.
    EXPECT_EQ(editor.search("сўз-(\\d+)", regex).second, 0u);
    EXPECT_EQ(editor.search("сўз", {}).second, 3u);
}

TEST(PlainEditor, AReadOnlyBodyChangesNothing) {
    PlainEditor editor = body("aa", true);
    editor.search("a", {});
    // The search has found two matches, so it is the read-only flag and not an empty list that
    // stops both replacements.
    editor.replace_current("b");
    EXPECT_EQ(editor.replace_all("b"), 0u);
    EXPECT_EQ(editor.text(), "aa");
    EXPECT_FALSE(editor.is_dirty());
}

TEST(PlainEditor, ZoomAndLinesOfOffsets) {
    PlainEditor editor = body("", true);
    EXPECT_EQ(editor.lines().line_count(), 1u);
    // Zoom is clamped to the range 0.5 to 3.
    editor.set_zoom(5);
    EXPECT_EQ(editor.zoom(), 3.0f);
    editor.set_zoom(0.1f);
    EXPECT_EQ(editor.zoom(), 0.5f);
    PlainEditor lines = body("ab\nўз\n\nc", true);
    EXPECT_EQ(lines.line_of(0), 0u);
    EXPECT_EQ(lines.line_of(4), 1u);
    // Character 6 is the line feed of the empty third line. It belongs to that line, while an
    // offset past the end gives the last one.
    EXPECT_EQ(lines.line_of(6), 2u);
    EXPECT_EQ(lines.line_of(99), 3u);
}

TEST(PlainEditor, AResultForAnOlderRevisionIsDropped) {
    PlainEditor editor = body("Salom");
    const auto started = editor.revision();
    editor.view();  // a keystroke meanwhile:
    // No search has run, so there is nothing to replace and the revision stays as it was. That is
    // why the result for the started revision is still accepted below.
    editor.replace_all("");
    EXPECT_TRUE(editor.set_text_at("Салом", started));
    EXPECT_EQ(editor.text(), "Салом");
    const auto later = editor.revision();
    editor.search("С", {});
    editor.replace_current("c");
    // The replacement moved the revision on, so the late result is refused with false and the edit
    // made in between survives.
    EXPECT_FALSE(editor.set_text_at("Салом", later));
    EXPECT_EQ(editor.text(), "cалом");
}

TEST(PlainEditor, ReopeningReplacesTextAndFormatAndIsClean) {
    PlainEditor editor = body("a");
    editor.set_text("b");
    core::text::Decoded decoded;
    decoded.text = "fresh";
    decoded.line_ending = core::text::LineEnding::CrLf;
    const auto revision = editor.revision();
    // The text was dirty before this call, so the clean state comes from reopening. The revision
    // still rises, so that work begun on the old text can be told apart.
    editor.reopen(decoded);
    EXPECT_EQ(editor.text(), "fresh");
    EXPECT_FALSE(editor.is_dirty());
    EXPECT_GT(editor.revision(), revision);
    EXPECT_EQ(editor.file_encoding().line_ending, core::text::LineEnding::CrLf);
}

TEST(PlainEditor, ASaveMarksOnlyTheRevisionItWrote) {
    PlainEditor editor = body("a");
    editor.set_text("b");
    // A save must remember the count that goes with the text it writes. Marking with the count at
    // the time it finishes would call "c" saved although only "b" was written.
    const auto captured = editor.edit_count();
    editor.set_text("c");  // typed while the save ran
    editor.mark_saved_at(captured);
    EXPECT_TRUE(editor.is_dirty());
    editor.mark_saved_at(editor.edit_count());
    EXPECT_FALSE(editor.is_dirty());
}

TEST(PlainEditor, TheTableIsParsedOncePerRevision) {
    std::string csv;
    for (int r = 0; r < 10000; ++r)
        csv += "a,\"b\nc\",d\n";
    PlainEditor editor = body(csv);
    editor.set_delimiter(delimiter_for_extension("csv"));
    const auto* first = &editor.table();
    EXPECT_EQ(first->size(), table_rows);
    EXPECT_EQ((*first)[0], (std::vector<std::string>{"a", "b\nc", "d"}));
    EXPECT_EQ(&editor.table(), first);
    // The vector's own address could stay the same after a second parse, so the address of its
    // rows is compared as well.
    EXPECT_EQ(editor.table().data(), first->data());
    editor.set_text("x\ty\n");
    editor.set_delimiter(delimiter_for_extension("tsv"));
    EXPECT_EQ(editor.table().size(), 1u);
    EXPECT_EQ(editor.table()[0], (std::vector<std::string>{"x", "y"}));
}

TEST(PlainEditor, StatisticsFollowEveryKindOfEdit) {
    PlainEditor editor = body("bir ikki\n\nуч тўрт беш\n");
    EXPECT_EQ(editor.stats(), edit::stats(editor.text()));
    editor.set_text("bir ikki uch");
    EXPECT_EQ(editor.stats().words, 3u);
    // Keystrokes between two questions, some of them joining and splitting lines.
    PlainText& field = editor.buffer();
    field.insert_text("x\ny", 3);
    field.delete_char_range(0, 2);
    field.insert_text("\n\nбеш", field.char_count());
    EXPECT_EQ(editor.stats(), edit::stats(editor.text()));
    // The text is now "rx\ny ikki uch\n\nбеш". Removing characters 1 to 5 gives "rkki uch\n\nбеш":
    // two lines join and two words merge, which counting only the removed part would get wrong.
    field.delete_char_range(1, 6);
    EXPECT_EQ(editor.stats(), edit::stats(editor.text()));
    editor.search("uch", {});
    editor.replace_current("olti yetti");
    EXPECT_EQ(editor.stats(), edit::stats(editor.text()));
}

// ---- The view in headless frames ----

class PlainFrames : public ::testing::Test {
protected:
    void show(PlainEditor& editor) {
        // The scene keeps the editor by reference and is run again by every later key, click or
        // frame, so the editor must outlive those calls and each new editor needs its own show().
        scene = [&](ui::Ui& ui) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 700));
            ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
            editor.ui(ui, en);
            ImGui::End();
        };
        harness.settle(scene);
    }
    void click_text(PlainEditor& editor, std::size_t position) {
        // Rectangles exist only for text that has been laid out, so show() has to come first. The
        // click lands one pixel inside the left edge, which puts the caret before the character.
        const auto rects = editor.view().rects(position, position + 1);
        ASSERT_FALSE(rects.empty());
        harness.click_at(ImVec2(rects[0].x0 + 1, (rects[0].y0 + rects[0].y1) / 2), scene);
    }

    i18n::I18n en{"en"};
    testing::UiHarness harness{ImVec2(900, 700)};
    testing::UiHarness::Scene scene;
};

TEST_F(PlainFrames, KeysEditTheTextAndUndoTheirOwnSteps) {
    PlainEditor editor = body("Ўзбек тили\nikkinchi qator");
    show(editor);
    click_text(editor, 0);
    ASSERT_TRUE(editor.view().focused());
    harness.type("Salom", scene);
    harness.key(ui::Key::Backspace, ui::Mods::None, scene);
    harness.key(ui::Key::Tab, ui::Mods::None, scene);
    EXPECT_EQ(editor.text(), "Salo\tЎзбек тили\nikkinchi qator");
    EXPECT_TRUE(editor.is_dirty());
    // Undo takes back only the Tab: the letters and the Backspace belong to earlier steps.
    harness.key(ui::Key::Z, ui::Mods::Ctrl, scene);
    EXPECT_EQ(editor.text(), "SaloЎзбек тили\nikkinchi qator");
    harness.key(ui::Key::Y, ui::Mods::Ctrl, scene);
    EXPECT_EQ(editor.text(), "Salo\tЎзбек тили\nikkinchi qator");
    harness.key(ui::Key::Down, ui::Mods::None, scene);
    harness.key(ui::Key::End, ui::Mods::None, scene);
    harness.type("!", scene);
    EXPECT_EQ(editor.text(), "Salo\tЎзбек тили\nikkinchi qator!");
}

TEST_F(PlainFrames, TypingInAnotherFieldStaysThere) {
    PlainEditor editor = body("text");
    std::string other;
    scene = [&](ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 700));
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::InputText("##other", &other);
        editor.ui(ui, en);
        ImGui::End();
    };
    harness.settle(scene);
    // The body gets the focus first, so the test also covers losing it: the click near the top
    // left corner then lands in the input field drawn above the body.
    click_text(editor, 0);
    ASSERT_TRUE(editor.view().focused());
    harness.click_at(ImVec2(20, 15), scene);
    harness.type("ab", scene);
    EXPECT_EQ(other, "ab");
    EXPECT_EQ(editor.text(), "text");
    EXPECT_FALSE(editor.view().focused());
}

TEST_F(PlainFrames, OnlyTheLinesInViewAreLaidOut) {
    PlainEditor editor = body(std::string(100000, '\n'));
    show(editor);
    EXPECT_LT(editor.view().laid_count(), 200u);
    editor.search("\n", {});
    // The first step back wraps from the first match to the last, so the view jumps across the
    // text instead of scrolling through the lines between. Lines passed over must not be laid out.
    for (int i = 0; i < 60000; i += 20000)
        editor.step_search(false);
    harness.frame(scene);
    harness.frame(scene);
    EXPECT_LT(editor.view().laid_count(), 600u);
    ASSERT_TRUE(editor.view().first_visible());
}

TEST_F(PlainFrames, ARevealedMatchIsCentred) {
    std::string text;
    for (int l = 0; l < 3000; ++l)
        text += l == 2000 ? "the so'z here\n" : "line of text\n";
    PlainEditor editor = body(text);
    show(editor);
    editor.search("so'z", {});
    // This only leaves a request, and the frames that follow carry it out. Rectangles asked for
    // before them would not show the new scroll position.
    editor.reveal_current();
    harness.frame(scene);
    harness.frame(scene);
    const auto rects = editor.view().rects(editor.matches()[0].start, editor.matches()[0].end);
    ASSERT_EQ(rects.size(), 1u) << editor.view().scroll_y() << " " << editor.view().first_visible().value_or(0);
    const float middle = (rects[0].y0 + rects[0].y1) / 2;
    // The window is 700 px high, so its middle is at 350. The tolerance leaves room for the
    // match's line not falling exactly there.
    EXPECT_NEAR(middle, 350, 40);
}

TEST_F(PlainFrames, WithoutWrapTheViewFollowsTheCaretSideways) {
    // The line is far wider than the 900 px window, so with wrapping off the caret at its end is
    // visible only if the view scrolls sideways.
    PlainEditor editor = body(std::string(400, 'w') + " end");
    editor.wrap = false;
    show(editor);
    click_text(editor, 0);
    harness.key(ui::Key::End, ui::Mods::None, scene);
    harness.frame(scene);
    const auto caret = editor.view().caret_rect(editor.lines().char_count());
    ASSERT_TRUE(caret);
    EXPECT_GT(caret->x0, 0);
    EXPECT_LT(caret->x1, 900);
}

TEST_F(PlainFrames, HostileTextsOpenScrollAndEdit) {
    std::string invalid = "ok \xff\xfe bad \xc3";
    const auto decoded = core::text::decode(std::as_bytes(std::span(invalid)));
    // The three texts are decoded invalid bytes, a single line of 2097152 letters, and a text with
    // NUL characters. The last needs its length of 5, since a string made from the literal alone
    // would end at the first NUL.
    for (std::string text : {decoded.text, std::string(2 << 20, 'x'), std::string("a\0b\0c", 5)}) {
        // Keeps this round's click well apart in time from the click of the round before.
        harness.clock().advance(std::chrono::seconds(5));
        PlainEditor editor = body(text);
        show(editor);
        click_text(editor, 0);
        ASSERT_TRUE(editor.view().focused());
        harness.key(ui::Key::End, ui::Mods::Ctrl, scene);
        // The caret is a character offset, so it is compared with the character count and not with
        // the size in bytes.
        EXPECT_EQ(editor.view().state().caret, editor.lines().char_count());
        harness.type("z", scene);
        EXPECT_EQ(editor.text(), text + "z");
        EXPECT_LT(editor.view().laid_count(), 20u);
    }
}

} // namespace
} // namespace app::editor::plain
