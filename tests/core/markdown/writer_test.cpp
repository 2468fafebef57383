// The Markdown writer: its chunks, list numbering, escaping and markers.
#include <gtest/gtest.h>

#include <string>

#include "core/markdown/markdown.hpp"
#include "tests/core/html/outline.hpp"

namespace core::document::markdown {
namespace {

Paragraph with_role(std::string_view text, Role role) {
    Paragraph p = Paragraph::plain(text);
    p.format.role = role;
    return p;
}

// The item has no start number of its own, so the writer numbers it from its place in the list.
Paragraph item(std::string_view text, ListKind kind, std::uint8_t level) {
    Paragraph p = Paragraph::plain(text);
    p.format.list = ListItem{kind, level, std::nullopt};
    return p;
}

Paragraph runs(std::initializer_list<std::pair<std::string_view, RunStyle>> parts) {
    Paragraph p;
    for (const auto& [text, style] : parts)
        p.runs.push_back(Run::plain(text, style));
    return p;
}

// Most tests go through here: the paragraphs become a document with no notes, and the result is
// its whole text, final line end included.
std::string of(std::vector<Paragraph> paragraphs) { return write(Document::from_paragraphs(std::move(paragraphs))); }

RunStyle bold() {
    RunStyle s;
    s.bold = true;
    return s;
}

TEST(MarkdownWriter, Blocks) {
    EXPECT_EQ(of({}), "");
    // A lone empty paragraph writes nothing, not even a line end, just like a document with no
    // blocks.
    EXPECT_EQ(of({Paragraph{}}), "");
    EXPECT_EQ(of({with_role("Intro", Role::heading(2)), Paragraph::plain("Text")}), "## Intro\n\nText\n");
    EXPECT_EQ(of({with_role("T", Role::title()), with_role("q", Role::quote())}), "# T\n\n> q\n");
    // A quote of nothing is its marker alone, apart from the quote before it.
    Paragraph empty_quote;
    empty_quote.format.role = Role::quote();
    EXPECT_EQ(of({with_role("q", Role::quote()), empty_quote}), "> q\n\n>\n");
    EXPECT_EQ(read(of({with_role("q", Role::quote()), empty_quote})).blocks,
              Document::from_paragraphs({with_role("q", Role::quote()), empty_quote}).blocks);
    // A heading or code in a quote and a quote in a quote stand behind as many markers.
    Paragraph heading = with_role("T", Role::heading(2));
    heading.format.quote_depth = 1;
    Paragraph code = with_role("x\u2028\u2028  y", Role::code());
    code.format.quote_depth = 1;
    Paragraph inner = with_role("q", Role::quote());
    inner.format.quote_depth = 2;
    const std::vector<Paragraph> quoted = {heading, with_role("a", Role::quote()), code, inner};
    // Blocks within one quote are parted by a bare ">", since a blank line would end the quote.
    // The empty code line is also a bare ">", with no space after it. The role alone puts "a" one
    // quote deep; the inner quote asks for two and gets "> > ".
    EXPECT_EQ(of(quoted), "> ## T\n>\n> a\n>\n> ```\n> x\n>\n>   y\n> ```\n>\n> > q\n");
    EXPECT_EQ(read(of(quoted)).blocks, Document::from_paragraphs(quoted).blocks);
    EXPECT_EQ(of({item("a", ListKind::Bullet, 0), item("b", ListKind::Bullet, 1), item("c", ListKind::Bullet, 0)}),
              "- a\n    - b\n- c\n");
    // The nested bullet does not end the numbered list, so "b" is 2; the paragraph does, so "c"
    // begins at 1 again.
    EXPECT_EQ(of({item("a", ListKind::Numbered, 0), item("x", ListKind::Bullet, 1), item("b", ListKind::Numbered, 0),
                  Paragraph::plain("p"), item("c", ListKind::Numbered, 0)}),
              "1. a\n    - x\n2. b\n\np\n\n1. c\n");
    // An item deeper than the list open above it stays an item, under the
    // deepest open one; deeper indentation would read as code.
    EXPECT_EQ(of({Paragraph::plain("p"), item("deep", ListKind::Bullet, 3), item("a", ListKind::Bullet, 0), item("b", ListKind::Bullet, 2)}),
              "p\n\n- deep\n- a\n    - b\n");
    Paragraph fourth = item("d", ListKind::Numbered, 0);
    fourth.format.list->start = 4;
    EXPECT_EQ(of({Paragraph::plain("p"), fourth, item("e", ListKind::Numbered, 0)}), "p\n\n4. d\n5. e\n");
    // Three code paragraphs in a row share one fence, and the empty one is the blank line between
    // "x" and "y".
    EXPECT_EQ(of({with_role("x", Role::code()), with_role("", Role::code()), with_role("y", Role::code())}),
              "```\nx\n\ny\n```\n");
    // A line of the code that begins with the fence's own characters could close it, so the writer
    // takes the other kind. The next case shows the reverse, where even an indented "~~~" calls
    // for backticks.
    EXPECT_EQ(of({with_role("```js", Role::code())}), "~~~\n```js\n~~~\n");
    EXPECT_EQ(of({with_role("  ~~~", Role::code())}), "```\n  ~~~\n```\n");
    Document d;
    d.blocks.push_back(Paragraph::plain("a"));
    d.blocks.push_back(PageBreak{});
    d.blocks.push_back(Rule{});
    // Native Markdown is written untouched, with its asterisks unescaped. Native content of
    // another format is replaced by its plain text, which is escaped like any other: "a*b" becomes
    // "a\*b".
    d.blocks.push_back(Native{"*kept*", "", DocFormat::Markdown});
    d.blocks.push_back(Native{"<w:p/>", "a*b", DocFormat::Docx});
    EXPECT_EQ(write(d), "a\n\n<div style=\"page-break-after: always\"></div>\n\n---\n\n*kept*\n\na\\*b\n");
}

TEST(MarkdownWriter, EscapesWhatWouldReadAsMarkup) {
    // Some escapes depend on place: of "- + = | : x" only the leading "-" could start a block, and
    // "1." needs one only at a line's start, which includes the start after a line break. Spaces
    // at a paragraph's edges become "&#32;", because a reader would trim plain ones.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"1. not a list", "1\\. not a list"},
        {"# no heading", "\\# no heading"},
        {"a*b", "a\\*b"},
        {"- + = | : x", "\\- + = | : x"},
        {"C# #", "C\\# \\#"},
        {"a [b] `c` <d> &e; _f_ ~g~ \\h (i)", "a \\[b\\] \\`c\\` \\<d\\> \\&e; \\_f\\_ \\~g\\~ \\\\h \\(i\\)"},
        {" lead and trail ", "&#32;lead and trail&#32;"},
        {"line\u2028- next", "line\\\n\\- next"},
        {"wow!", "wow!"},
    };
    for (const auto& [text, markdown] : cases)
        EXPECT_EQ(of({Paragraph::plain(text)}), std::string(markdown) + "\n") << text;
}

TEST(MarkdownWriter, MarkersAndLinks) {
    // "**" between a letter and "&" opens nothing in CommonMark: the tag does.
    EXPECT_EQ(of({runs({{"a", {}}, {" b", bold()}})}), "a<strong>&#32;b</strong>\n");
    EXPECT_EQ(of({runs({{"bold", bold()}, {" text", {}}})}), "**bold** text\n");
    RunStyle linked;
    linked.link = Symbol("docs/a.md");
    RunStyle linked_bold = linked;
    linked_bold.bold = true;
    // Both runs share a target, so a single link spans them and the bold markers go inside it; two
    // links side by side would repeat the target.
    EXPECT_EQ(of({runs({{"he", linked}, {"re", linked_bold}})}), "[he**re**](docs/a.md)\n");
    RunStyle odd;
    odd.link = Symbol("http://x/a b_(c)<d>%20");
    // The space calls for the form in angle brackets, and there "<" and ">" would end the target,
    // so they become "%3C" and "%3E". The "%20" is literal text of the target: the backslash
    // before it keeps the reader from decoding it to a space.
    EXPECT_EQ(of({runs({{"x", odd}})}), "[x](<http://x/a b_(c)%3Cd%3E\\%20>)\n");
    // Each of these must come back unchanged, whether it holds unusual spaces as characters,
    // percent sequences as text or a lone "%".
    for (std::string_view target : {"a\u00A0b\u3000c", "%C2%A0 %25 %2520 %", "x%e3%80%80y\u2028"}) {
        RunStyle unusual;
        unusual.link = Symbol(target);
        Document again = read(of({runs({{"x", unusual}})}));
        EXPECT_EQ(std::get<Paragraph>(again.blocks.at(0)).runs.at(0).style.link, Symbol(target)) << target;
    }
    RunStyle script;
    script.link = Symbol("javascript:x()");
    // The reader gives no link to such a target, and the writer likewise drops it and keeps only
    // the text.
    EXPECT_EQ(of({runs({{"x", script}})}), "x\n");
    RunStyle all;
    all.strike = all.italic = all.underline = true;
    all.vertical = superscript;
    // The nesting is fixed: strike outermost, then italic, underline and superscript, closed in
    // reverse.
    EXPECT_EQ(of({runs({{"x", all}})}), "~~*<u><sup>x</sup></u>*~~\n");
}

TEST(MarkdownWriter, LineBreaksAtTheEdgesOfARunStayOutsideItsMarkers) {
    // Delimiters beside a break would read as literal asterisks.
    Paragraph p = runs({{"a", {}}, {"\u2028b\u2028", bold()}, {"c", {}}});
    std::string written = of({p});
    EXPECT_EQ(written, "a\\\n**b**\\\nc\n");
    Document again = read(written);
    EXPECT_EQ(again.plain_text(), "a\u2028b\u2028c");
    // Refers into the document read above, which has to stay alive for the checks that follow.
    const auto& read_runs = std::get<Paragraph>(again.blocks.at(0)).runs;
    // The breaks have moved into the plain neighbours, so there are still three runs and the bold
    // one holds "b" alone.
    ASSERT_EQ(read_runs.size(), 3u);
    EXPECT_EQ(read_runs[1].text, "b");
    EXPECT_TRUE(read_runs[1].style.bold);
}

TEST(MarkdownWriter, TablesAndNotes) {
    Document d;
    Table t;
    auto cell = [](std::vector<Paragraph> ps) { return Cell{std::move(ps), 1, std::nullopt}; };
    t.rows.push_back(Row{{cell({Paragraph::plain("a")}), cell({Paragraph::plain("b|c"), Paragraph::plain("- d")})}, std::nullopt});
    // This row has one cell where the first has two; the writer fills it up to "| e |  |".
    t.rows.push_back(Row{{cell({Paragraph::plain("e")})}, std::nullopt});
    d.blocks.push_back(t);
    Paragraph ref = Paragraph::plain("see");
    ref.runs.push_back(Run::note_atom(0));
    d.blocks.push_back(ref);
    d.notes.push_back(Note{{Paragraph::plain("first"), Paragraph::plain("second")}, std::nullopt});
    d.notes.push_back(Note{});
    // The pipe is escaped or it would begin a new cell, and the cell's two paragraphs are joined
    // by "<br>". "- d" needs no escape there, as no list can begin inside a cell. Note 0 is
    // labelled "[^1]", its second paragraph is indented by four spaces to stay in the note, and
    // the empty note is still written as its bare label.
    EXPECT_EQ(write(d), "| a | b\\|c<br>- d |\n| --- | --- |\n| e |  |\n\nsee[^1]\n\n[^1]: first\n\n    second\n\n[^2]:\n");
}

TEST(MarkdownWriter, LegacyEncodingsGetReferencesOutsideCode) {
    Document d = Document::from_paragraphs({Paragraph::plain("Qoʻshiq қ ў"), with_role("к қ", Role::code())});
    d.encoding = SourceEncoding{"windows-1251", LineEnding::Lf, false};
    // The encoding has "ў" but neither U+02BB nor U+049B, which become the decimal references 699
    // and 1179. In code a reference would be read as literal text, so "қ" stays as it is there.
    EXPECT_EQ(write(d), "Qo&#699;shiq &#1179; ў\n\n```\nк қ\n```\n");
    d.encoding = SourceEncoding{"UTF-8", LineEnding::Lf, false};
    EXPECT_EQ(write(d), "Qoʻshiq қ ў\n\n```\nк қ\n```\n");
}

} // namespace
} // namespace core::document::markdown

namespace core::document::markdown {
namespace {

// What the reader makes of each construct, written and read again, is the same document.
TEST(MarkdownWriter, ConstructsReadBackAsRead) {
    // The sources are not compared with the written text, which may spell things differently:
    // indented code, for one, comes out fenced. What has to match is the document from the first
    // reading and the one from the second, down to three fences in a row staying three blocks.
    const std::string_view sources[] = {
        "Text\n\n    code line\n      more\n\n    again\n\nafter",
        "```py\na\n```\n```\nb\n```\n```\nc\n```",
        "- ```\n  code\n   two\n  ```\n- b",
        "1. a\n\n   ```\n   x\n   ```\n2. b",
        "1.  First step\n\n    More about it.\n\n2.  Second\n\n        make\n        make install\n",
        "- a\n-\n- c\n\n1. x\n2.\n3. z",
        "1. first\n\n   second\n\n   > quoted\n2. next\n   - sub\n\n   after sub\n3. last",
        "> one\n>\n> two\n\npara\n\n> three",
        "[x](https://e.org/Foo_(bar)) [y](<my file.md>) <http://e.org/a> <me@x.org>",
        "| a | b |\n| --- | --- |\n| `x \\| y` | `z` |",
        "Use `x = 1`, ``a ` b`` and **`bold code`**.",
        "a <span class=\"x\">b</span> <!-- c --> d",
        "x[^nope] y",
    };
    for (std::string_view source : sources) {
        Document first = read(source);
        std::string written = write(first);
        Document again = read(written);
        EXPECT_EQ(testing_outline::outline_with_notes(again), testing_outline::outline_with_notes(first))
            << source << "\n--- written:\n" << written;
        // Stricter than the outline, which does not show, for instance, that a run is a code span.
        EXPECT_EQ(again.blocks, first.blocks) << source << "\n--- written:\n" << written;
    }
}

} // namespace
} // namespace core::document::markdown
