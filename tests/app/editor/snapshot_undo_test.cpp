/*
 * Drives undo and redo through the rich editor's commands and checks what comes back: the
 * document, the caret, the step counts and the pictures. A typical test builds a document, sets a
 * caret in one story, applies commands, undoes them and compares whole documents by value. Two
 * tests instead compare snapshots to see which blocks neighbouring states share. The last one also
 * saves to DOCX and converts with LibreOffice, so it needs the DOCX reader and writer in the
 * shared registry before its first save.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/editor/rich/rich_editor.hpp"
#include "core/document/io.hpp"
#include "core/docx/docx.hpp"
#include "tests/core/picture/png.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::editor::rich {
namespace {

// As one flow this reads "one\ntwo\nthree", so the words stand at 0..3, 4..7 and 8..13. Each call
// builds a fresh equal document, which lets a test compare against it after an editor has changed
// its own.
doc::Document three_paragraphs() {
    return doc::Document::from_paragraphs(
        {doc::Paragraph::plain("one"), doc::Paragraph::plain("two"), doc::Paragraph::plain("three")});
}

// Sets the selection again on each call, because a toggle on an empty selection only leaves a
// pending style and adds no step. Repeated calls flip the same word, so an odd number of them
// leaves it bold.
void bold_first_word(RichEditor& editor) {
    editor.set_caret(story::Body{0}, {0, 3});
    editor.apply(command::ToggleBold{});
}

TEST(SnapshotUndo, KeepsTwoHundredSteps) {
    RichEditor editor(three_paragraphs(), 1);
    const doc::Document original = editor.document();
    // One command more than the 200 steps kept, so the oldest state drops out. Undoing 200 of the
    // 201 toggles lands after toggle 1, where "one" is bold, and not on the plain text.
    for (int i = 0; i < 201; ++i)
        bold_first_word(editor);
    int undone = 0;
    // The loop ends only because each undo lowers the depth by one; the count is then the number
    // of steps really held.
    while (editor.history().undo_depth() > 0) {
        editor.apply(command::Undo{});
        ++undone;
    }
    EXPECT_EQ(undone, 200);
    // The state before the first command is gone: one bold toggle remains.
    EXPECT_NE(editor.document(), original);
}

TEST(SnapshotUndo, UndoRedoUndoEachCountAsAnEdit) {
    RichEditor editor(three_paragraphs(), 1);
    bold_first_word(editor);
    const doc::Document bolded = editor.document();
    // Taken after the bold, so the three commands that follow are the only ones in the difference.
    const auto edits = editor.edit_count();
    editor.apply(command::Undo{});
    const doc::Document plain = editor.document();
    EXPECT_EQ(plain, three_paragraphs());
    editor.apply(command::Redo{});
    EXPECT_EQ(editor.document(), bolded);
    editor.apply(command::Undo{});
    EXPECT_EQ(editor.document(), plain);
    // Undo moves the counter forward like any edit. The text is back to the opening one here, yet
    // the count has grown by three and the document still counts as dirty.
    EXPECT_EQ(editor.edit_count(), edits + 3);
    EXPECT_TRUE(editor.is_dirty());
}

TEST(SnapshotUndo, AnyNewChangeEndsRedo) {
    RichEditor editor(three_paragraphs(), 1);
    bold_first_word(editor);
    editor.apply(command::Undo{});
    // A command of another kind than the undone one; it must still drop the bold state that redo
    // was holding.
    editor.apply(command::Align{doc::Align::Right});
    EXPECT_EQ(editor.history().redo_depth(), 0u);
}

TEST(SnapshotUndo, RestoresBandsSetupAndNotesWithTheBody) {
    doc::Document document = three_paragraphs();
    document.section.bands.header.push_back(doc::Paragraph::plain("head"));
    document.notes.push_back(doc::Note{{doc::Paragraph::plain("note")}, std::nullopt});
    RichEditor editor(std::move(document), 1);
    // Read from the editor, since the local document has been moved into it.
    const doc::Document before = editor.document();
    editor.set_caret(story::Header{false}, {0, 4});
    // The selection 0..4 covers all of "head", so the insertion replaces the word and the header
    // changes without growing.
    editor.apply(command::InsertText{"HEAD"});
    doc::PageSetup wide;
    wide.margin_left = 20;
    editor.apply(command::SectionSetup{wide});
    editor.set_caret(story::Note{0}, {0, 4});
    editor.apply(command::ToggleBold{});
    // The undos run backwards through the note's bold, the page margin and the header's text. A
    // step that held only the body's blocks would leave all three changed and fail the comparison.
    editor.apply(command::Undo{});
    editor.apply(command::Undo{});
    editor.apply(command::Undo{});
    EXPECT_EQ(editor.document(), before);
}

TEST(SnapshotUndo, CaretStaysWithinTheRestoredStory) {
    RichEditor editor(doc::Document::from_paragraphs({doc::Paragraph::plain("ab")}), 1);
    editor.set_caret(story::Body{0}, {2, 2});
    editor.apply(command::InsertText{"cdef"});
    editor.set_caret(story::Body{0}, {6, 6});
    editor.apply(command::ToggleBold{});  // a pending style, cleared by undo
    // The toggle on an empty selection added no step, so this single undo takes back "cdef". The
    // text shrinks from six characters to two, and a caret left at 6 would lie past its end.
    editor.apply(command::Undo{});
    EXPECT_EQ(editor.select_request()->range, (doc::edit::Range{2, 2}));
    EXPECT_FALSE(editor.typing().style);
}

// After an undo the restored characters are selected (none: the caret stands
// where the undone text was); after a redo the caret follows what was redone.
// The caret's offset before the step does not matter.
TEST(SnapshotUndo, TheCaretGoesWhereTheUndoneChangeWas) {
    // "first" 0..5, "second" 6..12, "third" 13..18; a table after them.
    auto document = [] {
        doc::Document d = doc::Document::from_paragraphs(
            {doc::Paragraph::plain("first"), doc::Paragraph::plain("second"), doc::Paragraph::plain("third")});
        // The table becomes block 3 and "after" block 4. Hence Cell{3, 0, 1} is the cell holding
        // "right", and Body{4} is the flow that begins behind the table, with offsets counted from
        // 0 again.
        auto table = doc::Table::grid(1, 2);
        table.rows[0].cells[0].paragraphs = {doc::Paragraph::plain("left")};
        table.rows[0].cells[1].paragraphs = {doc::Paragraph::plain("right")};
        d.blocks.emplace_back(std::move(table));
        d.blocks.push_back(doc::Paragraph::plain("after"));
        return d;
    };
    auto at = [](RichEditor& e, story::StoryId s, std::size_t a, std::size_t b) { e.set_caret(s, {a, b}); };
    // The insertion replaces the selection, so an empty text deletes it. The case with 12..13 uses
    // this to remove the break between "second" and "third".
    auto type = [](RichEditor& e, std::string text) { e.apply(command::InsertText{std::move(text)}); };
    struct Case {
        const char* name;
        std::function<void(RichEditor&)> edit;
        int undos = 1, redos = 0;
        story::StoryId story;
        // The expected selection once the undos and then the redos have run, in offsets of the
        // expected story and not of the one where the caret was left.
        doc::edit::Range caret;
    };
    const story::StoryId body = story::Body{0};
    const Case cases[] = {
        // Kept at its offset, the caret would stand at the start of "third".
        {"typing at a paragraph's end", [&](RichEditor& e) { at(e, body, 5, 5), type(e, "abcdefgh"); }, 1, 0, body,
         {5, 5}},
        {"a pasted paragraph", [&](RichEditor& e) { at(e, body, 6, 6), type(e, "new line\nmore "); }, 1, 0, body,
         {6, 6}},
        {"Enter inside a word", [&](RichEditor& e) { at(e, body, 3, 3), type(e, "\n"); }, 1, 0, body, {3, 3}},
        {"a replaced word comes back selected", [&](RichEditor& e) { at(e, body, 6, 12), type(e, "X"); }, 1, 0, body,
         {6, 12}},
        {"a deleted paragraph end comes back selected", [&](RichEditor& e) { at(e, body, 12, 13), type(e, ""); }, 1, 0,
         body, {12, 13}},
        {"bold undone on a word the caret left",
         [&](RichEditor& e) {
             // Offsets 7..11 are "econ" inside "second". Moving the caret to 0 afterwards adds no
             // step, so the undo still meets the bold and has to bring the selection back here.
             at(e, body, 7, 11);
             e.apply(command::ToggleBold{});
             at(e, body, 0, 0);
         },
         1, 0, body, {7, 11}},
        {"typing redone: after it", [&](RichEditor& e) { at(e, body, 5, 5), type(e, "abc"); }, 1, 1, body, {8, 8}},
        {"a cell's typing undone from the body",
         [&](RichEditor& e) {
             // Offset 5 is the end of "right" in the cell's own text. The caret then leaves for
             // the body, so the undo has to change the story as well as the offset.
             at(e, story::Cell{3, 0, 1}, 5, 5);
             type(e, " side");
             at(e, body, 18, 18);
         },
         1, 0, story::Cell{3, 0, 1}, {5, 5}},
        {"the flow after the table",
         [&](RichEditor& e) {
             at(e, story::Body{4}, 0, 0);
             type(e, "before ");
             at(e, body, 0, 0);
         },
         1, 0, story::Body{4}, {0, 0}},
        {"the older of two steps",
         [&](RichEditor& e) {
             // Typing "A" shifts everything by one: "third" now stands at 14..19 and 19 is the end
             // of the flow. The selection 14..16 is therefore "th". The first undo brings that
             // back, the second removes "A" and leaves the caret at 0.
             at(e, body, 0, 0);
             type(e, "A");
             at(e, body, 19, 19);
             e.apply(command::ToggleBold{});  // a pending style, no step
             at(e, body, 14, 16);
             type(e, "xyz");
         },
         2, 0, body, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RichEditor editor(document(), 1);
        c.edit(editor);
        for (int i = 0; i < c.undos; ++i)
            editor.apply(command::Undo{});
        for (int i = 0; i < c.redos; ++i)
            editor.apply(command::Redo{});
        // Both the request waiting for the view and the editor's own caret are compared below,
        // since the two are read separately and must agree. The assertion also guards the
        // dereferences that follow.
        ASSERT_TRUE(editor.select_request());
        EXPECT_EQ(editor.select_request()->story, c.story);
        EXPECT_EQ(editor.select_request()->range, c.caret);
        EXPECT_EQ(editor.caret_story(), c.story);
        EXPECT_EQ(editor.selection(), c.caret);
    }
}

TEST(SnapshotUndo, StepsShareTheBlocksTheyDidNotChange) {
    std::vector<doc::Paragraph> paragraphs;
    // The loop over later chunks further down has something to check only if the paragraphs fill
    // more than one chunk, hence a document this long.
    for (int i = 0; i < 300; ++i)
        paragraphs.push_back(doc::Paragraph::plain("paragraph " + std::to_string(i)));
    RichEditor editor(doc::Document::from_paragraphs(std::move(paragraphs)), 1);
    Snapshot first = editor.snapshot_state();
    editor.set_caret(story::Body{0}, {0, 3});
    editor.apply(command::ToggleBold{});
    Snapshot second = editor.snapshot_state();
    ASSERT_EQ(first.blocks.chunks.size(), second.blocks.chunks.size());
    // Only paragraph 0 was made bold. The first chunk and its first entry must differ, while entry
    // 1 beside it and the chunks after it stay equal.
    EXPECT_NE(first.blocks.chunks[0], second.blocks.chunks[0]);
    EXPECT_NE((*first.blocks.chunks[0])[0], (*second.blocks.chunks[0])[0]);
    EXPECT_EQ((*first.blocks.chunks[0])[1], (*second.blocks.chunks[0])[1]);
    for (std::size_t i = 1; i < first.blocks.chunks.size(); ++i)
        EXPECT_EQ(first.blocks.chunks[i], second.blocks.chunks[i]) << i;
    EXPECT_EQ(first.section, second.section);
    EXPECT_EQ(first.images, second.images);
    // Read back, a snapshot is the whole document as it was.
    EXPECT_EQ(first.blocks.values().size(), 300u);
    // Read after the edit: the older snapshot must still show plain text, which fails if the bold
    // were written into a block both snapshots hold.
    EXPECT_FALSE(std::get<doc::Paragraph>(first.blocks.values()[0]).runs[0].style.bold);
}

TEST(SnapshotUndo, ParagraphInsertedBeforeOthersKeepsThemShared) {
    RichEditor editor(three_paragraphs(), 1);
    Snapshot first = editor.snapshot_state();
    editor.set_caret(story::Body{0}, {0, 0});
    editor.apply(command::InsertText{"new\n"});
    Snapshot second = editor.snapshot_state();
    ASSERT_EQ(second.blocks.size(), 4u);
    // The new paragraph pushes the others down by one, so "two" moves from index 1 to 2 and
    // "three" from 2 to 3. "one" is left out of the comparison, as the insertion happened at its
    // start.
    EXPECT_EQ((*second.blocks.chunks[0])[2], (*first.blocks.chunks[0])[1]);
    EXPECT_EQ((*second.blocks.chunks[0])[3], (*first.blocks.chunks[0])[2]);
}

doc::Bytes png(int w, int h, std::uint32_t rgba) {
    std::string bytes = test_support::png(w, h, rgba);
    auto data = reinterpret_cast<const std::byte*>(bytes.data());
    return doc::Bytes(data, data + bytes.size());
}

// A file that cannot be opened gives an empty string, so the search for the expected text then
// fails.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Block 0 holds the words and each picture gets a paragraph of its own after it. The atoms carry
// indices into this document's own notes and images, so two documents built here both count from
// 0.
doc::Document pictured(std::string_view text, std::vector<doc::Bytes> pictures, bool footnote) {
    doc::Document document;
    doc::Paragraph words = doc::Paragraph::plain(text);
    if (footnote) {
        words.runs.push_back(doc::Run::note_atom(0));
        document.notes.push_back(doc::Note{{doc::Paragraph::plain(std::string(text) + " note")}, std::nullopt});
    }
    document.blocks.push_back(std::move(words));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        document.images.push_back(doc::Image::from_data(std::move(pictures[i]), "png"));
        doc::Paragraph picture;
        picture.runs.push_back(doc::Run::image_atom(i));
        document.blocks.push_back(std::move(picture));
    }
    return document;
}

// The pictures a saved DOCX holds, in the order its body shows them.
std::vector<doc::Bytes> saved_pictures(const doc::Document& document) {
    auto bytes = doc::write(document, doc::DocFormat::Docx);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().debug());
    auto read = doc::read(*bytes, doc::DocFormat::Docx);
    EXPECT_TRUE(read);
    std::vector<doc::Bytes> out;
    // Follows the picture atoms of the body's paragraphs instead of listing the images, so a
    // stored image that no paragraph shows is not counted. Tables are passed over.
    for (const auto& block : read->blocks)
        if (const auto* p = std::get_if<doc::Paragraph>(&block))
            for (const auto& run : p->runs)
                if (run.image)
                    out.emplace_back(read->images.at(*run.image).data.span().begin(),
                                     read->images.at(*run.image).data.span().end());
    return out;
}

TEST(SnapshotUndo, ReplacedDocumentKeepsItsPicturesAndNotesThroughUndoAndRedo) {
    auto& registry = doc::FormatRegistry::shared();
    doc::docx::install_reader(registry);
    doc::docx::install_writer(registry);
    // Sizes and colours differ, so the saved bytes tell the three pictures apart.
    const doc::Bytes old_picture = png(4, 2, 0xFF0000FF), new_a = png(6, 3, 0xFF00FF00), new_b = png(8, 8, 0xFFFF0000);
    RichEditor editor(pictured("Old text", {old_picture}, true), 1);
    editor.replace_document(pictured("New text", {new_a, new_b}, true));

    const auto& replaced = editor.document();
    // The old note keeps index 0 and the new one lands at 1, although the incoming document called
    // it 0. Its reference has to move along with it.
    ASSERT_EQ(replaced.notes.size(), 2u);
    EXPECT_EQ(doc::edit::flow_text(replaced.notes[1].paragraphs), "New text note");
    EXPECT_EQ(saved_pictures(replaced), (std::vector<doc::Bytes>{new_a, new_b}));
    editor.apply(command::Undo{});
    EXPECT_EQ(saved_pictures(editor.document()), (std::vector<doc::Bytes>{old_picture}));
    editor.apply(command::Redo{});
    EXPECT_EQ(saved_pictures(editor.document()), (std::vector<doc::Bytes>{new_a, new_b}));

    // The saved body refers to the new footnote, and LibreOffice reads the new text.
    auto reread = doc::read(*doc::write(editor.document(), doc::DocFormat::Docx), doc::DocFormat::Docx);
    ASSERT_TRUE(reread);
    const auto& words = std::get<doc::Paragraph>(reread->blocks.at(0));
    auto reference = std::ranges::find_if(words.runs, [](const doc::Run& run) { return run.note.has_value(); });
    ASSERT_NE(reference, words.runs.end());
    EXPECT_EQ(doc::edit::flow_text(reread->notes.at(*reference->note).paragraphs), "New text note");

    test_support::TempDir dir;
    auto docx = dir.path() / "replaced.docx";
    auto bytes = doc::write(editor.document(), doc::DocFormat::Docx);
    ASSERT_TRUE(bytes);
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before LibreOffice opens it.
    std::ofstream(docx, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    auto txt = test_support::soffice_convert(dir.path(), docx, "txt:Text (encoded):UTF8", "txt");
    ASSERT_TRUE(txt) << "LibreOffice did not convert";
    const std::string text = read_text(*txt);
    EXPECT_NE(text.find("New text"), std::string::npos) << text;
    // The old footnote reads "Old text note", so this search would also catch it if it were still
    // printed.
    EXPECT_EQ(text.find("Old text"), std::string::npos) << text;
}

} // namespace
} // namespace app::editor::rich
