/*
 * Drives a RichEditor through commands, key presses and drags, then checks the resulting document,
 * caret and undo depth. Tests build a small document, put the caret in a story (a body flow, table
 * cell, header or note) with set_caret, and apply a command that works from that caret. Commands
 * that cannot act are expected to leave the undo depth at zero and the document clean, while a
 * successful one counts as a single step. The caret must be set first, and set again wherever a
 * command has moved it into another story.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/editor/rich/rich_editor.hpp"
#include "app/ui/keys.hpp"
#include "core/docx/docx.hpp"
#include "tests/core/picture/png.hpp"

namespace app::editor::rich {
namespace {

doc::Paragraph para(std::string_view text) { return doc::Paragraph::plain(text); }

// Takes the blocks by value so callers can move a table in. The rest of the document keeps its
// defaults, and the picture test relies on that when it computes the column width from a fresh
// Document.
RichEditor editor_of(std::vector<doc::Block> blocks) {
    doc::Document document;
    document.blocks = std::move(blocks);
    return RichEditor(std::move(document), 1);
}

// Start is the index of the block at which the flow begins, not a paragraph count. A table ends a
// flow, so the text after a table in block 1 is read with start 2.
std::string body_text(const RichEditor& editor, std::size_t start = 0) {
    return doc::edit::flow_text(editor.story_paragraphs(story::Body{start}).value());
}

// Copies by size rather than up to a terminator, because picture data contains zero bytes.
doc::Bytes bytes_of(const std::string& text) {
    doc::Bytes out(text.size());
    std::memcpy(out.data(), text.data(), text.size());
    return out;
}

// A 2 × 2 table between two paragraphs, cells "a" "b" / "c" "d".
RichEditor table_editor() {
    doc::Table table = doc::Table::grid(2, 2);
    const char* texts[2][2] = {{"a", "b"}, {"c", "d"}};
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 2; ++c)
            table.rows[r].cells[c].paragraphs = {para(texts[r][c])};
    return editor_of({para("before"), std::move(table), para("after")});
}

// Offsets count a paragraph end as one position. The range 6 to 11 covers "brave", and the caret
// lands at 9 ("Hello new") + 1 (the break) + 4 ("line") = 14.
TEST(Insertions, TwoLinesOverASelectionEndTheParagraphAndKeepItsFormat) {
    doc::Paragraph heading = para("Hello brave world");
    heading.format.align = doc::Align::Center;
    auto editor = editor_of({heading});
    editor.set_caret(story::Body{0}, {6, 11});
    editor.apply(command::InsertText{"new\nline"});
    EXPECT_EQ(body_text(editor), "Hello new\nline world");
    ASSERT_EQ(editor.document().blocks.size(), 2u);
    // The second half of a split paragraph must carry the alignment too, not just the half that
    // keeps the old block index.
    EXPECT_EQ(std::get<doc::Paragraph>(editor.document().blocks[1]).format.align, doc::Align::Center);
    EXPECT_EQ(editor.selection(), (doc::edit::Range{14, 14}));
    EXPECT_EQ(editor.history().undo_depth(), 1u);
}

// The selected "llo" is kept: only the end of the range, 5, decides where the paragraph splits.
// The caret ends after the new text, at 5 + 1 + 4 = 10.
TEST(Insertions, InsertBelowMidParagraphSplitsAtTheSelectionEnd) {
    auto editor = editor_of({para("Hello world")});
    editor.set_caret(story::Body{0}, {2, 5});
    editor.apply(command::InsertBelow{"next"});
    EXPECT_EQ(body_text(editor), "Hello\nnext world");
    EXPECT_EQ(editor.selection(), (doc::edit::Range{10, 10}));
}

TEST(Insertions, ALinkTakesTheTrimmedAddressAndWhatFollowsIsNotLinked) {
    auto editor = editor_of({para("See ")});
    editor.set_caret(story::Body{0}, {4, 4});
    // The empty first field makes the address itself the visible text. The padding includes a
    // no-break space, which is two bytes in UTF-8, so trimming only ASCII blanks would leave it in
    // both text and link.
    editor.apply(command::InsertLink{"", " \u00a0kun.uz\t "});
    EXPECT_EQ(body_text(editor), "See kun.uz");
    const auto& runs = std::get<doc::Paragraph>(editor.document().blocks[0]).runs;
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_TRUE(runs[1].style.link.has_value());
    EXPECT_EQ(*runs[1].style.link, doc::Symbol("kun.uz"));
    editor.apply(command::InsertText{" now"});
    EXPECT_EQ(body_text(editor), "See kun.uz now");
    // Fetched again because the insertion may have replaced the runs, which would leave the
    // earlier reference dangling.
    const auto& after = std::get<doc::Paragraph>(editor.document().blocks[0]).runs;
    EXPECT_FALSE(after.back().style.link.has_value());
    EXPECT_EQ(after.back().text, " now");
}

TEST(Insertions, ALinkOverASelectionLinksItAndABlankAddressDoesNothing) {
    auto editor = editor_of({para("go there")});
    editor.set_caret(story::Body{0}, {3, 8});
    // A blank address must leave the selection alone as well, since the next command links the
    // same range without setting it again.
    editor.apply(command::InsertLink{"", " \t"});
    EXPECT_EQ(editor.history().undo_depth(), 0u);
    editor.apply(command::InsertLink{"", "https://example.org"});
    EXPECT_EQ(body_text(editor), "go there");
    // Offset 5 lies inside the linked range 3 to 8. The text is unchanged, so the style is the
    // only evidence of the link.
    EXPECT_EQ(doc::edit::style_at(*editor.story_paragraphs(story::Body{0}), 5).link,
              doc::Symbol("https://example.org"));
}

TEST(Insertions, TwoFootnotesGiveReferencesZeroAndOneAndNoteInANoteDoesNothing) {
    auto editor = editor_of({para("one two")});
    editor.set_caret(story::Body{0}, {3, 3});
    editor.apply(command::InsertFootnote{});
    EXPECT_EQ(editor.caret_story(), StoryId(story::Note{0}));
    // The first footnote moved the caret into its note, so it has to come back to the body. The
    // reference takes one position, which makes the end of the paragraph 7 + 1 = 8.
    editor.set_caret(story::Body{0}, {8, 8});
    editor.apply(command::InsertFootnote{});
    ASSERT_EQ(editor.document().notes.size(), 2u);
    // The references are gathered in reading order, so this also checks that a later reference has
    // the higher note index.
    std::vector<std::size_t> references;
    for (const auto& run : std::get<doc::Paragraph>(editor.document().blocks[0]).runs)
        if (run.note)
            references.push_back(*run.note);
    EXPECT_EQ(references, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(editor.caret_story(), StoryId(story::Note{1}));
    EXPECT_EQ(editor.editing_note(), std::optional<std::size_t>(1));
    EXPECT_EQ(editor.select_request(), (SelectRequest{story::Note{1}, {0, 0}}));
    const auto depth = editor.history().undo_depth();
    // The caret is now inside note 1, where a further footnote is refused without a step.
    editor.apply(command::InsertFootnote{});
    EXPECT_EQ(editor.document().notes.size(), 2u);
    EXPECT_EQ(editor.history().undo_depth(), depth);
}

// A field counts as one position whatever text it will show: "Page " takes 5, so the caret after
// the field is at 6.
TEST(Insertions, AFieldReplacesTheSelectionWithOneAtom) {
    auto editor = editor_of({para("Page X")});
    editor.set_caret(story::Body{0}, {5, 6});
    editor.apply(command::InsertField{doc::Field::NumPages});
    const auto& runs = std::get<doc::Paragraph>(editor.document().blocks[0]).runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].field, std::optional(doc::Field::NumPages));
    EXPECT_EQ(editor.selection(), (doc::edit::Range{6, 6}));
}

TEST(Insertions, ATableAfterAParagraphEndIsRemovedByOneUndo) {
    auto editor = editor_of({para("first"), para("second")});
    // A copy, taken before the command, so that the undo can be compared with the whole document
    // and not just its block count.
    const doc::Document original = editor.document();
    editor.set_caret(story::Body{0}, {5, 5});
    editor.apply(command::InsertTable{3, 2});
    const auto& blocks = editor.document().blocks;
    ASSERT_EQ(blocks.size(), 4u);
    ASSERT_TRUE(std::holds_alternative<doc::Table>(blocks[1]));
    const auto& table = std::get<doc::Table>(blocks[1]);
    EXPECT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.columns(), 2u);
    // Block 2 is an empty paragraph added after the table, and it gives the caret a place to go.
    // It starts a new flow, hence the leading break before "second".
    EXPECT_EQ(body_text(editor, 2), "\nsecond");
    EXPECT_EQ(editor.caret_story(), StoryId(story::Body{2}));
    EXPECT_EQ(editor.selection(), (doc::edit::Range{0, 0}));
    editor.apply(command::Undo{});
    EXPECT_EQ(editor.document(), original);
}

TEST(Insertions, BlocksGoIntoBodyFlowsOnly) {
    struct Case {
        const char* name;
        StoryId story;
    };
    // In a Cell the numbers are block, row and column; the table is block 1. Body{7} points past
    // the three blocks.
    for (const auto& c : {Case{"cell", story::Cell{1, 0, 0}}, Case{"header", story::Header{}},
                          Case{"gone flow", story::Body{7}}}) {
        auto editor = table_editor();
        const doc::Document original = editor.document();
        editor.set_caret(c.story, {0, 0});
        editor.apply(command::PageBreak{});
        editor.apply(command::HorizontalRule{});
        editor.apply(command::InsertTable{1, 1});
        EXPECT_EQ(editor.document(), original) << c.name;
        EXPECT_EQ(editor.history().undo_depth(), 0u) << c.name;
        EXPECT_FALSE(editor.is_dirty()) << c.name;
    }
}

TEST(Insertions, APictureIsFittedToTheColumnAndNeverEnlarged) {
    struct Case {
        int pixels;
        float width;
    };
    doc::Document probe;
    // The column is the page width less both side margins, in points, as are the image sizes.
    const float column = probe.section.page.width - probe.section.page.margin_left - probe.section.page.margin_right;
    // A pixel is 0.75 points here, so 40 pixels give 30 points and stay that size. 2000 pixels
    // would give 1500 points and are cut to the column.
    for (const auto& c : {Case{2000, column}, Case{40, 30.0f}}) {
        auto editor = editor_of({para("x")});
        editor.set_caret(story::Body{0}, {1, 1});
        editor.apply(command::InsertImage{bytes_of(test_support::png(c.pixels, c.pixels / 2)), "png"});
        ASSERT_EQ(editor.document().images.size(), 1u) << c.pixels;
        const auto& image = editor.document().images[0];
        EXPECT_FLOAT_EQ(image.width, c.width) << c.pixels;
        // The source is twice as wide as it is high, so the height has to shrink along with the
        // width.
        EXPECT_FLOAT_EQ(image.height, c.width / 2) << c.pixels;
        EXPECT_EQ(image.media_type, "png");
        // The picture gets a paragraph of its own after "x" instead of joining the one with the
        // caret.
        const auto& picture = std::get<doc::Paragraph>(editor.document().blocks.at(1));
        EXPECT_EQ(picture.format.align, doc::Align::Center);
        EXPECT_EQ(editor.selected_picture(), (std::optional<PictureAt>(PictureAt{1, 0})));
        EXPECT_EQ(editor.picture_image({1, 0}), std::optional<std::size_t>(0));
    }
}

TEST(Insertions, APictureThatCannotBeReadOrIsTooLargeIsDropped) {
    // Twenty bytes hold the PNG signature, the header chunk's length and type, and the width, but
    // stop before the height.
    const std::string truncated = test_support::png(8, 8).substr(0, 20);
    // The first input announces 900 million pixels, so it has to be turned down for its size. The
    // other two fail because they cannot be read.
    for (const std::string& bytes : {test_support::png_header(30000, 30000), truncated, std::string("not a picture")}) {
        auto editor = editor_of({para("x")});
        editor.set_caret(story::Body{0}, {1, 1});
        editor.apply(command::InsertImage{bytes_of(bytes), "png"});
        EXPECT_TRUE(editor.document().images.empty());
        EXPECT_EQ(editor.document().blocks.size(), 1u);
        // The refusal must also leave no unused entry in the image list and no unsaved change.
        EXPECT_FALSE(editor.is_dirty());
    }
}

// Each operation from the caret in cell (1, 1) of a 2 × 2 table.
TEST(Insertions, TableCommandsLeaveTheCaretWhereTheyShould) {
    // The caret column is the cell expected after the operation, in the table's new numbering.
    // Operations 0 and 1 both give three rows, but the caret ends in row 2 for the first and row 1
    // for the second. After operation 4 it goes to the first cell of the remaining row, not to its
    // old column.
    struct Case {
        std::uint8_t operation;
        std::size_t rows, columns;
        story::Cell caret;
    };
    const Case cases[] = {
        {0, 3, 2, {1, 2, 1}}, {1, 3, 2, {1, 1, 1}}, {2, 2, 3, {1, 1, 2}}, {3, 2, 3, {1, 1, 1}},
        {4, 1, 2, {1, 0, 0}}, {5, 2, 1, {1, 1, 0}}, {9, 3, 2, {1, 2, 1}},
    };
    for (const auto& c : cases) {
        auto editor = table_editor();
        // The range selects the "d" in the cell. The selection requested afterwards is {0, 0}, so
        // an old range must not be carried into the target cell.
        editor.set_caret(story::Cell{1, 1, 1}, {0, 1});
        editor.apply(command::Table{c.operation});
        const auto& table = std::get<doc::Table>(editor.document().blocks[1]);
        // The cast makes a failure print the operation as a number, because a std::uint8_t would
        // be streamed as a character.
        EXPECT_EQ(table.rows.size(), c.rows) << int(c.operation);
        EXPECT_EQ(table.columns(), c.columns) << int(c.operation);
        EXPECT_EQ(editor.caret_story(), StoryId(c.caret)) << int(c.operation);
        EXPECT_EQ(editor.select_request(), (SelectRequest{c.caret, {0, 0}})) << int(c.operation);
        EXPECT_EQ(editor.history().undo_depth(), 1u) << int(c.operation);
    }
    // Merge right from (0, 0), then split the merged cell again.
    auto editor = table_editor();
    editor.set_caret(story::Cell{1, 0, 0}, {0, 0});
    editor.apply(command::Table{7});
    EXPECT_EQ(std::get<doc::Table>(editor.document().blocks[1]).rows[0].cells.size(), 1u);
    EXPECT_EQ(editor.caret_story(), StoryId(story::Cell{1, 0, 0}));
    editor.apply(command::Table{8});
    EXPECT_EQ(std::get<doc::Table>(editor.document().blocks[1]).rows[0].cells.size(), 2u);
    EXPECT_EQ(editor.history().undo_depth(), 2u);
    // Delete table: the paragraph after it stays, the caret goes.
    editor.apply(command::Table{6});
    EXPECT_EQ(editor.document().blocks.size(), 2u);
    EXPECT_FALSE(editor.caret_story().has_value());
}

TEST(Insertions, TabInTheLastCellAddsARowInTheTablesFontThatASavedFileKeeps) {
    doc::RunStyle cell_font;
    cell_font.font = doc::Symbol("Liberation Serif");
    cell_font.size = 9;
    doc::Table table = doc::Table::grid(2, 2);
    for (auto& row : table.rows)
        for (auto& cell : row.cells) {
            cell.paragraphs = {para("")};
            // Replaces whatever runs the empty paragraph has, so each cell holds exactly one run
            // in the chosen font.
            cell.paragraphs[0].runs = {doc::Run::plain("Narx", cell_font)};
            cell.paragraphs[0].format.align = doc::Align::Right;
        }
    doc::Document source;
    source.blocks = {para("before"), std::move(table), para("after")};
    // Through a saved file, so the cells carry what a reader gives them.
    auto read = doc::docx::read(doc::docx::write(source).value());
    ASSERT_TRUE(read) << read.error().text();
    RichEditor editor(std::move(*read), 1);
    // Block 1, last row, last column: the only cell from which Tab has no next cell to go to.
    // Offset 4 is the end of its text.
    editor.set_caret(story::Cell{1, 1, 1}, {4, 4});
    ui::KeyEvents keys;
    keys.begin_frame({ui::KeyPress{ui::Key::Tab}}, false);
    editor.shortcuts(keys, Focus::CaretStory);
    ASSERT_EQ(std::get<doc::Table>(editor.document().blocks[1]).rows.size(), 3u);
    ASSERT_EQ(editor.caret_story(), StoryId(story::Cell{1, 2, 0}));
    editor.set_caret(story::Cell{1, 2, 0}, {0, 0});
    // The new cell is empty, so the font can only be seen once something is typed into it.
    editor.apply(command::InsertText{"12"});

    // A second trip through a file checks that the copied format is really written, not just held
    // by the editor.
    auto saved = doc::docx::read(doc::docx::write(editor.document()).value());
    ASSERT_TRUE(saved) << saved.error().text();
    const auto& added = std::get<doc::Table>(saved->blocks[1]).rows[2];
    ASSERT_EQ(added.cells.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        const auto& paragraph = added.cells[c].paragraphs.at(0);
        EXPECT_EQ(paragraph.format.align, doc::Align::Right) << c;
        // Only the first cell received text and so has a run whose font can be checked. The second
        // shows its inherited format through the alignment alone.
        if (c == 0) {
            ASSERT_EQ(paragraph.runs.size(), 1u);
            EXPECT_EQ(paragraph.runs[0].text, "12");
            EXPECT_EQ(paragraph.runs[0].style.font, cell_font.font);
            EXPECT_EQ(paragraph.runs[0].style.size, cell_font.size);
        } else {
            EXPECT_EQ(added.cells[c].text(), "") << "the new cells take no text";
        }
    }
}

TEST(Insertions, TableCommandsThatChangeNothingTakeNoStep) {
    struct Case {
        const char* name;
        std::uint8_t operation;
        story::Cell caret;
    };
    doc::Document document;
    document.blocks = {doc::Table::grid(1, 2)};
    // In a table of one row and two columns the row is the last one left, cell 1 has no neighbour
    // to its right, and cell 0 has not been merged.
    for (const auto& c : {Case{"only row", 4, {0, 0, 0}}, Case{"merge the last cell", 7, {0, 0, 1}},
                          Case{"split a single cell", 8, {0, 0, 0}}}) {
        // The document is passed without a move, because every case and the check after the loop
        // start from it.
        RichEditor editor(document, 1);
        const doc::Document original = editor.document();
        editor.set_caret(c.caret, {0, 0});
        editor.apply(command::Table{c.operation});
        EXPECT_EQ(editor.document(), original) << c.name;
        EXPECT_EQ(editor.history().undo_depth(), 0u) << c.name;
        EXPECT_FALSE(editor.is_dirty()) << c.name;
    }
    RichEditor editor(document, 1);
    // The table is block 0, so this caret is outside it. Operation 0 adds a row when started from
    // a cell and has nothing to act on here.
    editor.set_caret(story::Body{1}, {0, 0});
    editor.apply(command::Table{0});
    EXPECT_EQ(editor.history().undo_depth(), 0u);
}

// A story that no longer exists: nothing changes and nothing is counted.
TEST(Insertions, TextIntoAStoryThatIsGoneTakesNoStep) {
    auto editor = table_editor();
    // Row 5 of a table with two rows. The caret can be set to such a story, so each command has to
    // check it when applied.
    editor.set_caret(story::Cell{1, 5, 0}, {0, 0});
    editor.apply(command::InsertText{"lost"});
    editor.apply(command::InsertField{doc::Field::Page});
    editor.apply(command::InsertLink{"x", "kun.uz"});
    EXPECT_EQ(editor.history().undo_depth(), 0u);
    EXPECT_FALSE(editor.is_dirty());
}

// The index refers to the document's image list, so the same index may stand in several
// paragraphs.
doc::Paragraph picture_paragraph(std::size_t image) {
    doc::Paragraph p;
    p.runs.push_back(doc::Run::image_atom(image));
    return p;
}

TEST(PictureHandles, DeleteRemovesThePictureTheUserPickedEvenWhenItsIndexStandsTwice) {
    doc::Document document;
    document.images.push_back(doc::Image::from_data(bytes_of(test_support::png(4, 4)), "png"));
    document.blocks = {picture_paragraph(0), para("between"), picture_paragraph(0)};
    RichEditor editor(std::move(document), 1);
    // Both pictures show image 0, so only the position, here block 2, tells them apart. Deleting
    // by image index could take the one in block 0.
    editor.select_picture(PictureAt{2, 0});
    ASSERT_TRUE(editor.delete_selected_picture());
    EXPECT_EQ(editor.picture_image({0, 0}), std::optional<std::size_t>(0));
    EXPECT_TRUE(std::get<doc::Paragraph>(editor.document().blocks[2]).runs.empty());
    EXPECT_FALSE(editor.selected_picture().has_value());
    // The image entry has to stay, as the picture in block 0 still refers to index 0.
    EXPECT_EQ(editor.document().images.size(), 1u);
    editor.apply(command::Undo{});
    EXPECT_EQ(editor.picture_image({2, 0}), std::optional<std::size_t>(0));
    // A selection that no longer names a picture deletes nothing.
    editor.select_picture(PictureAt{1, 0});
    EXPECT_FALSE(editor.delete_selected_picture());
}

// The image starts at 300 × 150 points (400 × 200 pixels at 0.75). The drag ends at 120, so the
// height is 60, even though one width on the way exceeded the column.
TEST(PictureHandles, ADragIsOneStepOrNoneAndKeepsTheAspectRatio) {
    doc::Document document;
    document.images.push_back(doc::Image::from_data(bytes_of(test_support::png(400, 200)), "png"));
    document.blocks = {picture_paragraph(0)};
    RichEditor editor(std::move(document), 1);
    const float column = editor.available_width();
    editor.begin_drag();
    for (float width : {200.0f, 250.0f, 5000.0f, 120.0f})
        editor.resize_image(0, width);
    editor.end_drag();
    EXPECT_FLOAT_EQ(editor.document().images[0].width, 120.0f);
    EXPECT_FLOAT_EQ(editor.document().images[0].height, 60.0f);
    EXPECT_EQ(editor.history().undo_depth(), 1u);
    editor.begin_drag();
    editor.resize_image(0, 5000.0f);
    // The limit already applies during the drag, so the document can be drawn at its current size
    // before end_drag.
    EXPECT_FLOAT_EQ(editor.document().images[0].width, column);
    // Back at the width this drag began with, so it adds no step. The single undo below therefore
    // reverts the first drag and restores 300 points.
    editor.resize_image(0, 120.0f);
    editor.end_drag();
    EXPECT_EQ(editor.history().undo_depth(), 1u);
    editor.apply(command::Undo{});
    EXPECT_FLOAT_EQ(editor.document().images[0].width, 300.0f);
}

TEST(PictureHandles, AColumnDragIsUndoneInOneStep) {
    auto editor = table_editor();
    const doc::Document original = editor.document();
    editor.begin_drag();
    // Block 1, column 0. The three widths stand for the moves of one drag and must merge into one
    // step.
    for (float width : {100.0f, 140.0f, 180.0f})
        editor.resize_column(1, 0, width);
    editor.end_drag();
    const auto widths = std::get<doc::Table>(editor.document().blocks[1]).widths;
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_FLOAT_EQ(widths[0], 180.0f);
    // The table keeps filling the available width: what the first column gains, the second gives
    // up.
    EXPECT_FLOAT_EQ(widths[0] + widths[1], editor.available_width());
    EXPECT_EQ(editor.history().undo_depth(), 1u);
    editor.apply(command::Undo{});
    EXPECT_EQ(editor.document(), original);
}

} // namespace
} // namespace app::editor::rich
