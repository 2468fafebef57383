/*
 * Runs the editor's stories the way a view does, without drawing anything. A frame takes a story's
 * paragraphs out into a model, edits them through a StoryBuffer and hands them back with what
 * changed, from which the editor makes undo steps, the clip and the new section ends. The helpers
 * for typing and backspace are built on that frame, and most tests compare the document or the
 * number of steps afterwards. The section tests add saving and reading in several formats, and one
 * of them prints through LibreOffice.
 */
#include <fstream>
#include <functional>
#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/editor/rich/rich_editor.hpp"
#include "app/editor/story/story_buffer.hpp"
#include "core/document/io.hpp"
#include "core/docx/docx.hpp"
#include "core/odt/odt.hpp"
#include "core/rtf/rtf.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/words.hpp"

namespace app::editor::rich {
namespace {

using story::StoryBuffer;
using story::StoryModel;
using Range = doc::edit::Range;

// Gives block 0 "Before", block 1 the table and block 2 "After", so the body has two flows,
// Body{0} and Body{2}. Cells are named after their row and column, which shows at once when an id
// leads to the wrong one.
doc::Document flows_around_table() {
    doc::Document document;
    document.blocks.emplace_back(doc::Paragraph::plain("Before"));
    auto table = doc::Table::grid(2, 2);
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 2; ++c)
            table.rows[r].cells[c].paragraphs = {doc::Paragraph::plain(fmt::format("r{}c{}", r, c))};
    document.blocks.emplace_back(std::move(table));
    document.blocks.emplace_back(doc::Paragraph::plain("After"));
    document.notes.push_back(doc::Note{{doc::Paragraph::plain("A note")}, {}});
    return document;
}

// One frame of a story as a view runs it: `edit` works on the buffer and
// moves the selection, as keys would; the paragraphs go back afterwards.
void frame(RichEditor& editor, const StoryId& id, const std::function<void(StoryBuffer&, Range&)>& edit) {
    // Asking for the input uses up a waiting select request, so it is done once per frame and the
    // result kept.
    auto input = editor.story_input(id, 400, 1);
    auto model = std::make_shared<StoryModel>();
    model->paragraphs = editor.story_paragraphs(id).value();
    model->typing_style = input.typing_style;
    StoryBuffer buffer(model, input.editable);
    // A request wins over the caret, and the caret counts only if it stands in this story;
    // otherwise the frame starts from an empty range.
    Range selection = input.select ? *input.select : editor.caret_story() == id ? editor.selection() : Range{};
    edit(buffer, selection);
    story::StoryOutput output;
    output.selection = selection;
    // The paragraphs leave the model here, so the buffer must not be used after this point.
    output.paragraphs = std::move(model->paragraphs);
    output.before = std::move(model->before);
    output.kind = model->kind;
    output.splices = std::move(model->splices);
    output.focused = true;
    // Has to come before the commit, which takes the output by move.
    editor.finish_story(id, output);
    auto paragraphs = editor.commit_story(id, std::move(output));
    // A body flow may come back with more or fewer paragraphs than it had, which shifts the blocks
    // behind it, so it is spliced in from its first block. put_story leaves the body alone and
    // serves the other stories.
    if (const auto* body = std::get_if<story::Body>(&id))
        editor.splice_flow(body->start, std::move(paragraphs));
    else
        editor.put_story(id, std::move(paragraphs));
}

// One call is one frame, so a text of several characters arrives as a single insertion, like a
// paste. The selection is removed first, then the caret goes behind the new text.
void type(RichEditor& editor, const StoryId& id, std::string_view text) {
    frame(editor, id, [&](StoryBuffer& buffer, Range& selection) {
        buffer.delete_char_range(selection.start, selection.end);
        // insert_text returns the number of characters that went in, not bytes, so the sum is an
        // offset in the flow.
        const std::size_t at = selection.start + buffer.insert_text(text, selection.start);
        selection = {at, at};
    });
}

// Removes the one character before the selection's start and does not look at its end. At offset 0
// the range is empty and nothing changes.
void backspace(RichEditor& editor, const StoryId& id) {
    frame(editor, id, [&](StoryBuffer& buffer, Range& selection) {
        const std::size_t at = selection.start == 0 ? 0 : selection.start - 1;
        buffer.delete_char_range(at, selection.start);
        selection = {at, at};
    });
}

// A story that does not exist gives "?", which keeps it apart from an empty one.
std::string text_of(const RichEditor& editor, const StoryId& id) { return editor.story_text(id).value_or("?"); }

TEST(StoryBuffer, InsertKinds) {
    struct Case {
        std::string_view text;
        std::uint8_t kind;
    };
    // A single character that is not a blank is 0, however many bytes it takes. Blanks, the
    // no-break one included, line ends and longer texts are 2. This is what separates typing that
    // can grow a step from input that starts a new one.
    for (const auto& [text, kind] : {Case{"a", 0}, Case{"Ў", 0}, Case{"😀", 0}, Case{" ", 2}, Case{"\n", 2},
                                     Case{"\u00a0", 2}, Case{"ab", 2}})
        EXPECT_EQ(story::insert_kind(text), kind) << text;
}

TEST(StoryBuffer, EditsGoToTheParagraphsAndKeepTheStateBefore) {
    auto model = std::make_shared<StoryModel>();
    model->paragraphs = {doc::Paragraph::plain("Salom"), doc::Paragraph::plain("dunyo")};
    StoryBuffer buffer(model, true);
    EXPECT_EQ(buffer.text(), "Salom\ndunyo");
    // An empty insertion must leave `before` unset, or a frame that changed nothing would look
    // like an edit.
    EXPECT_EQ(buffer.insert_text("", 0), 0u);
    EXPECT_FALSE(model->before);
    // Two Cyrillic letters are four bytes in UTF-8, but the result counts characters.
    EXPECT_EQ(buffer.insert_text("Ўз", 5), 2u);
    EXPECT_EQ(buffer.text(), "SalomЎз\ndunyo");
    ASSERT_TRUE(model->before);
    // Holds the text from before the first change, not the latest one, so a whole frame can be
    // undone at once.
    EXPECT_EQ(doc::edit::flow_text(*model->before), "Salom\ndunyo");
    buffer.delete_char_range(7, 8);  // the paragraph end joins them
    EXPECT_EQ(buffer.text(), "SalomЎзdunyo");
    EXPECT_EQ(model->paragraphs.size(), 1u);
    EXPECT_EQ(model->kind, 2);
    EXPECT_EQ(buffer.take(), "SalomЎзdunyo");
    EXPECT_EQ(buffer.text(), "");
    // Taking the text leaves one empty paragraph behind, as a story is never without one.
    EXPECT_EQ(model->paragraphs.size(), 1u);

    StoryBuffer read_only(model, false);
    EXPECT_EQ(read_only.insert_text("x", 0), 0u);
    EXPECT_EQ(read_only.text(), "");
}

TEST(StoryBuffer, TypingStyleIsConsumedByTheFirstInsertion) {
    auto model = std::make_shared<StoryModel>();
    model->paragraphs = {doc::Paragraph::plain("ab")};
    doc::RunStyle bold;
    bold.bold = true;
    model->typing_style = bold;
    StoryBuffer buffer(model, true);
    buffer.insert_text("X", 1);
    // Goes in front of the bold "X" and must come out plain, because the first insertion used the
    // typing style up. The text becomes "YaXb", with "X" ending at offset 3.
    buffer.insert_text("Y", 0);
    EXPECT_EQ(buffer.text(), "YaXb");
    EXPECT_FALSE(doc::edit::style_at(model->paragraphs, 1).bold);  // after Y
    EXPECT_TRUE(doc::edit::style_at(model->paragraphs, 3).bold);   // after X
}

TEST(StoryFrames, TypingAWordThenABlankThenALetterGivesThreeSteps) {
    RichEditor editor(doc::Document::from_paragraphs({doc::Paragraph{}}), 1);
    editor.focus_start();
    // "a" and "b" join into one step, the blank starts a second and "c" a third, so the undos
    // below stop at "ab ", "ab" and the empty text.
    for (const char* c : {"a", "b", " ", "c"})
        type(editor, story::Body{0}, c);
    EXPECT_EQ(text_of(editor, story::Body{0}), "ab c");
    EXPECT_EQ(editor.history().undo_depth(), 3u);
    EXPECT_TRUE(editor.is_dirty());
    editor.undo();
    EXPECT_EQ(text_of(editor, story::Body{0}), "ab ");
    editor.undo();
    EXPECT_EQ(text_of(editor, story::Body{0}), "ab");
    editor.undo();
    EXPECT_EQ(text_of(editor, story::Body{0}), "");
}

TEST(StoryFrames, StepsOfPastesDeletesAndStories) {
    struct Case {
        const char* name;
        std::function<void(RichEditor&)> edits;
        std::size_t steps;
    };
    const StoryId cell0 = story::Cell{1, 0, 0}, cell1 = story::Cell{1, 0, 1};
    // Steps join when input of the same sort goes on in the same story. Two backspaces make one
    // step, while a paste or a deletion after typing makes a second. In the cells "x" and "y"
    // join, but "z" is in another cell and starts its own.
    const Case cases[] = {
        {"paste after typing", [](RichEditor& e) { type(e, story::Body{0}, "x"), type(e, story::Body{0}, "pasted"); }, 2},
        {"backspace twice", [](RichEditor& e) { backspace(e, story::Body{0}), backspace(e, story::Body{0}); }, 1},
        {"delete after typing", [](RichEditor& e) { type(e, story::Body{0}, "x"), backspace(e, story::Body{0}); }, 2},
        {"typing in another story",
         [&](RichEditor& e) { type(e, cell0, "x"), type(e, cell0, "y"), type(e, cell1, "z"); }, 2},
        {"a frame that changes nothing", [](RichEditor& e) { type(e, story::Body{0}, ""); }, 0},
    };
    for (const auto& c : cases) {
        RichEditor editor(flows_around_table(), 1);
        editor.set_caret(story::Body{0}, {6, 6});
        c.edits(editor);
        EXPECT_EQ(editor.history().undo_depth(), c.steps) << c.name;
    }
}

TEST(StoryFrames, EnterInTheFirstFlowKeepsTheTableAfterIt) {
    RichEditor editor(flows_around_table(), 1);
    editor.set_caret(story::Body{0}, {3, 3});
    type(editor, story::Body{0}, "\n");
    const auto& blocks = editor.document().blocks;
    // Enter turns "Before" into two paragraphs, so the table moves from block 1 to 2 and "After"
    // from 2 to 3. Story ids carry block indices, so ids from before the edit no longer fit.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(text_of(editor, story::Body{0}), "Bef\nore");
    ASSERT_TRUE(std::holds_alternative<doc::Table>(blocks[2]));
    EXPECT_EQ(text_of(editor, story::Cell{2, 1, 1}), "r1c1");
    EXPECT_EQ(text_of(editor, story::Body{3}), "After");
    editor.undo();
    EXPECT_EQ(editor.document(), RichEditor(flows_around_table(), 1).document());
}

TEST(StoryFrames, StoriesListFlowsCellsThenNotes) {
    RichEditor editor(flows_around_table(), 1);
    // Ids follow the order of the blocks: the first flow, the table's cells row by row, then the
    // flow behind the table. The note comes last.
    const std::vector<StoryId> expected{story::Body{0},       story::Cell{1, 0, 0}, story::Cell{1, 0, 1},
                                        story::Cell{1, 1, 0}, story::Cell{1, 1, 1}, story::Body{2},
                                        story::Note{0}};
    EXPECT_EQ(editor.stories(), expected);
}

TEST(StoryFrames, PutStoryKeepsAParagraphAndIgnoresMissingBands) {
    RichEditor editor(flows_around_table(), 1);
    editor.put_story(story::Note{0}, {});
    // An empty list still leaves one empty paragraph, so the note keeps a place for the caret.
    EXPECT_EQ(editor.document().notes[0].paragraphs, std::vector<doc::Paragraph>{doc::Paragraph{}});
    const doc::Document before = editor.document();
    // None of these three calls may change anything: the document has no such header, block 0 is a
    // paragraph and not a table, and a body flow is not written through put_story.
    editor.put_story(story::Header{true}, {doc::Paragraph::plain("x")});
    editor.put_story(story::Cell{0, 0, 0}, {doc::Paragraph::plain("x")});
    editor.put_story(story::Body{0}, {doc::Paragraph::plain("x")});
    EXPECT_EQ(editor.document(), before);
    EXPECT_EQ(text_of(editor, story::Header{true}), "?");
}

TEST(StoryFrames, ACutFillsTheClipFromTheTextBeforeIt) {
    RichEditor editor(flows_around_table(), 1);
    editor.set_caret(story::Body{0}, {1, 4});
    // Set before the frame, which then deletes the selected text. By the time the frame ends,
    // "efo" is found only in the state kept from before it.
    editor.set_copy_requested(true);
    frame(editor, story::Body{0}, [](StoryBuffer& buffer, Range& selection) {
        buffer.delete_char_range(selection.start, selection.end);
        selection = {selection.start, selection.start};
    });
    ASSERT_TRUE(editor.clip());
    EXPECT_EQ(editor.clip()->text, "efo");
    EXPECT_EQ(text_of(editor, story::Body{0}), "Bre");
    // The request is spent by this frame, so a later deletion does not overwrite the clip.
    EXPECT_FALSE(editor.copy_requested());
}

TEST(StoryFrames, ASelectRequestReachesOnlyItsStoryOnce) {
    RichEditor editor(flows_around_table(), 1);
    editor.focus_start();
    // Another story asking first gets nothing and must not use the request up; the next call shows
    // it is still there for Body{0}.
    EXPECT_FALSE(editor.story_input(story::Body{2}, 100, 1).select);
    auto input = editor.story_input(story::Body{0}, 100, 1);
    ASSERT_TRUE(input.select);
    EXPECT_EQ(*input.select, (Range{0, 0}));
    EXPECT_FALSE(editor.story_input(story::Body{0}, 100, 1).select);
    EXPECT_NE(input.id, editor.story_input(story::Body{2}, 100, 1).id);
    // The input's id stays the same from one call to the next for one story and differs between
    // stories.
    EXPECT_EQ(input.id, editor.story_input(story::Body{0}, 100, 1).id);
}

// ---- Sections ----

// Three sections of two paragraphs, each with a header of its own. The flow:
// "One a.\nOne b.\nTwo a.\nTwo b.\nThree a.\nThree b.", the first section
// ending at 13, the second at 27.
doc::Document three_sections() {
    auto headed = [](std::string_view head) {
        doc::Section section;
        section.bands.header = {doc::Paragraph::plain(head)};
        return section;
    };
    auto document = doc::Document::from_paragraphs(
        {doc::Paragraph::plain("One a."), doc::Paragraph::plain("One b."), doc::Paragraph::plain("Two a."),
         doc::Paragraph::plain("Two b."), doc::Paragraph::plain("Three a."), doc::Paragraph::plain("Three b.")});
    // The numbers are the block index just past each section: blocks 0 and 1 belong to the first,
    // 2 and 3 to the second. The last section has no stored end and runs to the end of the
    // document.
    document.earlier_sections = {{headed("Head one"), 2}, {headed("Head two"), 4}};
    document.section = headed("Head three");
    return document;
}

// Each section's header and the text of its first block.
std::vector<std::string> section_firsts(const doc::Document& document) {
    // section_starts() leaves out the first section, so 0 is put in front to make the starts line
    // up with the sections by index.
    std::vector<std::size_t> starts{0};
    std::ranges::copy(document.section_starts(), std::back_inserter(starts));
    const auto sections = document.sections();
    std::vector<std::string> out;
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const auto& header = sections[k]->bands.header;
        // A start past the last block, or one that falls on a table, gives "?" instead of a
        // paragraph's text.
        const auto* first = starts[k] < document.blocks.size() ? std::get_if<doc::Paragraph>(&document.blocks[starts[k]])
                                                               : nullptr;
        out.push_back((header.empty() ? "?" : header[0].text()) + ": " + (first ? first->text() : "?"));
    }
    return out;
}

class Sections : public testing::Test {
protected:
    // Runs once before the first test of this suite, so reading and writing find the formats in
    // the shared registry.
    static void SetUpTestSuite() {
        auto& registry = doc::FormatRegistry::shared();
        doc::docx::install_reader(registry);
        doc::docx::install_writer(registry);
        doc::odt::install(registry);
        doc::rtf::install(registry);
    }
    test_support::TempDir m_dir;
};

TEST_F(Sections, EditsBeforeAndAtTheirEndsKeepEachSectionsFirstParagraph) {
    RichEditor editor(three_sections(), 1);
    const doc::Document original = editor.document();
    const StoryId body = story::Body{0};
    // The caret put where a click puts it, after the frame that took the last command's.
    auto place = [&](std::size_t at) {
        // A frame prefers a waiting request to the caret, so a request left by the last command
        // would send the next edit to the old place.
        editor.take_select_request();
        editor.set_caret(body, {at, at});
    };
    // Enter at the end of the first section's last paragraph, and a line there.
    place(13);
    type(editor, body, "\n");
    type(editor, body, "New.");
    // A line given at the end of the second section's through the command.
    place(32);
    editor.apply(command::InsertText{"\nEnd."});
    // The last section's two paragraphs joined.
    place(47);
    backspace(editor, body);
    // A table after the first paragraph.
    place(6);
    editor.apply(command::InsertTable{1, 1});
    const doc::Document edited = editor.document();
    const std::vector<std::string> firsts{"Head one: One a.", "Head two: Two a.", "Head three: Three a.Three b."};
    ASSERT_EQ(section_firsts(edited), firsts);
    // The first section now holds "One a.", "One b.", "New." and the table; the fifth block is one
    // more that the table command puts in. "Two a.", "Two b." and "End." make the second end at 8.
    EXPECT_EQ(edited.section_starts(), (std::vector<std::size_t>{5, 8}));

    // Undone and done again, the ends are where they were each time.
    for (int i = 0; i < 10 && editor.document().blocks != original.blocks; ++i)
        editor.undo();
    EXPECT_EQ(editor.document(), original);
    for (int i = 0; i < 10 && editor.document().blocks != edited.blocks; ++i)
        editor.redo();
    EXPECT_EQ(editor.document().earlier_sections, edited.earlier_sections);

    // Saved, each format reads back the sections where they are now, and
    // LibreOffice prints each on pages of its own header.
    const std::vector<std::vector<std::string>> pages{{"Head", "one", "One", "a", "One", "b", "New"},
                                                      {"Head", "two", "Two", "a", "Two", "b", "End"},
                                                      {"Head", "three", "Three", "a", "Three", "b"}};
    for (auto [format, extension] : {std::pair{doc::DocFormat::Odt, "odt"}, std::pair{doc::DocFormat::Rtf, "rtf"},
                                     std::pair{doc::DocFormat::Docx, "docx"}}) {
        auto bytes = doc::write(editor.document(), format);
        ASSERT_TRUE(bytes) << extension;
        auto read = doc::read(*bytes, format);
        ASSERT_TRUE(read) << extension;
        EXPECT_EQ(section_firsts(*read), firsts) << extension;
        const auto path = m_dir / fmt::format("edited.{}", extension);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                    std::streamsize(bytes->size()));
        auto pdf = test_support::soffice_convert(m_dir.path(), path, "pdf", "pdf", m_dir / extension);
        ASSERT_TRUE(pdf) << extension;
        // pdftotext counts pages from 1, and giving the same number as first and last page takes
        // out just that page.
        for (std::size_t page = 0; page < pages.size(); ++page)
            EXPECT_EQ(test_support::words(test_support::shell(
                          fmt::format("pdftotext -f {0} -l {0} '{1}' -", page + 1, pdf->string()))),
                      pages[page])
                << extension << " page " << page + 1;
    }
}

TEST_F(Sections, ADeletionAcrossAnEndLetsTheNextSectionGoOnFromWhereItBegan) {
    struct Case {
        const char* name;
        Range deleted;
        std::vector<std::string> firsts;
    };
    // What is left of a joined paragraph goes to the section in which the deletion ended. For
    // 9..16, "On" from the first section meets "o a." from the second and "Ono a." opens section
    // two. With 9..30 both ends are gone, and the second section with its header goes too. For
    // 7..13 the end stays, so an emptied paragraph still closes the first section.
    const Case cases[] = {
        {"across one end", {9, 16}, {"Head one: One a.", "Head two: Ono a.", "Head three: Three a."}},
        {"across two ends", {9, 30}, {"Head one: One a.", "Head three: Onree a."}},
        {"a whole section and its end", {14, 28}, {"Head one: One a.", "Head three: Three a."}},
        {"from the start across an end", {0, 16}, {"Head two: o a.", "Head three: Three a."}},
        {"a section's last paragraph without its end", {7, 13}, {"Head one: One a.", "Head two: Two a.", "Head three: Three a."}},
    };
    for (const auto& c : cases) {
        RichEditor editor(three_sections(), 1);
        editor.set_caret(story::Body{0}, c.deleted);
        // The whole deletion is one frame and so one step, which lets the single undo below bring
        // back text and sections together.
        frame(editor, story::Body{0}, [](StoryBuffer& buffer, Range& selection) {
            buffer.delete_char_range(selection.start, selection.end);
            selection = {selection.start, selection.start};
        });
        EXPECT_EQ(section_firsts(editor.document()), c.firsts) << c.name;
        // The sections as they are now are what RTF carries.
        auto bytes = doc::write(editor.document(), doc::DocFormat::Rtf);
        ASSERT_TRUE(bytes);
        auto read = doc::read(*bytes, doc::DocFormat::Rtf);
        ASSERT_TRUE(read);
        EXPECT_EQ(section_firsts(*read), c.firsts) << c.name;
        editor.undo();
        EXPECT_EQ(editor.document(), RichEditor(three_sections(), 1).document()) << c.name;
    }
}

// A DOCX saved as DOCX keeps its paragraphs' own section properties: a
// paragraph split in two where its section ends ends it once, after both.
TEST_F(Sections, AParagraphSplitWhereItsDocxSectionEndsEndsItOnce) {
    doc::docx::testing_fixture::Fixture fixture;
    // The section properties inside the first paragraph end a section with that paragraph; those
    // at the end of the body are for the last section. DOCX measures in twentieths of a point, so
    // a width of 8000 is read as 400.
    fixture.body = R"(<w:p><w:pPr><w:sectPr><w:pgSz w:w="8000" w:h="12000"/></w:sectPr></w:pPr>)"
                   R"(<w:r><w:t>Section one.</w:t></w:r></w:p><w:p><w:r><w:t>Section two.</w:t></w:r></w:p><w:sectPr/>)";
    const std::string bytes = fixture.bytes();
    // "Section one." is twelve characters long. At 12 the split leaves an empty second paragraph,
    // at 8 it gives "Section " and "one.".
    for (std::size_t at : {12u, 8u}) {
        auto document = doc::read(std::as_bytes(std::span(bytes)), doc::DocFormat::Docx);
        ASSERT_TRUE(document);
        RichEditor editor(std::move(*document), 1);
        editor.set_caret(story::Body{0}, {at, at});
        type(editor, story::Body{0}, "\n");
        auto written = doc::write(editor.document(), doc::DocFormat::Docx);
        ASSERT_TRUE(written);
        auto read = doc::read(*written, doc::DocFormat::Docx);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->earlier_sections.size(), 1u) << at;
        // Both halves belong to the first section, so its end moves from 1 to 2. If each half kept
        // the section properties, two earlier sections would be read back.
        EXPECT_EQ(read->earlier_sections[0].end, 2u) << at;
        EXPECT_EQ(read->earlier_sections[0].section.page.width, 400.0f) << at;
        EXPECT_EQ(read->earlier_sections, editor.document().earlier_sections) << at;
    }
}

} // namespace
} // namespace app::editor::rich
