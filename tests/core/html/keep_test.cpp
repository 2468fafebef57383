// An HTML page saved as HTML: the page's untouched top-level blocks, head and
// body wrappers come back byte for byte; an edited block gets this writer's
// form in their midst.
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>
#include <string>

#include "core/document/edit.hpp"
#include "core/document/io.hpp"
#include "core/html/html.hpp"
#include "core/html/tokenizer.hpp"
#include "core/plain_text/plain_text.hpp"
#include "core/text/utf8.hpp"
#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::html {
namespace {

// The fixture holds one format registry and the read and write steps the tests share. gtest builds
// a new fixture for each test, so nothing registered or read in one test reaches the next.
class HtmlKeep : public testing::Test {
protected:
    // Reading, writing and loss reports all take this registry, so the plain text and HTML formats
    // have to be installed before a test body runs.
    void SetUp() override {
        text::install(m_registry);
        install(m_registry);
    }
    Document read_html(std::string_view bytes) {
        auto document = read(std::as_bytes(std::span(bytes)), DocFormat::Html, m_registry);
        // EXPECT, as gtest's ASSERT macros return without a value and can't stand in a function
        // that returns one. A failed read marks the test failed and goes on with an empty
        // document.
        EXPECT_TRUE(document.has_value());
        return document.value_or(Document{});
    }
    std::string write_html(const Document& document) {
        auto bytes = write(document, DocFormat::Html, Unencodable::Replace, m_registry);
        EXPECT_TRUE(bytes.has_value());
        // The written bytes are viewed as char so that they can be compared with the page's string
        // literals. A failed write has already been reported by then and gives an empty string.
        return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
    }
    // Two separate promises are checked: the bytes come back equal, and the loss report for the
    // same document is empty. A save could keep the bytes and still warn of losses, which the
    // comparison alone wouldn't show.
    void expect_kept(const std::string& page) {
        Document document = read_html(page);
        EXPECT_EQ(write_html(document), page);
        EXPECT_TRUE(losses_as(document, DocFormat::Html, m_registry).empty());
    }

    FormatRegistry m_registry;
};

// The page has what a rewriting save would lose: attributes, indentation, a run of three spaces
// and a paragraph wrapped over two lines. Tests address its blocks by index: 0 is the heading, 1
// the wrapped paragraph, 2 and 3 the list items, 4 the table and 5 the last paragraph. Adding a
// block in the middle shifts those indexes.
const std::string plain_page =
    "<!DOCTYPE html>\n<html lang=\"uz\">\n<head>\n  <meta charset=\"utf-8\">\n  <title>Hisobot</title>\n"
    "  <style>body { margin: 2em; }</style>\n</head>\n<body>\n"
    "  <h1 class=\"top\">Hisobot</h1>\n"
    "  <p>Birinchi   paragraf,\n  ikki qatorda.</p>\n"
    "  <ul>\n    <li>bir</li>\n    <li>ikki</li>\n  </ul>\n"
    "  <table border=\"1\">\n    <tr><th>A</th><th>B</th></tr>\n    <tr><td>1</td><td>2</td></tr>\n  </table>\n"
    "  <p>Oxirgi.</p>\n</body>\n</html>\n";

TEST_F(HtmlKeep, UneditedPagesSaveByteForByte) {
    expect_kept(plain_page);
    // A page this writer made, from a document with lists, a table and a note.
    Document made = Document::from_paragraphs({Paragraph::plain("Intro")});
    Paragraph item = Paragraph::plain("item");
    // A list item is a paragraph with a list format, here numbered at level 0, so the list goes
    // into the document as one more block.
    item.format.list = ListItem{ListKind::Numbered, 0, std::nullopt};
    made.blocks.emplace_back(item);
    made.blocks.emplace_back(Table::grid(2, 2));
    Paragraph noted = Paragraph::plain("noted");
    // The 0 is an index into the document's notes, filled by the note pushed just below. The
    // reference and the note have to agree before the document is written.
    noted.runs.push_back(Run::note_atom(0));
    made.blocks.emplace_back(noted);
    made.notes.push_back(Note{{Paragraph::plain("the note")}, {}});
    expect_kept(write(made));
    // Line ends and byte-order mark as read.
    std::string crlf;
    // Each "\n" becomes "\r\n" and the other characters are copied, so the page differs from
    // plain_page in its line ends alone.
    for (char c : plain_page)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    expect_kept(crlf);
    // The three bytes are U+FEFF in UTF-8. They are expected at the front of the saved page too.
    expect_kept("\xEF\xBB\xBF" + plain_page);
}

TEST_F(HtmlKeep, PandocPagesSaveByteForByte) {
    // Without pandoc on the path the test is skipped, not failed, so a machine lacking it can
    // still run the rest.
    if (!test_support::succeeds("command -v pandoc"))
        GTEST_SKIP() << "pandoc is part of the test setup";
    test_support::TempDir dir{"ravilo-html-keep-"};
    test_support::write_file(dir / "in.md",
                             "# Title\n\nText with *emphasis* and a note.[^1]\n\n1. one\n2. two\n    - inner\n\n"
                             "| a | b |\n|---|--:|\n| 1 | 2 |\n\n> quoted\n\n```c\nint x;\n```\n\n[^1]: The note.\n");
    // With -s pandoc writes a whole page with its own head, not a fragment, so the head it makes
    // has to survive the save as well.
    test_support::shell("cd '" + dir.path().string() + "' && pandoc -s -o out.html in.md");
    const std::string page = test_support::read_file(dir / "out.html");
    // The shell call's result isn't looked at here. This stops the test when no page came out,
    // since a round trip of nothing would prove nothing.
    ASSERT_FALSE(page.empty());
    expect_kept(page);
}

TEST_F(HtmlKeep, PagesWithoutParagraphTextSaveByteForByte) {
    // The opening shared by the cases below, up to the line after the body tag. The style,
    // stylesheet link and script in it have to come back with each body.
    const std::string head = "<!DOCTYPE html>\n<html lang=\"en-US\">\n<head>\n<meta charset=\"utf-8\">\n<title>Form</title>\n"
                             "<link rel=\"stylesheet\" href=\"site.css\">\n<style>input { width: 9em; }</style>\n"
                             "<script src=\"main.js\" defer></script>\n</head>\n<body>\n";
    // Bodies from which the reader gets no paragraph: controls, empty containers, a script, and no
    // content at all. Their markup can't be rebuilt from blocks, so it has to be kept from the
    // page.
    const std::pair<const char*, std::string> bodies[] = {
        {"form_controls", "<form action=\"/send\">\n  <input name=\"q\" type=\"search\">\n"
                          "  <textarea name=\"t\">Some  text</textarea>\n  <input type=\"checkbox\" checked>\n</form>\n"},
        {"empty_sections", "<section id=\"a\"></section>\n<div class=\"b\">\n</div>\n"},
        {"script", "<canvas id=\"c\" width=\"320\"></canvas>\n<script>\n  draw(\"c\");\n</script>\n"},
        {"nothing", ""},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        const std::string page = head + body + "</body>\n</html>\n";
        expect_kept(page);
        // As the editor holds it, with its one empty paragraph.
        Document document = read_html(page);
        // Three states of one page are compared in turn: as read, with the empty paragraph an
        // editor needs, and with text typed in that paragraph. The call also makes sure that the
        // last block is a paragraph, which std::get below relies on, as it throws for another
        // block type.
        edit::ensure_editable(document.blocks);
        EXPECT_EQ(write_html(document), page);
        // A paragraph typed there goes into the body, the rest as read.
        std::get<Paragraph>(document.blocks.back()).runs.push_back(Run::plain("Typed"));
        std::string expected = page;
        // The new paragraph is expected directly before the last closing body tag, on a line of
        // its own. For the empty body this gives the body tag's line, then "<p>Typed</p>", then
        // "</body>".
        expected.insert(expected.rfind("</body>"), "<p>Typed</p>\n");
        EXPECT_EQ(write_html(document), expected);
    }
}

// An edit to the document beside the change it should make to the page's text. The test builds the
// expected page by putting `to` in place of the first `from`.
struct Edit {
    const char* name;
    std::function<void(Document&)> edit;
    std::string from, to;  // the one stretch of the page that changes
};

// The word takes the last run's style, so it continues that run's formatting and calls for no new
// tags. The block must be a paragraph with at least one run; a table there makes std::get throw.
void append_word(Document& d, std::size_t block, std::string_view word) {
    auto& paragraph = std::get<Paragraph>(d.blocks.at(block));
    paragraph.push_text(word, paragraph.runs.back().style);
}

TEST_F(HtmlKeep, AnEditChangesOnlyItsBlock) {
    const Edit edits[] = {
        {"last_paragraph", [](Document& d) { append_word(d, d.blocks.size() - 1, " Tamom"); }, "  <p>Oxirgi.</p>",
         "  <p>Oxirgi. Tamom</p>"},
        {"list_item", [](Document& d) { append_word(d, 2, "!"); },
         "    <li>bir</li>", "    <li>bir!</li>"},
        // Blocks edited one after another to the page's end: each is placed after the one before.
        {"neighbours_to_the_end",
         [](Document& d) {
             append_word(d, 3, "!");
             // Row 0 holds the header cells A and B, so row 1, cell 1 is the cell with "2". With
             // the list item before it and the paragraph after it, three neighbouring blocks
             // change while the tags and line breaks between them have to stay.
             auto& cell = std::get<Table>(d.blocks.at(4)).rows.at(1).cells.at(1).paragraphs.at(0);
             cell.push_text(" more", cell.runs.back().style);
             append_word(d, 5, " Tamom");
         },
         "<li>ikki</li>\n  </ul>\n  <table border=\"1\">\n    <tr><th>A</th><th>B</th></tr>\n    <tr><td>1</td><td>2</td></tr>\n"
         "  </table>\n  <p>Oxirgi.</p>",
         "<li>ikki!</li>\n  </ul>\n  <table border=\"1\">\n    <tr><th>A</th><th>B</th></tr>\n    <tr><td>1</td><td>2 more</td></tr>\n"
         "  </table>\n  <p>Oxirgi. Tamom</p>"},
        {"paragraph_deleted", [](Document& d) { d.blocks.erase(d.blocks.begin() + 1); },
         "  <p>Birinchi   paragraf,\n  ikki qatorda.</p>\n", ""},
    };
    for (const auto& [name, edit, from, to] : edits) {
        SCOPED_TRACE(name);
        Document document = read_html(plain_page);
        edit(document);
        std::string expected = plain_page;
        // find takes the first match, so `from` has to be long enough to name the right place. If
        // it isn't in the page at all, replace throws std::out_of_range, and a mistyped case can't
        // pass unnoticed.
        expected.replace(expected.find(from), from.size(), to);
        EXPECT_EQ(write_html(document), expected);
        Document again = read_html(expected);
        // Equal bytes show that the save is right; this shows that the edited page also means the
        // same. Reading it again has to give the blocks the edit left in memory.
        EXPECT_EQ(again.blocks, document.blocks);
    }
}

// The paragraph at (block, row, cell, paragraph); row, cell and paragraph count in a table block.
struct Place {
    // The defaults let a short list name a place: {1} is block 1, while {1, 2, 1} is the first
    // paragraph of cell 1 in row 2 of the table at block 1.
    std::size_t block, row = 0, cell = 0, paragraph = 0;
};

// For a block that isn't a table, row, cell and paragraph are ignored. The at calls throw on an
// index out of range. The reference points into the document, so it must not be used after blocks,
// rows or paragraphs are added or removed.
Paragraph& paragraph_at(Document& d, Place place) {
    if (auto* table = std::get_if<Table>(&d.blocks.at(place.block)))
        return table->rows.at(place.row).cells.at(place.cell).paragraphs.at(place.paragraph);
    return std::get<Paragraph>(d.blocks.at(place.block));
}

// Unlike the overload above, this one reaches table cells and accepts a paragraph with no runs,
// giving the word the default style. A call with a single braced number, such as {2}, picks the
// std::size_t overload, because a plain integer conversion ranks before building a Place. Both
// reach the same paragraph there, but that overload needs an existing run.
void append_word(Document& d, Place place, std::string_view word) {
    auto& paragraph = paragraph_at(d, place);
    paragraph.push_text(word, paragraph.runs.empty() ? RunStyle{} : paragraph.runs.back().style);
}

const std::string loose_list_page = "<html><body>\n<ul>\n<li><p>one</p></li>\n<li><p>two</p></li>\n</ul>\n<p>end</p>\n</body></html>\n";
// The inner list sits inside the first item, yet its items are blocks of their own: "top" is block
// 0, "sub a" block 1 and "sub b" block 2.
const std::string nested_list_page =
    "<ul>\n  <li>top\n    <ul>\n      <li>sub a</li>\n      <li>sub b</li>\n    </ul>\n  </li>\n</ul>\n";
// The caption is read as a paragraph before the table, so it is block 0 and the table is block 1.
// Cases that edit a cell therefore start their place with 1.
const std::string caption_table_page = "<table class=\"grid\">\n<caption>Prices</caption>\n"
                                       "<tr><th>Item</th><th>Cost</th></tr>\n<tr><td class=\"n\">Pens</td><td>12</td></tr>\n</table>\n";
const std::string slides_page = "<div class=\"slide\">\n<h4 class=\"date\">1 May</h4>\n<p>Body text.</p>\n</div>\n"
                                "<div class=\"slide\">\n<p>Second.</p>\n</div>\n";
const std::string section_page = "<section id=\"s\">\n<p class=\"lead\">A <b>bold</b> word.</p>\n</section>\n";

// "Mon" spans two rows, so the last row has one td in the markup. In the model "Write" is still
// cell 1 of row 2, as the spanned column keeps its index 0.
const std::string span_table_page = "<table class=\"plan\">\n<caption>Week</caption>\n"
                                    "<tr><th scope=\"col\">Day</th><th scope=\"col\">Task</th></tr>\n"
                                    "<tr><td rowspan=\"2\">Mon</td><td>Read</td></tr>\n<tr><td>Write</td></tr>\n</table>\n";
const std::string inline_elements_page =
    "<p>The <abbr title=\"HyperText Markup Language\">HTML</abbr> page;\n  press <kbd>Ctrl</kbd>, see <mark>this</mark>,\n"
    "  <small>fine</small> <q>quoted</q> <cite>Book</cite> end.</p>\n";

// One short paragraph inside 100000 nested divs, about 1.1 million bytes. Code that recursed once
// for each element would need as many stack frames, so the page also checks that reading and
// saving cope with depth.
std::string deep_divs_page() {
    std::string page;
    for (int i = 0; i < 100000; ++i)
        page += "<div>";
    page += "<p>deep</p>";
    for (int i = 0; i < 100000; ++i)
        page += "</div>";
    return page + "\n";
}

TEST_F(HtmlKeep, AnEditInsideAContainerChangesOnlyItsText) {
    struct Case {
        const char* name;
        std::string page;
        Place place;
        std::string from, to;
    };
    // Each case adds " more" at the end of the paragraph's text, and `to` shows where that end
    // lies in the markup. In link_around_text the newline before the closing tag is mere layout,
    // so the word goes before it. In code_block the newline inside pre is part of the text, so the
    // word goes after it, on a new line.
    const Case cases[] = {
        {"loose_list_item", loose_list_page, {1}, "<p>two</p>", "<p>two more</p>"},
        {"nested_item", nested_list_page, {2}, "<li>sub b</li>", "<li>sub b more</li>"},
        {"table_cell", caption_table_page, {1, 1, 1}, "<td>12</td>", "<td>12 more</td>"},
        {"table_caption", caption_table_page, {0}, "<caption>Prices</caption>", "<caption>Prices more</caption>"},
        {"slide_heading", slides_page, {0}, "<h4 class=\"date\">1 May</h4>", "<h4 class=\"date\">1 May more</h4>"},
        {"slide_paragraph", slides_page, {1}, "<p>Body text.</p>", "<p>Body text. more</p>"},
        // Of an edited paragraph's markup only the text edited changes.
        {"styled_paragraph", section_page, {0}, "A <b>bold</b> word.", "A <b>bold</b> word. more"},
        {"link_around_text", "<div class=\"toc\">\n<a class=\"toc_title\" href=\"#intro\">\n  Introduction\n</a>\n</div>\n", {0},
         "  Introduction\n", "  Introduction more\n"},
        {"link_attributes", "<ul>\n<li><a href=\"types.html\" accesskey=\"4\">Types</a> &amp; <i>sizes</i></li>\n</ul>\n", {0},
         "<i>sizes</i>", "<i>sizes more</i>"},
        {"wrapped_lines", "<p>First line,\n\tsecond line <code>x</code>\n\tthird line.</p>\n", {0}, "\tthird line.</p>",
         "\tthird line. more</p>"},
        {"deep_paragraph", deep_divs_page(), {0}, "<p>deep</p>", "<p>deep more</p>"},
        {"code_block", "<div class=\"example\"><pre class=\"c\">\nint x;\n\tif (x  &lt; 2)\n    y();\n</pre></div>\n", {0},
         "    y();\n</pre>", "    y();\n more</pre>"},
        {"references_in_pre", "<pre>s = &quot;Hi&quot;;\n  t = 1;</pre>\n", {0}, "  t = 1;</pre>", "  t = 1; more</pre>"},
        {"code_element_in_pre", "<pre><code class=\"language-c\">int x;\n  int y;</code></pre>\n<p>After.</p>\n", {0},
         "  int y;</code>", "  int y; more</code>"},
        // A cell of a table the model holds with less (a caption, header cells, spans) changes alone.
        {"row_span_cell", span_table_page, {1, 2, 1}, "<td>Write</td>", "<td>Write more</td>"},
        {"spanning_cell", span_table_page, {1, 1, 0}, "<td rowspan=\"2\">Mon</td>", "<td rowspan=\"2\">Mon more</td>"},
        {"header_cell", span_table_page, {1, 0, 1}, "<th scope=\"col\">Task</th>", "<th scope=\"col\">Task more</th>"},
        // Inline elements the model has no place for stand around the edited words, the lines as wrapped.
        {"unmodelled_inline_elements", inline_elements_page, {0}, "<cite>Book</cite> end.</p>",
         "<cite>Book</cite> end. more</p>"},
    };
    for (const auto& [name, page, place, from, to] : cases) {
        SCOPED_TRACE(name);
        Document document = read_html(page);
        append_word(document, place, " more");
        std::string expected = page;
        expected.replace(expected.find(from), from.size(), to);
        const std::string written = write_html(document);
        // The comparison is made inside EXPECT_TRUE and the message is cut to 2000 bytes, because
        // EXPECT_EQ would print both pages in full, over a megabyte each for deep_paragraph.
        EXPECT_TRUE(written == expected) << written.substr(0, 2000);
        EXPECT_EQ(read_html(written).blocks, document.blocks);
        // What the page holds besides the model stays in the markup kept.
        EXPECT_TRUE(losses_as(document, DocFormat::Html, m_registry).empty());
    }
}

// "key:count" for each kind of loss, in order.
std::string named(const Losses& losses) {
    // Entries are joined by one space in the order the report holds them, as in "link_titles:1
    // class_names:1". No losses gives an empty string, which is what the tests compare with for a
    // clean save.
    std::string out;
    for (const auto& entry : losses.entries())
        out += fmt::format("{}{}:{}", out.empty() ? "" : " ", entry.kind->key, entry.count);
    return out;
}

// An edit of the body's first flow: `edit` on its paragraphs.
void in_flow(Document& d, const std::function<void(std::vector<Paragraph>&)>& edit) {
    // A fatal failure here returns from this helper alone. The calling test is marked failed but
    // goes on to write and compare the document.
    ASSERT_TRUE(edit::with_flow(d.blocks, 0, edit));
}

// The position just past the first `after` in the flow's text.
std::size_t past(const Document& d, std::string_view after) {
    const std::string text = std::get<Paragraph>(d.blocks.at(0)).text();
    const std::size_t at = text.find(after);
    EXPECT_NE(at, std::string::npos) << after;
    // find counts bytes, while the edit functions count characters, so the text up to the match is
    // measured as UTF-8. In "Alpha beta. Gamma delta." the position past "Gamma" is 17: twelve
    // characters before the word and its own five.
    return core::text::utf8::length(std::string_view(text).substr(0, at + after.size()));
}

TEST_F(HtmlKeep, AnEditKeepsTheParagraphsSourceLines) {
    const std::string lines = "<p>\n  Alpha beta.\n  Gamma delta.\n</p>\n";
    const std::string spans = "<p class=\"lead\">A <span class=\"x\">styled</span> word and\n"
                              "  another <a href=\"#t\" class=\"y\">link</a>, &amp; more.</p>\n<p id=\"t\">Target.</p>\n";
    const std::string bolded = "<p class=\"lead\">Second <b class=\"hot\">bold</b> point,\n"
                               "  with <a href=\"#t\" class=\"y\">a link</a>.</p>\n<p id=\"t\">Target.</p>\n";
    // These helpers return the edit to run later, once the page has been read. The strings are
    // captured by value because the parameters are gone by then. The position is worked out before
    // the flow is opened for editing, and the text takes the style in force at that position.
    auto typed = [](std::string after, std::string word) {
        return [after, word](Document& d) {
            const std::size_t at = past(d, after);
            in_flow(d, [&](auto& paragraphs) { edit::insert(paragraphs, at, word, edit::style_at(paragraphs, at)); });
        };
    };
    // The deletion starts where `from` starts and runs for the length of `word`. For "Gamma " past
    // gives 18, less 6 is 12, so characters 12 to 18 go and the second line keeps its indentation.
    auto removed = [](std::string from, std::string word) {
        return [from, word](Document& d) {
            const std::size_t at = past(d, from) - core::text::utf8::length(from);
            in_flow(d, [&](auto& paragraphs) { edit::delete_range(paragraphs, at, at + core::text::utf8::length(word)); });
        };
    };
    // The range ends just past `word` and reaches back by its length. "Gam" gives 12 to 15, which
    // splits the word and expects "<strong>Gam</strong>ma" on the page.
    auto restyled = [](std::string word, edit::StyleChange change) {
        return [word, change](Document& d) {
            const std::size_t end = past(d, word);
            in_flow(d, [&](auto& paragraphs) { edit::apply(paragraphs, {end - core::text::utf8::length(word), end}, change); });
        };
    };
    struct Case {
        const char* name;
        std::string page;
        std::function<void(Document&)> edit;
        std::string from, to;  // the one stretch of the page that changes
    };
    // An edit finds its place in the document's text and the expected page finds `from` in the
    // markup, both by first match, so the two must mean the same spot. Positions also differ
    // between them: the "&" before "more" is one character of text but five bytes of markup, and a
    // line break with its indentation reads as one space.
    const Case cases[] = {
        {"word_on_first_line", lines, typed("Alpha", "Zqx"), "Alpha", "AlphaZqx"},
        {"word_on_second_line", lines, typed("Gamma", "Zqx"), "Gamma", "GammaZqx"},
        {"word_at_second_line_end", lines, typed("delta.", " Zqx"), "delta.", "delta. Zqx"},
        {"word_at_first_line_end", lines, typed("beta.", " Zqx"), "beta.", "beta. Zqx"},
        {"word_removed_from_second_line", lines, removed("Gamma ", "Gamma "), "Gamma ", ""},
        {"word_after_reference", spans, typed("more", "Zqx"), "more.", "moreZqx."},
        {"word_on_second_line_beside_elements", spans, typed("another", "Zqx"), "another", "anotherZqx"},
        // A style change rewrites only what it changed: the other elements keep their classes.
        {"bold_word", spans, restyled("word", edit::change::Bold{true}), "word", "<strong>word</strong>"},
        {"bold_word_on_second_line", spans, restyled("another", edit::change::Bold{true}), "another",
         "<strong>another</strong>"},
        {"italic_in_span", spans, restyled("styled", edit::change::Italic{true}), "<span class=\"x\">styled</span>",
         "<span class=\"x\"><em>styled</em></span>"},
        {"bold_link", spans, restyled("link", edit::change::Bold{true}), ">link</a>", "><strong>link</strong></a>"},
        {"italic_from_a_space", spans, restyled(" word", edit::change::Italic{true}), " word", "<em> word</em>"},
        // Bold taken off a bold element: its tags go, the other elements stand as written.
        {"bold_taken_off", bolded, restyled("bold", edit::change::Bold{false}), "<b class=\"hot\">bold</b>", "bold"},
        {"bold_part_of_a_word", lines, restyled("Gam", edit::change::Bold{true}), "Gamma", "<strong>Gam</strong>ma"},
        {"bold_across_lines", lines, restyled("beta. Gamma", edit::change::Bold{true}), "beta.\n  Gamma",
         "<strong>beta.\n  Gamma</strong>"},
    };
    for (const auto& [name, page, edit, from, to] : cases) {
        SCOPED_TRACE(name);
        Document document = read_html(page);
        edit(document);
        std::string expected = page;
        expected.replace(expected.find(from), from.size(), to);
        const std::string written = write_html(document);
        EXPECT_EQ(written, expected);
        // The edits that split or join runs have to match after reading too, so the new tags must
        // give the same runs as the edit made.
        EXPECT_EQ(read_html(written).blocks, document.blocks);
        EXPECT_EQ(named(losses_as(document, DocFormat::Html, m_registry)), "");
    }
}

// Where the page's tags stop balancing: every element opened is closed, in
// order, but for the void ones; empty when they balance.
std::string unbalanced(std::string_view page) {
    // Void elements have no end tag. Were they put on the stack, "<p>a<br>b</p>" would be reported
    // as a p closing a br.
    static constexpr std::string_view void_names[] = {"area", "br", "col", "hr", "img", "input", "link", "meta", "wbr"};
    // The check is stricter than HTML itself, which lets some end tags be left out: here a list
    // item without its end tag counts as unbalanced. The open names are kept in a vector, so deep
    // nesting costs no recursion.
    Tokenizer tokenizer(page);
    std::vector<std::string> open;
    while (auto token = tokenizer.next()) {
        if (auto* start = std::get_if<StartToken>(&*token)) {
            if (std::ranges::find(void_names, start->tag.name) == std::end(void_names))
                open.push_back(start->tag.name);
        } else if (auto* end = std::get_if<EndToken>(&*token)) {
            // An end tag has to match the element opened last, so crossed tags such as
            // "<b><i></b></i>" are caught at the first wrong one. The message names both tags and
            // the tokenizer's position.
            if (open.empty() || open.back() != end->name)
                return "</" + end->name + "> at " + std::to_string(tokenizer.position()) + " closes "
                       + (open.empty() ? std::string("nothing") : "<" + open.back() + ">");
            open.pop_back();
        }
    }
    return open.empty() ? std::string() : std::to_string(open.size()) + " elements left open, the last <" + open.back() + ">";
}

// Places come in document order, one for a paragraph block and one for each paragraph in a table's
// cells. For plain_page, with one paragraph in each cell, that is five blocks and four cells, nine
// places.
std::vector<Place> paragraph_places(const Document& d) {
    std::vector<Place> out;
    for (std::size_t b = 0; b < d.blocks.size(); ++b) {
        if (std::holds_alternative<Paragraph>(d.blocks[b]))
            out.push_back({b});
        if (const auto* table = std::get_if<Table>(&d.blocks[b]))
            for (std::size_t r = 0; r < table->rows.size(); ++r)
                for (std::size_t c = 0; c < table->rows[r].cells.size(); ++c)
                    for (std::size_t p = 0; p < table->rows[r].cells[c].paragraphs.size(); ++p)
                        out.push_back({b, r, c, p});
    }
    return out;
}

// Every edit below is tried at each paragraph of each page, where the tests above check chosen
// spots against exact bytes. The output's form is left open; what must hold is that its tags
// balance.
TEST_F(HtmlKeep, NoSaveWritesUnbalancedTags) {
    const std::pair<const char*, std::string> pages[] = {
        {"plain", plain_page},
        {"loose_list", loose_list_page},
        {"nested_list", nested_list_page},
        {"caption_table", caption_table_page},
        {"slides", slides_page},
        {"section", section_page},
        {"deep_divs", deep_divs_page()},
        {"nested_table", "<table>\n<tr><td>out<table><tr><td>in</td></tr></table></td><td>x</td></tr>\n</table>\n<p>after</p>\n"},
        {"row_span", "<table>\n<tr><td rowspan=\"2\">tall</td><td>a</td></tr>\n<tr><td>b</td></tr>\n</table>\n"},
        {"bold_around", "<div><b><p>one</p><p>two</p></b></div>\n<p>three</p>\n"},
        {"list_in_cell", "<table><tr><td><ul><li>in cell</li><li>two</li></ul></td></tr></table>\n"},
        // Elements inside a paragraph's markup that give it its format.
        {"inline_format", "<div><span style=\"margin-left:20pt\">indented</span></div>\n<center>centred</center>\n"
                          "<p><span style=\"text-align:right\">right</span></p>\n"},
    };
    struct Edit {
        const char* name;
        std::function<void(Document&, Place)> edit;
        bool reads_back;  // the page read again gives the edited blocks
    };
    // new_paragraph and deleted use the block index alone. At a place inside a table they put the
    // paragraph before the whole table or remove all of it, however deep the place. For the edits
    // marked false only the balance of tags is checked.
    const Edit edits[] = {
        {"word", [](Document& d, Place place) { append_word(d, place, " more"); }, true},
        {"heading", [](Document& d, Place place) { paragraph_at(d, place).format.role = Role::heading(2); }, false},
        {"new_paragraph",
         [](Document& d, Place place) { d.blocks.insert(d.blocks.begin() + static_cast<std::ptrdiff_t>(place.block), Paragraph::plain("new")); },
         false},
        {"deleted", [](Document& d, Place place) { d.blocks.erase(d.blocks.begin() + static_cast<std::ptrdiff_t>(place.block)); }, false},
    };
    for (const auto& [page_name, page] : pages) {
        // The page itself must balance first, or a fault found after the edit couldn't be put down
        // to the save.
        ASSERT_EQ(unbalanced(page), "") << page_name;
        const Document read = read_html(page);
        for (const Place place : paragraph_places(read)) {
            for (const auto& [edit_name, edit, reads_back] : edits) {
                SCOPED_TRACE(fmt::format("{} {} at {}/{}/{}/{}", page_name, edit_name, place.block, place.row, place.cell,
                                         place.paragraph));
                // The page is read once and copied for each edit, so no edit sees what the one
                // before it did.
                Document document = read;
                // Asked before the edit, because the edit changes or removes the very paragraph
                // that is looked at.
                const bool nested = nested_table(paragraph_at(document, place)) != nullptr;
                edit(document, place);
                const std::string written = write_html(document);
                EXPECT_EQ(unbalanced(written), "") << written.substr(0, 1000);
                // A nested table with a word after it is written as its text and that word.
                if (reads_back && !nested) {
                    EXPECT_EQ(read_html(written).blocks, document.blocks) << written.substr(0, 1000);
                }
            }
        }
    }
}

// The first paragraph's first or last run made bold and a word typed after its text: an edit
// of the words and the tags at once, which writes the paragraph anew.
void bold_and_word(Document& d, bool first) {
    Paragraph& paragraph = paragraph_at(d, {0});
    (first ? paragraph.runs.front() : paragraph.runs.back()).style.bold = true;
    // The word gets the default style, not the last run's, so it stands outside the run just made
    // bold and outside a link or span that run belongs to. The paragraph must have at least one
    // run.
    paragraph.push_text(" more", RunStyle{});
}

TEST_F(HtmlKeep, ASaveNamesWhatItWritesAnewDrops) {
    const std::string styled_head = "<html><head><title>T</title><style>p { color: navy; }</style>"
                                    "<link rel=\"stylesheet\" href=\"site.css\"></head><body>\n";
    struct Case {
        const char* name;
        std::string page;
        std::function<void(Document&)> edit;
        std::string losses;
    };
    // Several cases pair one page with different edits, so the edit alone decides the losses. Bold
    // or a word by itself leaves the tags standing and loses nothing; both at once lose the
    // anchor, the link title or the class. In container_anew the slide's class and the heading's
    // id are counted, but not the id of the paragraph after the container or the styles in the
    // head.
    const Case cases[] = {
        // The head and the markup around an edited text are written as read.
        {"head_kept", styled_head + "<h2 id=\"top\">T</h2>\n<ol class=\"steps\">\n<li>one</li>\n<li>two</li>\n</ol>\n</body></html>\n",
         [](Document& d) { append_word(d, {2}, " more"); }, ""},
        {"cell_kept", caption_table_page, [](Document& d) { append_word(d, {1, 1, 0}, " more"); }, ""},
        // An anchor inside the text written anew goes with it; words typed or made bold beside it keep it.
        {"anchor_in_text", "<p class=\"x\">See <a id=\"here\"></a>this.</p>\n<p id=\"b\">Other.</p>\n",
         [](Document& d) { bold_and_word(d, true); }, "anchors:1"},
        {"anchor_beside_bold", "<p class=\"x\">See <a id=\"here\"></a>this.</p>\n<p id=\"b\">Other.</p>\n",
         [](Document& d) { paragraph_at(d, {0}).runs.front().style.bold = true; }, ""},
        {"anchor_beside_words", "<p class=\"x\">See <a id=\"here\"></a>this.</p>\n<p id=\"b\">Other.</p>\n",
         [](Document& d) { append_word(d, {0}, " more"); }, ""},
        // The tags of an edited text that stand again keep what they hold.
        {"link_title_kept", "<ul>\n<li><a href=\"http://example.com\" title=\"Site\">site</a> text</li>\n</ul>\n",
         [](Document& d) { append_word(d, {0}, " more"); }, ""},
        {"link_title_anew", "<ul>\n<li><a href=\"http://example.com\" title=\"Site\">site</a> <span class=\"x\">t</span></li>\n</ul>\n",
         [](Document& d) { bold_and_word(d, false); }, "link_titles:1 class_names:1"},
        {"link_title_beside_bold", "<ul>\n<li><a href=\"http://example.com\" title=\"Site\">site</a> <span class=\"x\">t</span></li>\n</ul>\n",
         [](Document& d) { paragraph_at(d, {0}).runs.back().style.bold = true; }, ""},
        {"link_title_beside_words", "<ul>\n<li><a href=\"http://example.com\" title=\"Site\">site</a> <span class=\"x\">t</span></li>\n</ul>\n",
         [](Document& d) { append_word(d, {0}, " more"); }, ""},
        // Inline elements the model has no place for: kept around edited words, named where written anew.
        {"inline_elements_kept", inline_elements_page, [](Document& d) { append_word(d, {0}, " more"); }, ""},
        {"inline_elements_anew", inline_elements_page, [](Document& d) { bold_and_word(d, true); },
         "abbreviations:1 keyboard_input:1 small_print:1 inline_quotes:1 citations:1"},
        {"inline_elements_beside_bold", inline_elements_page,
         [](Document& d) { paragraph_at(d, {0}).runs.front().style.bold = true; }, ""},
        // A container the save writes anew loses its own markup, the head still kept.
        {"container_anew",
         styled_head + "<div class=\"slide\">\n<h2 id=\"a\">Title</h2>\n<p>Body.</p>\n</div>\n<p id=\"k\">Kept.</p>\n</body></html>\n",
         [](Document& d) { paragraph_at(d, {1}).format.role = Role::quote(); }, "class_names:1 anchors:1"},
    };
    for (const auto& [name, page, edit, losses] : cases) {
        SCOPED_TRACE(name);
        Document document = read_html(page);
        // The page as read must report nothing, although it holds things the model doesn't. Losses
        // named after the edit then come from that edit.
        EXPECT_EQ(named(losses_as(document, DocFormat::Html, m_registry)), "");
        edit(document);
        EXPECT_EQ(named(losses_as(document, DocFormat::Html, m_registry)), losses);
    }
}

TEST_F(HtmlKeep, TheEditorsParagraphAfterALastTableIsNotWritten) {
    Document document = read_html(caption_table_page);
    edit::ensure_editable(document.blocks);
    // The caption, the table and the empty paragraph that ensure_editable adds. The checks below
    // build on one another in the same document.
    ASSERT_EQ(document.blocks.size(), 3u);
    std::string expected = caption_table_page;
    EXPECT_EQ(write_html(document), expected);
    append_word(document, {1, 1, 1}, " more");
    // 11 is the length of "<td>12</td>". The table changes here while the empty paragraph still
    // follows it, and that paragraph must stay out of the page.
    expected.replace(expected.find("<td>12</td>"), 11, "<td>12 more</td>");
    EXPECT_EQ(write_html(document), expected);
    // A paragraph the user typed there is the page's.
    std::get<Paragraph>(document.blocks[2]).runs.push_back(Run::plain("Total"));
    // With text in it the same paragraph is written, after the table's closing tag, and the cell
    // edited before keeps its change.
    EXPECT_EQ(write_html(document), expected + "<p>Total</p>\n");
}

TEST_F(HtmlKeep, ChangedNotesAreWrittenAnew) {
    const std::string page = "<html><body>\n<p>Text<a href=\"#fn1\">1</a></p>\n<p>More</p>\n"
                             "<ol class=\"footnotes\">\n<li id=\"fn1\"><p>Old note</p></li>\n</ol>\n</body></html>\n";
    Document document = read_html(page);
    // Shows that the footnote list was read as a note, and guards the index below.
    ASSERT_EQ(document.notes.size(), 1u);
    auto& note = document.notes[0].paragraphs.at(0);
    note.push_text(" text", note.runs.back().style);
    const std::string written = write_html(document);
    // The note now reads "Old note text", so the old text directly followed by its closing tags
    // would mean that the list was copied from the page as read.
    EXPECT_EQ(written.find("Old note</p></li>"), std::string::npos) << written;
    Document again = read_html(written);
    EXPECT_EQ(again.notes, document.notes);
    EXPECT_EQ(again.blocks, document.blocks);
    // The body before the notes has to stay byte for byte. The markup of the new notes isn't fixed
    // here; the comparisons above ask only that it reads back as the same notes and blocks.
    EXPECT_TRUE(written.starts_with("<html><body>\n<p>Text<a href=\"#fn1\">1</a></p>\n<p>More</p>\n")) << written;
}

} // namespace
} // namespace core::document::html
