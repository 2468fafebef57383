// A Markdown file saved as Markdown: the blocks the user did not change come
// back byte for byte, whatever this program's own form of them would be.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ranges>
#include <span>
#include <string>

#include "core/document/edit.hpp"
#include "core/document/io.hpp"
#include "core/markdown/markdown.hpp"
#include "core/plain_text/plain_text.hpp"

namespace core::document::markdown {
namespace {

// Gives each test a registry of its own, holding plain text and Markdown, which reading, saving
// and the loss check share. A test reads bytes into a Document, changes the model directly, then
// compares the saved bytes with the expected file.
class MarkdownKeep : public testing::Test {
protected:
    void SetUp() override {
        text::install(m_registry);
        install(m_registry);
    }
    // Takes raw bytes, so encoding, byte order mark and line ends are left for the reader to find,
    // which the utf8_bom, windows_1251 and crlf cases depend on. A failed read is recorded as a
    // failure and gives an empty Document.
    Document read_md(std::string_view bytes) {
        auto document = read(std::as_bytes(std::span(bytes)), DocFormat::Markdown, m_registry);
        EXPECT_TRUE(document.has_value());
        return document.value_or(Document{});
    }
    // The string is built from pointer and size, so the comparison covers every byte, carriage
    // returns and bytes above 0x7F included. A failed save is recorded and gives an empty string.
    std::string write_md(const Document& document) {
        auto bytes = write(document, DocFormat::Markdown, Unencodable::Replace, m_registry);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
    }
    // Asks what a Markdown save of the document as it stands now would lose, so the answer can
    // change after each edit.
    Losses losses(const Document& document) { return losses_as(document, DocFormat::Markdown, m_registry); }

    FormatRegistry m_registry;
};

// The number counts blocks of the model, not lines: in "- a\n- b\n" each item is a block and b is
// block 1. A number past the end or a block that is no paragraph throws, so a wrong index in a
// case fails the test and does not edit something else.
Paragraph& paragraph_at(Document& document, std::size_t block) { return std::get<Paragraph>(document.blocks.at(block)); }

// The word takes the style of the last run, so text added to a code block stays code and is saved
// inside its fence. The paragraph must have at least one run.
void append_word(Paragraph& paragraph, std::string_view word) { paragraph.push_text(word, paragraph.runs.back().style); }

// Types `word` in front of the first `anchor`, in the anchor's run and style.
void type_before(Paragraph& paragraph, std::string_view anchor, std::string_view word) {
    // Each run is searched by itself, so an anchor split between two styles is not found. In "A
    // wrapped _paragraph_" the anchor "paragraph" lies in the emphasised run, which makes the
    // typed "long " emphasised too and gives "_long paragraph_". Only the first match counts:
    // line_break_typed asks for "half." with its full stop because "half" alone would match in
    // "First half".
    for (Run& run : paragraph.runs) {
        if (auto at = run.text.find(anchor); at != std::string::npos) {
            run.text.insert(at, word);
            return;
        }
    }
    // Without this a mistyped anchor would leave the document unedited and show only as a puzzling
    // difference in the saved text.
    ADD_FAILURE() << "no " << anchor;
}

// Takes out the first match that lies within one run. A line end inside a paragraph reads as a
// space, so erasing "three " from "One two three\nfour (five)" takes the line end with it, and the
// save has one line: "One two four (five)".
void erase(Paragraph& paragraph, std::string_view text) {
    for (Run& run : paragraph.runs) {
        if (auto at = run.text.find(text); at != std::string::npos) {
            run.text.erase(at, text.size());
            return;
        }
    }
    ADD_FAILURE() << "no " << text;
}

// Levels count from 0, so level 1 is a child of a top item. The item is built here and not read,
// so it has no marker or indentation of its own: the expected files show it taking those of the
// items around it, "  - sub c" among dashes and "  * new" under a star.
Paragraph item(std::string_view text, std::uint8_t level) {
    Paragraph paragraph = Paragraph::plain(text);
    paragraph.format.list = ListItem{ListKind::Bullet, level};
    return paragraph;
}

// The text is both the input and the expected output; the name only labels a failure.
struct Unedited {
    const char* name;
    std::string text;
};

// Each of these is written differently by this program, so a save that
// wrote its own form would change the file.
const Unedited unedited[] = {
    {"loose_numbered_list", "1.  one\n2.  two\n\n3.  three\n"},
    {"padded_table", "| a   |  b |\n|:----|---:|\n| 1   |  2 |\n"},
    {"escapes", "Text (Lv 1) and a_b and 2 * 3 \\* 4.\n"},
    {"deep_heading", "#### Four\n\nText under it.\n"},
    {"autolink_and_inline_html", "See <https://example.org> and <b>bold</b> <!-- note -->.\n"},
    {"indented_code", "Before:\n\n    int x = 1;\n        indented();\n\nAfter.\n"},
    {"fenced_code", "~~~ python\nprint(1)\n\nprint(2)\n~~~\n\n```\nplain\n```\n"},
    {"reference_links", "A [link][ref] and [another].\n\n[ref]: https://example.org \"Title\"\n[another]: <docs/a b.md>\n"},
    {"setext_and_rules", "Title\n=====\n\nSub\n---\n\n***\n\n* star item\n+ plus item\n"},
    {"footnotes", "Text[^note] and more[^2].\n\n[^note]: The note,\n    on two lines.\n\n[^2]: Second.\n"},
    {"quote_and_nested_list", "> quoted\nlazy line\n\n- a\n  - b\n    - c\n- d\n"},
    {"no_final_newline", "# Title\n\nLast line"},
    {"extra_blank_lines", "\n\nFirst\n\n\n\nSecond\n\n\n"},
    {"crlf", "# Title\r\n\r\n1.  one\r\n2.  two\r\n\r\n| a |  b |\r\n|---|---|\r\n| 1 | 2 |\r\n"},
    {"mixed_line_ends", "One\r\ntwo\n\nThree (3)\r\n"},
    {"utf8_bom", "\xEF\xBB\xBF# Sarlavha\n\nQo\xCA\xBBshiq (Lv 1)\n"},
    // "Привет (мир)" and a heading "Заголовок" in windows-1251.
    {"windows_1251",
     "# \xC7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA\n\n\xCF\xF0\xE8\xE2\xE5\xF2 (\xEC\xE8\xF0) \xE8 \xE5\xF9\xB8 "
     "\xEE\xE4\xED\xE0 \xF1\xF2\xF0\xEE\xEA\xE0 \xF2\xE5\xEA\xF1\xF2\xE0 \xED\xE0 \xF0\xF3\xF1\xF1\xEA\xEE\xEC.\n"},
    {"page_break_and_html_block", "Text\n\n\\pagebreak\n\n<div class=\"note\">\n  <p>raw</p>\n</div>\n\nEnd\n"},
    {"items_quotes_and_tags_holding_blocks",
     " * one\n\n  * two\n\n- - a\n  - b\n1. 1. c\n- > e\n\n> quote\n>\n>     code\n>\n> after\n\n"
     "<Listing caption=\"A `Vec<T>` x\">\n\n[`name`][ref][^1]\n\n</Listing>\n\n[ref]: http://x\n[^1]: note\n\n        code\n"},
};

// What must come back includes things that are layout and not content: padding in tables, the
// number of blank lines, a missing final newline, and line ends that differ within one file, as in
// mixed_line_ends.
TEST_F(MarkdownKeep, UneditedFilesSaveByteForByte) {
    for (const auto& [name, text] : unedited) {
        SCOPED_TRACE(name);
        Document document = read_md(text);
        EXPECT_EQ(write_md(document), text);
        // A second save of the same document is the same.
        EXPECT_EQ(write_md(document), text);
        // Nothing is written anew in an unedited file, so even a link title or an HTML comment
        // counts as no loss.
        EXPECT_TRUE(losses(document).empty());
    }
}

// One edit of the model and the file it must lead to. The loops below unpack the fields by
// position, so their order here matters. The expected file is also read back, so it has to be a
// full Markdown file that gives the edited blocks again.
struct Edit {
    const char* name;
    std::string before;
    std::function<void(Document&)> edit;
    std::string after;
};

// Edits at the end of a block, and blocks removed, added or swapped. The text around each is
// chosen to show a rewrite: in middle_item the two spaces after "a" must outlast the edit of "b",
// and in block_deleted one blank line is left between the headings, not two.
const Edit edits[] = {
    {"word_at_the_end", "1.  one\n2.  two\n\n| a   |  b |\n|:----|---:|\n| 1   |  2 |\n\nLast (Lv 1) line.\n",
     [](Document& d) { append_word(paragraph_at(d, d.blocks.size() - 1), " word"); },
     "1.  one\n2.  two\n\n| a   |  b |\n|:----|---:|\n| 1   |  2 |\n\nLast (Lv 1) line. word\n"},
    {"middle_item", "- a  \n- b\n- c (x)\n",
     [](Document& d) { append_word(paragraph_at(d, 1), "2"); }, "- a  \n- b2\n- c (x)\n"},
    {"block_deleted", "#### One\n\nTwo (2)\n\n#### Three\n",
     [](Document& d) { d.blocks.erase(d.blocks.begin() + 1); }, "#### One\n\n#### Three\n"},
    {"block_inserted", "#### One\n\n#### Three\n",
     [](Document& d) { d.blocks.insert(d.blocks.begin() + 1, Paragraph::plain("Two")); }, "#### One\n\nTwo\n\n#### Three\n"},
    {"blocks_swapped", "#### One\n\n* two\n",
     [](Document& d) { std::swap(d.blocks[0], d.blocks[1]); }, "* two\n\n#### One\n"},
    {"edited_in_crlf", "Keep  (this)\r\n\r\nEdit\r\n",
     [](Document& d) { append_word(paragraph_at(d, 1), "ed"); }, "Keep  (this)\r\n\r\nEdited\r\n"},
    {"note_edited", "Text[^n] (a).\n\n[^n]: Note.\n",
     [](Document& d) { append_word(d.notes.at(0).paragraphs.at(0), ".."); }, "Text[^n] (a).\n\n[^n]: Note...\n"},
    {"code_line_edited", "Intro (1)\n\n```js\nlet a;\n```\n",
     [](Document& d) { append_word(paragraph_at(d, 1), " // b"); }, "Intro (1)\n\n```js\nlet a; // b\n```\n"},
    // A change of style alone is an edit of its block too.
    {"code_span_undone", "Use `make` here.\n\nNext (1).\n",
     [](Document& d) {
         Paragraph& p = paragraph_at(d, 0);
         Paragraph plain;
         for (const Run& run : p.runs)
             plain.push_text(run.text, {});
         // Only the runs are replaced, so the paragraph keeps its other fields and the lost code
         // style is the sole change; the text reads the same before and after.
         p.runs = plain.runs;
     },
     "Use make here.\n\nNext (1).\n"},
    {"note_with_code_edited", "Text[^n].\n\n[^n]: Note.\n\n        code\n",
     [](Document& d) { append_word(d.notes.at(0).paragraphs.at(0), ".."); },
     "Text[^n].\n\n[^n]: Note...\n\n        code\n"},
    {"note_of_code_alone_edited", "Text[^n].\n\n[^n]:\n\n        code\n          more\n",
     [](Document& d) { append_word(d.notes.at(0).paragraphs.at(0), "!"); },
     "Text[^n].\n\n[^n]:\n\n        code\n          more!\n"},
    {"after_items_holding_blocks", " * one (1)\n\n  * two\n- - a\n\n> q\n>\n>     code\n\n<Box a=\"`<`\">\n\nEdit\n",
     [](Document& d) { append_word(paragraph_at(d, d.blocks.size() - 1), "ed"); },
     " * one (1)\n\n  * two\n- - a\n\n> q\n>\n>     code\n\n<Box a=\"`<`\">\n\nEdited\n"},
};

// An edited block written again follows its own text as read: an item its
// indentation and marker, a paragraph its lines and delimiters.
const Edit in_place[] = {
    {"nested_item_of_two_spaces", "- top\n  - sub a\n  - sub b\n",
     [](Document& d) { append_word(paragraph_at(d, 2), " word"); }, "- top\n  - sub a\n  - sub b word\n"},
    {"item_inserted_among_two_space_items", "- top\n  - sub a\n  - sub b\n\nEnd\n",
     [](Document& d) { d.blocks.insert(d.blocks.begin() + 3, item("sub c", 1)); },
     "- top\n  - sub a\n  - sub b\n  - sub c\n\nEnd\n"},
    {"child_of_a_star_item", "* top\n\n  * sub a\n",
     [](Document& d) { d.blocks.insert(d.blocks.begin() + 1, item("new", 1)); }, "* top\n\n  * new\n\n  * sub a\n"},
    {"second_paragraph_of_an_item", "1. First (one).\n\n   Second paragraph.\n\n2. Next.\n",
     [](Document& d) { append_word(paragraph_at(d, 1), " word"); },
     "1. First (one).\n\n   Second paragraph. word\n\n2. Next.\n"},
    {"second_paragraph_of_a_nested_item", "- a\n  - b\n\n    more of b\n- c\n",
     [](Document& d) { append_word(paragraph_at(d, 2), " word"); }, "- a\n  - b\n\n    more of b word\n- c\n"},
    {"numbered_item_padded", "1.  one (1)\n2.  two\n",
     [](Document& d) { append_word(paragraph_at(d, 1), " more"); }, "1.  one (1)\n2.  two more\n"},
    {"wrapped_paragraph", "A wrapped _paragraph_ (or two)\nof text, kept *as* it is\nwritten.\n",
     [](Document& d) { type_before(paragraph_at(d, 0), "text", "new "); },
     "A wrapped _paragraph_ (or two)\nof new text, kept *as* it is\nwritten.\n"},
    {"word_typed_in_emphasis", "A wrapped _paragraph_ (or two)\nof text.\n",
     [](Document& d) { type_before(paragraph_at(d, 0), "paragraph", "long "); },
     "A wrapped _long paragraph_ (or two)\nof text.\n"},
    {"word_deleted", "One two three\nfour (five)\n",
     [](Document& d) { erase(paragraph_at(d, 0), "three "); }, "One two four (five)\n"},
    {"markup_typed", "Plain words\non two lines.\n",
     [](Document& d) { type_before(paragraph_at(d, 0), "on", "a*b [c] "); }, "Plain words\na\\*b \\[c\\] on two lines.\n"},
    {"line_break_typed", "First half\nsecond half.\n",
     [](Document& d) { type_before(paragraph_at(d, 0), "half.", "\u2028"); }, "First half\nsecond \\\nhalf.\n"},
    {"wrapped_nested_item", "- top\n  - sub item that\n    wraps (here)\n",
     [](Document& d) { type_before(paragraph_at(d, 1), "(here)", "well "); }, "- top\n  - sub item that\n    wraps well (here)\n"},
    {"quote_of_two_lines", "> quoted (text)\n> on two lines\n",
     [](Document& d) { type_before(paragraph_at(d, 0), "two", "just "); }, "> quoted (text)\n> on just two lines\n"},
    {"item_with_a_reference_link", "  * Fixed a fault in `parse()`\n    code.\n    ([CVE-1])\n\n[CVE-1]: https://example.org/1\n",
     [](Document& d) { type_before(paragraph_at(d, 0), "code", "its "); },
     "  * Fixed a fault in `parse()`\n    its code.\n    ([CVE-1])\n\n[CVE-1]: https://example.org/1\n"},
    {"item_indented_four_under_a_number", "2. Two\nlazy\n    * deep item\n    wrapped\n        * deeper\n3. Three\n",
     [](Document& d) { append_word(paragraph_at(d, 1), " word"); },
     "2. Two\nlazy\n    * deep item\n    wrapped word\n        * deeper\n3. Three\n"},
    {"brackets_that_define_nothing", "A [link](u)\nhere ([x])\n\n[no]: \n\n[x]: https://example.org\n",
     [](Document& d) { append_word(paragraph_at(d, 0), " now"); },
     "A [link](u)\nhere ([x]) now\n\n[no]: \n\n[x]: https://example.org\n"},
    {"setext_heading", "Head (x)\n========\n\nText\n",
     [](Document& d) { append_word(paragraph_at(d, 0), " more"); }, "Head (x) more\n========\n\nText\n"},
    // What the source's text cannot take is written in this program's form, and only that block.
    {"word_made_bold", "Keep (this)\n\nA _word_ (here)\nwrapped.\n\nAnd (this).\n",
     [](Document& d) {
         // A bold run in front needs delimiters the source has no place for, so this block alone
         // changes form: "_word_" becomes "*word*", "(here)" gets backslashes and the two lines
         // become one. "(this)" in the blocks before and after stays as typed.
         Paragraph& p = paragraph_at(d, 1);
         RunStyle bold;
         bold.bold = true;
         p.runs.insert(p.runs.begin(), Run::plain("Bold", bold));
     },
     "Keep (this)\n\n**Bold**A *word* \\(here\\) wrapped.\n\nAnd (this).\n"},
};

TEST_F(MarkdownKeep, AnEditChangesOnlyItsBlock) {
    // The two tables have different lengths and so different array types; as spans they share one
    // type and can be joined into a single loop.
    for (const auto& [name, before, edit, after] : std::views::join(std::array{std::span<const Edit>(edits), std::span<const Edit>(in_place)})) {
        SCOPED_TRACE(name);
        Document document = read_md(before);
        // The edit writes straight into the model and nothing reports which block it touched, so
        // the save has to find that out by itself.
        edit(document);
        EXPECT_EQ(write_md(document), after);
        // What the save wrote reads back as the edited document.
        Document again = read_md(after);
        // A block built in code, as in block_inserted, must equal the same block read from a file.
        // Only blocks are compared here: when a case edits a footnote, the check of the saved
        // bytes is what covers the note's text.
        EXPECT_EQ(again.blocks, document.blocks);
    }
}

// Blocks whose edit once moved them or the text around them: each is
// written back where it stood, with nothing to warn of.
TEST_F(MarkdownKeep, AnEditedBlockStaysWhereItStood) {
    // Makes an edit that adds " more" to the given block, a paragraph as well as code. The number
    // is captured by value because the edit runs after this call has returned.
    auto code_line = [](std::size_t block) {
        return [block](Document& d) { append_word(paragraph_at(d, block), " more"); };
    };
    // Footnotes are held apart from the blocks and do not count in the numbers: in
    // code_right_after_a_list the items are 0 and 1 and the code is 2, while in
    // paragraph_with_a_footnote the text is 0, whatever its note holds.
    const Edit cases[] = {
        {"code_right_after_a_list", "- one\n- two\n```\nx = 1\n```\n\nEnd (1).\n", code_line(2),
         "- one\n- two\n```\nx = 1 more\n```\n\nEnd (1).\n"},
        {"code_of_lines_after_a_list", "1. one\n~~~ sh\nls  -l\n\ncd /\n~~~\n", code_line(1),
         "1. one\n~~~ sh\nls  -l\n\ncd / more\n~~~\n"},
        {"paragraph_with_a_footnote", "A note[^n] here.\n\n[^n]: The note.\n\n        note code\n\nAfter (1).\n", code_line(0),
         "A note[^n] here. more\n\n[^n]: The note.\n\n        note code\n\nAfter (1).\n"},
        {"indented_code_in_a_quote", "> Quoted:\n>\n>     code line\n>     next\n\nAfter.\n", code_line(1),
         "> Quoted:\n>\n>     code line\n>     next more\n\nAfter.\n"},
        {"aligned_table_cell", "Prices:\n\n| Item | Cost |\n| :--- | ---: |\n| Pens |   12 |\n| Ink \\| pad |    3 |\n",
         [](Document& d) {
             // Row 0 is the header and the line of dashes is no row, so row 2 is the "Ink" one.
             // Its "\\|" must still be escaped after the edit, or the cell would be split in two.
             auto& cell = std::get<Table>(d.blocks.at(1)).rows.at(2).cells.at(0).paragraphs.at(0);
             append_word(cell, " more");
         },
         "Prices:\n\n| Item | Cost |\n| :--- | ---: |\n| Pens |   12 |\n| Ink \\| pad more |    3 |\n"},
        {"padded_table_cell_beside_a_note", "| OS    | Kernel         |\n| ----- | -------------- |\n| Linux | >= 4.18[^1]    |\n| BSD   | >= 12 (native) |\n\n[^1]: Older ones may work.\n",
         [](Document& d) {
             // The cell keeps the padding it had, so "BSD   " becomes "BSD more   " and its row
             // grows wider than the others; the table is not lined up again, as that would change
             // rows nobody edited.
             auto& cell = std::get<Table>(d.blocks.at(0)).rows.at(2).cells.at(0).paragraphs.at(0);
             append_word(cell, " more");
         },
         "| OS    | Kernel         |\n| ----- | -------------- |\n| Linux | >= 4.18[^1]    |\n| BSD more   | >= 12 (native) |\n\n[^1]: Older ones may work.\n"},
        // Typed at a cell's end: the cell's text as written, the typed word escaped only where it must be.
        {"table_cell_with_code_and_parentheses", "| Case | Verdict |\n| --- | --- |\n| borrow | disallowed (\"owns `T`\") |\n",
         [](Document& d) {
             // The last run is the text after the code span, so the word lands outside the
             // backticks. It is typed with no space before it, and the quotes and parentheses
             // beside it must not gain backslashes.
             append_word(std::get<Table>(d.blocks.at(0)).rows.at(1).cells.at(1).paragraphs.at(0), "Zqx");
         },
         "| Case | Verdict |\n| --- | --- |\n| borrow | disallowed (\"owns `T`\")Zqx |\n"},
        {"table_cell_typed_with_markup", "| a | b |\n|---|---|\n| x_y (1) | [z] |\n",
         [](Document& d) {
             // Two cells of one row are edited at once. The typed stars and "|" are escaped
             // because they would otherwise read as emphasis and as the end of the cell, while
             // "x_y (1)" and "[z]", which were in the file, stay as they were.
             auto& row = std::get<Table>(d.blocks.at(0)).rows.at(1);
             append_word(row.cells.at(0).paragraphs.at(0), " *or* a|b");
             append_word(row.cells.at(1).paragraphs.at(0), " (2)");
         },
         "| a | b |\n|---|---|\n| x_y (1) \\*or\\* a\\|b | [z] (2) |\n"},
        {"linked_pictures", "[![Build](https://x.org/b.svg)](https://x.org/ci)\n[![Chat](https://x.org/c.svg)](https://x.org/chat)\n",
         [](Document& d) { paragraph_at(d, 0).push_text(" more", {}); },
         "[![Build](https://x.org/b.svg)](https://x.org/ci) [![Chat](https://x.org/c.svg)](https://x.org/chat) more\n"},
        {"fenced_code_in_a_quote", "> ```sh\n> ls\n>\n> pwd\n> ```\n\nAfter.\n", code_line(0),
         "> ```sh\n> ls\n>\n> pwd more\n> ```\n\nAfter.\n"},
    };
    for (const auto& [name, before, edit, after] : cases) {
        SCOPED_TRACE(name);
        Document document = read_md(before);
        edit(document);
        EXPECT_EQ(write_md(document), after);
        // A failure prints how many kinds of entry the loss list holds.
        EXPECT_TRUE(losses(document).empty()) << losses(document).entries().size();
        // Compared before ensure_editable, which can add a block that the file does not have.
        EXPECT_EQ(read_md(after).blocks, document.blocks);
        // As the editor holds it, with an empty paragraph after a last table.
        edit::ensure_editable(document.blocks);
        // The file in aligned_table_cell ends with its table, so the model now holds an empty
        // paragraph after it. That paragraph must add no blank line to the save and count as no
        // loss.
        EXPECT_EQ(write_md(document), after);
        EXPECT_TRUE(losses(document).empty());
    }
}

// Follows one link title through three edits: of another block, of text beside the link, and of a
// style in the link's own block. Only the last makes the title a loss, as only then is its block
// written without the source text.
TEST_F(MarkdownKeep, ALossIsOneOnlyWhereItsBlockIsWrittenAgain) {
    // A link title has no place in the model: kept as long as its block's text is.
    const std::string text = "A [link](a.md \"Title\").\n\nOther.\n";
    Document document = read_md(text);
    EXPECT_TRUE(losses(document).empty());
    // Block 1 is written again here, while the title belongs to block 0 and is not affected.
    append_word(paragraph_at(document, 1), "!");
    EXPECT_TRUE(losses(document).empty());
    EXPECT_EQ(write_md(document), "A [link](a.md \"Title\").\n\nOther.!\n");
    // A word typed beside it follows the text as read, the title with it.
    append_word(paragraph_at(document, 0), "!");
    EXPECT_TRUE(losses(document).empty());
    EXPECT_EQ(write_md(document), "A [link](a.md \"Title\").!\n\nOther.!\n");
    // A word made bold is written in this program's form, which has no title.
    paragraph_at(document, 0).runs.front().style.bold = true;
    // The front run is "A ", not the link. Restyling it is enough to have the whole block written
    // anew, so the title goes although its link was not touched, and it is counted once.
    EXPECT_EQ(losses(document).count(link_titles), 1u);
    // Another format writes every block in its own form.
    EXPECT_FALSE(losses_as(read_md(text), DocFormat::Html, m_registry).empty());
}

} // namespace
} // namespace core::document::markdown
