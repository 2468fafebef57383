/*
 * Checks search, stepping and replacing over a document whose text is spread across body runs,
 * table cells and notes. A search fills a hit list in document order and keeps a current index;
 * stepping moves that index and asks the view to reveal the hit, and the replace calls act on the
 * same list. Hits name their story by block number, so edits that add or remove blocks are where
 * the list can go stale, and several tests aim at that. Search has to run before a step or a
 * replacement has something to work on.
 */
#include <gtest/gtest.h>

#include "app/editor/rich/rich_editor.hpp"

namespace app::editor::rich {
namespace {

using doc::edit::SearchOptions;

doc::Paragraph para(std::string_view text) { return doc::Paragraph::plain(text); }

// "kitob" five times in the body, twice in one cell, once in a footnote and once in the header.
RichEditor library() {
    doc::Document document;
    doc::Table table = doc::Table::grid(1, 2);
    table.rows[0].cells[1].paragraphs = {para("kitob va kitob")};
    // The table is block 2 and splits the body into two stories, Body{0} with the first two
    // paragraphs and Body{3} with the last. In Body{0} the second paragraph starts at 22, after 21
    // characters and a break.
    document.blocks = {para("kitob bir, kitob ikki"), para("uch kitob"), std::move(table), para("kitob, kitob")};
    document.notes.push_back(doc::Note{{para("izoh: kitob")}, std::nullopt});
    document.section.bands.header = {para("sarlavha kitob daftar")};
    return RichEditor(std::move(document), 1);
}

// A paragraph, a one-cell table, a paragraph.
RichEditor around_a_cell(std::string_view before, std::string_view cell, std::string_view after) {
    doc::Document document;
    doc::Table table = doc::Table::grid(1, 1);
    table.rows[0].cells[0].paragraphs = {para(cell)};
    document.blocks = {para(before), std::move(table), para(after)};
    return RichEditor(std::move(document), 1);
}

// "ab" stands at 0, 5 and 8, the last time inside "abc", which is what lets a longer query narrow
// three hits to one.
RichEditor editor_of_three() { return RichEditor(doc::Document::from_paragraphs({para("ab x ab abc")}), 1); }

TEST(RichSearch, HitsRunInDocumentOrderAndAreKeptUntilAnEdit) {
    auto editor = library();
    // The pair is the current index and the total: 3 hits in the first body story, 2 in the cell,
    // 2 in the last body story and 1 in the note.
    EXPECT_EQ(editor.search("kitob", {}), (std::pair<std::size_t, std::size_t>{0, 8}));
    const auto& hits = editor.search_state().hits;
    EXPECT_EQ(hits[0], (SearchHit{story::Body{0}, {0, 5}}));
    EXPECT_EQ(hits[2], (SearchHit{story::Body{0}, {26, 31}}));
    EXPECT_EQ(hits[3], (SearchHit{story::Cell{2, 0, 1}, {0, 5}}));
    EXPECT_EQ(hits[5], (SearchHit{story::Body{3}, {0, 5}}));
    EXPECT_EQ(hits[7], (SearchHit{story::Note{0}, {6, 11}}));
    // An unchanged mark after the same query shows that the second call did not search again.
    const auto at = editor.search_state().searched_at;
    editor.search("kitob", {});
    EXPECT_EQ(editor.search_state().searched_at, at);
    editor.set_caret(story::Body{0}, {0, 0});
    editor.apply(command::InsertText{"kitob "});
    EXPECT_EQ(editor.search("kitob", {}).second, 9u);
    // A word that stands only in the header is not found.
    EXPECT_EQ(editor.search("daftar", {}), (std::pair<std::size_t, std::size_t>{0, 0}));
}

// A search after an edit reuses the matches of the stories the edit left alone.
TEST(RichSearch, AfterAnEditOnlyTheChangedStoriesAreSearchedAgainAndHitsStayRight) {
    auto editor = library();
    editor.search("kitob", {});
    editor.set_caret(story::Cell{2, 0, 1}, {0, 0});
    editor.apply(command::InsertText{"kitob "});
    EXPECT_EQ(editor.search("kitob", {}).second, 9u);
    // The cell now reads "kitob kitob va kitob". Its hits are 3, 4 and 5, and the last one moves
    // from 9 to 15.
    EXPECT_EQ(editor.search_state().hits[5], (SearchHit{story::Cell{2, 0, 1}, {15, 20}}));
    // A new paragraph before the table moves every later story's block.
    editor.set_caret(story::Body{0}, {0, 0});
    // The break makes one more block, so the table goes from 2 to 3 and the last body story from 3
    // to 4. Their text is unchanged, but matches that are reused must take the new block numbers.
    editor.apply(command::InsertText{"\n"});
    editor.search("kitob", {});
    const auto& hits = editor.search_state().hits;
    ASSERT_EQ(hits.size(), 9u);
    EXPECT_EQ(hits[3], (SearchHit{story::Cell{3, 0, 1}, {0, 5}}));
    EXPECT_EQ(hits[6], (SearchHit{story::Body{4}, {0, 5}}));
    // substr counts bytes and hits count characters; the two agree here because the text is ASCII.
    for (const auto& hit : hits)
        EXPECT_EQ(editor.story_text(hit.story)->substr(hit.range.start, 5), "kitob");
}

// With three hits the index goes 0, 1, 2 and wraps to 0, and a step back from 0 gives 2. Searching
// the same query again reads the index without moving it.
TEST(RichSearch, StepsWrapBothWaysAndANarrowerQueryBoundsTheCurrentHit) {
    auto editor = editor_of_three();
    editor.search("ab", {});
    editor.step_search(true);
    editor.step_search(true);
    EXPECT_EQ(editor.search("ab", {}).first, 2u);
    editor.step_search(true);
    EXPECT_EQ(editor.search("ab", {}).first, 0u);
    ASSERT_TRUE(editor.reveal_request().has_value());
    EXPECT_EQ(editor.reveal_request()->position, 0u);
    editor.step_search(false);
    EXPECT_EQ(editor.search("ab", {}).first, 2u);
    EXPECT_EQ(editor.reveal_request()->position, 8u);
    // The index was 2, but "abc" has a single hit, so it comes back to 0 and stays inside the
    // list.
    EXPECT_EQ(editor.search("abc", {}), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(editor.search("zz", {}), (std::pair<std::size_t, std::size_t>{0, 0}));
    editor.clear_search();
    // Stepping through an empty list must do nothing, as there is no count to wrap around.
    editor.step_search(true);
    EXPECT_TRUE(editor.search_state().hits.empty());
}

// Searching alone leaves the note closed. The one hit steps to itself, and that step opens note 0
// and asks for it to be revealed.
TEST(RichSearch, AFootnoteHitOpensTheNoteWhenSteppedTo) {
    auto editor = library();
    editor.search("izoh", {});
    EXPECT_FALSE(editor.editing_note().has_value());
    editor.step_search(true);
    EXPECT_EQ(editor.editing_note(), std::optional<std::size_t>(0));
    EXPECT_EQ(editor.reveal_request()->story, StoryId(story::Note{0}));
}

// "ali@" begins with a bold "a" and goes on plain. The replacement "ali" takes the bold for its
// whole length, while the text after it stays plain.
TEST(RichSearch, ReplacingTheCurrentMatchKeepsItsFirstCharactersStyle) {
    doc::RunStyle bold;
    bold.bold = true;
    doc::Paragraph p;
    p.push_text("a", bold);
    p.push_text("li@ and vali@ end", {});
    RichEditor editor(doc::Document::from_paragraphs({p}), 1);
    SearchOptions regex{.regex = true};
    EXPECT_EQ(editor.search(R"((\w+)@)", regex).second, 2u);
    editor.replace_current("$1");
    auto paragraphs = *editor.story_paragraphs(story::Body{0});
    EXPECT_EQ(doc::edit::flow_text(paragraphs), "ali and vali@ end");
    EXPECT_TRUE(doc::edit::style_at(paragraphs, 3).bold);
    EXPECT_FALSE(doc::edit::style_at(paragraphs, 5).bold);
    EXPECT_EQ(editor.search_state().hits.size(), 1u);
    // Works without a new search, because the first replacement already brought the list down to
    // the remaining "vali@". Each replacement is its own undo step.
    editor.replace_current("$1");
    EXPECT_EQ(doc::edit::flow_text(*editor.story_paragraphs(story::Body{0})), "ali and vali end");
    EXPECT_EQ(editor.history().undo_depth(), 2u);
}

// The hits are 3, 2 and 2 over two body stories and a cell, the last pair parted by a line
// separator inside one paragraph. All seven go into one step, so a single undo must restore the
// document exactly.
TEST(RichSearch, ReplaceAllCountsBodyAndCellHitsAndOneUndoRestoresThem) {
    auto editor = around_a_cell("kitob kitob kitob", "kitob kitob", "kitob\u2028kitob");
    const doc::Document original = editor.document();
    editor.search("kitob", {});
    EXPECT_EQ(editor.replace_all("daftar"), 7u);
    EXPECT_EQ(editor.document().plain_text().find("kitob"), std::string::npos);
    EXPECT_EQ(editor.history().undo_depth(), 1u);
    editor.apply(command::Undo{});
    EXPECT_EQ(editor.document(), original);
    // Nothing to replace: no step.
    editor.search("qalam", {});
    EXPECT_EQ(editor.replace_all("x"), 0u);
    EXPECT_EQ(editor.history().undo_depth(), 0u);
}

// The first story grows from one paragraph to three, which moves the table from block 1 to 3 and
// the last story from 2 to 4. Replacing by the old block numbers would miss them.
TEST(RichSearch, ReplacementsThatAddParagraphsStillReachEveryLaterStory) {
    auto editor = around_a_cell("x x", "x", "x");
    editor.search("x", {});
    EXPECT_EQ(editor.replace_all("y\nz"), 4u);
    EXPECT_EQ(editor.document().plain_text().find('x'), std::string::npos);
}

TEST(RichSearch, ReadOnlyAndGoneStoriesReplaceNothing) {
    auto editor = library();
    editor.search("kitob", {});
    editor.set_editable(false);
    editor.replace_current("daftar");
    EXPECT_EQ(editor.replace_all("daftar"), 0u);
    EXPECT_FALSE(editor.is_dirty());
    editor.set_editable(true);
    // The table goes; the hits still name its cell.
    editor.set_caret(story::Cell{2, 0, 0}, {0, 0});
    editor.search("kitob", {});
    // Three steps from hit 0 lead to hit 3, the first one in the cell.
    editor.step_search(true), editor.step_search(true), editor.step_search(true);
    ASSERT_EQ(editor.search_state().current, 3u);
    editor.apply(command::Table{6});
    // Both counters are read after the table has gone, so that its own step is not mistaken for
    // one made by the replacement.
    const auto depth = editor.history().undo_depth();
    const auto edits = editor.edit_count();
    editor.replace_current("daftar");
    EXPECT_EQ(editor.history().undo_depth(), depth);
    EXPECT_EQ(editor.edit_count(), edits);
}

} // namespace
} // namespace app::editor::rich
