// Constructs CommonMark readers agree on, read as they mean them: the
// blocks we read have the shape pandoc's reading of the same text has, once
// that is put as the model holds it (nested items as levels, an item whose
// first block is a list as an empty item, code in a quote as code).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/html/html.hpp"
#include "core/markdown/carry.hpp"
#include "core/markdown/markdown.hpp"
#include "tests/core/html/outline.hpp"
#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::markdown {
namespace {

// Per block "p", "quote", "code", "h1" with " ul0" / " ol1" for an item,
// "html", "rule", "table"; then "note:" and its paragraphs' for each note.
std::string shape(const Document& d) {
    auto paragraph = [](const Paragraph& p) {
        std::string prefix = testing_outline::role_prefix(p);
        prefix.pop_back();
        return prefix;
    };
    std::string out;
    for (const Block& block : d.blocks) {
        out += out.empty() ? "" : ",";
        if (const auto* p = std::get_if<Paragraph>(&block))
            out += paragraph(*p);
        else if (std::holds_alternative<Native>(block))
            out += "html";
        else if (std::holds_alternative<Rule>(block))
            out += "rule";
        else if (std::holds_alternative<Table>(block))
            out += "table";
    }
    for (const Note& note : d.notes) {
        out += ",note:";
        for (const Paragraph& p : note.paragraphs)
            out += " " + paragraph(p);
    }
    return out;
}

// The same shape of pandoc's JSON reading.
constexpr std::string_view pandoc_shape = R"(
import json, sys
out, notes = [], []
def emit(sink, role, item):
    sink.append(role + (" %s%d" % item if item else ""))
def inlines(xs):
    for x in xs if isinstance(xs, list) else []:
        if isinstance(x, dict):
            if x.get("t") == "Note":
                note = []
                walk(x["c"], 0, False, None, note)
                notes.append(note)
            else:
                inlines(x.get("c"))
        elif isinstance(x, list):
            inlines(x)
def walk(blocks, depth, quote, item, sink):
    for b in blocks:
        t, c = b["t"], b.get("c")
        if t in ("Para", "Plain"):
            emit(sink, "quote" if quote else "p", item)
            inlines(c)
        elif t == "Header":
            emit(sink, "h%d" % min(c[0], 3), item)
        elif t == "CodeBlock":
            emit(sink, "code", item)
        elif t == "RawBlock":
            emit(sink, "html", None)
        elif t == "HorizontalRule":
            emit(sink, "rule", None)
        elif t == "BlockQuote":
            walk(c, depth, True, item, sink)
        elif t in ("BulletList", "OrderedList"):
            if item:
                emit(sink, "quote" if quote else "p", item)
            kind = "ul" if t == "BulletList" else "ol"
            for it in (c if t == "BulletList" else c[1]):
                if not it:
                    emit(sink, "p", (kind, depth))
                walk(it, depth + 1, quote, (kind, depth), sink)
        item = None
walk(json.load(sys.stdin)["blocks"], 0, False, None, out)
print(",".join(out + ["note: " + " ".join(n) if n else "note:" for n in notes]), end="")
)";

struct Case {
    std::string_view markdown;
    std::string_view outline;  // ours, text included
};

const Case cases[] = {
    // Items nest by the column their text begins at.
    {" * one\n\n  * two", "p ul0:one\np ul0:two"},
    {"- a\n - b\n   - c", "p ul0:a\np ul0:b\np ul1:c"},
    {"1. one\n  2. two\n   3. three\n\n      4. four", "p ol0:one\np ol0:two\np ol0:three\np ol1:four"},
    {"10. ten\n   - not under it", "p ol0:ten\np ul0:not under it"},
    {" * 1.2\n\n   * fix one\n   * fix two\n\n * 1.1", "p ul0:1.2\np ul1:fix one\np ul1:fix two\np ul0:1.1"},
    // Four columns past the text a line stands in, a marker begins nothing.
    {"text\n      - not an item", "p:text - not an item"},
    {"   - a\n    > b", "p ul0:a > b"},
    {"10000. a\n\n    code", "p ol0:a\ncode:code"},
    {"- a\n\n b\n\n  - c", "p ul0:a\np:b\np ul0:c"},
    // An item may begin with a list or a quote.
    {"- - a", "p ul0:\np ul1:a"},
    {"1. 1. c", "p ol0:\np ol1:c"},
    {"- > e", "quote ul0:e"},
    {"- - a\n  - b\n- c", "p ul0:\np ul1:a\np ul1:b\np ul0:c"},
    {"* 1. - x\n     - y", "p ul0:\np ol1:\np ul2:x\np ul2:y"},
    // Indented code in a quote and in a footnote.
    {"> quote\n>\n>     code", "quote:quote\ncode:code"},
    {"> quote\n>\n>     r[x](y)\n>\n>       more\n> after", "quote:quote\ncode:r[x](y)\u2028\u2028  more\nquote:after"},
    {"> - a\n>\n>       code", "quote ul0:a\ncode:code"},
    {"Text[^1]\n\n[^1]: note\n\n        code\n\n    more", "p:Text|#0{}\nnote0: [p:note] [code:code] [p:more]"},
    // A line that is one complete tag begins an HTML block.
    {"<Listing caption=\"A `Vec<T>` x\">\n\ntext\n\n</Listing>", "p:text\n"},
    {"<my-box data-x='a > b'/>\n*not* emphasis", ""},
    {"<Vec<T>>\n\ntext", "p:<Vec|native(<T>,){}|>\np:text"},
    {"1. a\n\n   <Foo>\n\n   b\n2. c", "p ol0:a\n\np:b\np ol0:c"},
};

TEST(MarkdownCommonMark, BlocksHaveTheShapePandocReads) {
    for (const Case& c : cases)
        EXPECT_EQ(testing_outline::outline_with_notes(read(c.markdown)), c.outline) << c.markdown;
    // The list an HTML block stands in counts on after it.
    EXPECT_EQ(testing_outline::markers(read("1. a\n\n   <Foo>\n\n   b\n1. c")), "1. - 2.");
    if (!test_support::succeeds("command -v pandoc && command -v python3"))
        GTEST_SKIP() << "pandoc and python3 are part of the test setup";
    test_support::TempDir dir("ravilo-commonmark-");
    test_support::write_file(dir / "shape.py", std::string(pandoc_shape));
    for (const Case& c : cases) {
        test_support::write_file(dir / "case.md", std::string(c.markdown) + "\n");
        std::string theirs = test_support::shell("cd '" + dir.path().string()
                                                 + "' && pandoc -f commonmark+footnotes -t json case.md | python3 shape.py");
        EXPECT_EQ(shape(read(c.markdown)), theirs) << c.markdown;
    }
}

// CommonMark's own examples where a reader that looks only at neighbours
// goes wrong: delimiter runs, link destinations and titles, reference labels
// and definitions, code spans, and the block rules they meet.
const Case spec_cases[] = {
    // Flanking runs: punctuation inside and a letter or space outside opens nothing.
    {"a*\"foo\"*", "p:a*\"foo\"*"},
    {"*$*alpha.\n\n*\u00a3*bravo.", "p:*$*alpha.\np:*\u00a3*bravo."},
    {"*(*foo*)*", "p:I{(}|II{foo}|I{)}"},
    {"*foo**bar**baz*", "p:I{foo}|BI{bar}|I{baz}"},
    {"foo***bar***baz", "p:foo|BI{bar}|baz"},
    {"foo******bar*********baz", "p:foo|BBB{bar}|***baz"},
    {"*foo [*bar*](/url)*", "p:I{foo }|II@/url{bar}"},
    {"**foo *bar **baz**\nbim* bop**", "p:B{foo }|BI{bar }|BBI{baz}|BI{ bim}|B{ bop}"},
    {"_____foo_____", "p:BBI{foo}"},
    {"**foo*", "p:*|I{foo}"},
    {"*foo**", "p:I{foo}|*"},
    {"_foo_bar_baz_", "p:I{foo_bar_baz}"},
    {"**foo \"*bar*\" foo**", "p:B{foo \"}|BI{bar}|B{\" foo}"},
    {"*a `*`*", "p:I{a }|I{*}"},
    {"**a<http://foo.bar/?q=**>", "p:**a|@http://foo.bar/?q=**{http://foo.bar/?q=**}"},
    // Destinations: "<>" may hold spaces, escapes and references are undone, a title needs a blank before it.
    {"[link](</my uri>)", "p:@/my uri{link}"},
    {"[link](foo\\)\\:)", "p:@foo):{link}"},
    {"[link](foo(and(bar)))", "p:@foo(and(bar)){link}"},
    {"[link](<foo\nbar>)", "p:[link](|native(<foo\nbar>,){}|)"},
    {"[link](/url\"title\")", "p:@/url\"title\"{link}"},
    {"[link](   /uri\n  \"title\"  )", "p:@/uri{link}"},
    {"[a](<b)c>)", "p:@b)c{a}"},
    {"[link [foo [bar]]](/uri)", "p:@/uri{link [foo [bar]]}"},
    {"[foo [bar](/uri)](/uri2)", "p:[foo |@/uri{bar}|](/uri2)"},
    {"[foo`](/uri)`", "p:[foo|](/uri)"},
    // References: labels match case folded, the first definition holds, the text keeps its inlines as one link.
    {"[foo][bar]\n\n[bar]: /url \"title\"", "p:@/url{foo}\n"},
    {"[*foo* bar]\n\n[*foo* bar]: /url", "p:I@/url{foo}|@/url{ bar}\n"},
    {"[\u1e9e]\n\n[SS]: /url", "p:@/url{\u1e9e}\n"},
    {"[Foo\n  bar]: /url\n\n[Baz][Foo bar]", "p:@/url{Baz}"},
    {"[foo]: /url1\n\n[foo]: /url2\n\n[foo][]", "p:@/url1{foo}"},
    {"[foo]:\n/url\n\n[foo]", "p:@/url{foo}"},
    {"   [foo]: \n      /url  \n           'the title'  \n\n[foo]", "p:@/url{foo}"},
    {"[foo]: /url 'title\n\nwith blank line'\n\n[foo]", "p:[foo]: /url 'title\np:with blank line'\np:[foo]"},
    {"[foo]: /url \"title\" ok", "p:[foo]: /url \"title\" ok"},
    {"[foo]: /url\n\"title\" ok", "p:\"title\" ok"},
    {"[foo]:\n\n[foo]", "p:[foo]:\np:[foo]"},
    {"[foo]: <>\n\n[foo]", "p:@{foo}"},
    {"[foo]\n\n> [foo]: /url", "p:@/url{foo}\n"},
    {"[foo][ref[]\n\n[ref[]: /uri", "p:[foo][ref[]\np:[ref[]: /uri"},
    {"[foo] bar\n\n[foo]: /url", "p:@/url{foo}| bar\n"},
    // Code spans: one space off each side, line ends as spaces, runs of other lengths inside.
    {"`` foo ` bar ``", "p:foo ` bar"},
    {"`  ``  `", "p: `` "},
    {"`foo   bar \nbaz`", "p:foo   bar  baz"},
    {"`foo\\`bar`", "p:foo\\|bar`"},
    {"`foo``bar``", "p:`foo|bar"},
    // Inline HTML over several lines, comments and declarations shown as nothing.
    {"<a\n  href=\"x\">b</a> <!-- c --> <?php d ?>", "p:native(<a\nhref=\"x\">,){}|b|native(</a>,){}| |native(<!-- c -->,){}| |native(<?php d ?>,){}"},
    {"foo <!--> bar -->", "p:foo |native(<!-->,){}| bar -->"},
    // Blocks: a quote's lazy line underlines no heading; nine digits at most; an item empty at a blank line stays empty.
    {"> foo\n---", "quote:foo\nrule"},
    // Four columns in, a line only goes on with the paragraph before it.
    {"Foo\n    ***\nbar\n    # baz\n    ---", "p:Foo *** bar # baz ---"},
    {"- a\n      - b", "p ul0:a - b"},
    // Definitions before an underline are no part of the heading; with nothing left it is text.
    {"[foo]: /url\nbar\n===\n[foo]", "h1:bar\np:@/url{foo}"},
    {"[foo]: /url\n===\n[foo]", "p:=== |@/url{foo}"},
    {"[foo]: /url\n---", "rule"},
    // A quote of markers alone is an empty quote; markers after a quote's text add nothing.
    {">\n>  \n> \n\nafter", "quote:\np:after"},
    {"> a\n>\n\n>", "quote:a\nquote:"},
    {"> # T\n>", "h1:T"},
    {"para\n>", "p:para\nquote:"},
    {"- a\n>", "p ul0:a\nquote:"},
    {"1234567890. not ok", "p:1234567890. not ok"},
    {"-\n\n  foo", "p ul0:\np:foo"},
    // An item may begin with indented code; a tab after the marker reaches the next tab stop.
    {"1.     indented code\n\n   paragraph\n\n       more code", "code ol0:indented code\np:paragraph\ncode:more code"},
    {"-\t\tfoo", "code ul0:  foo"},
    {">\t\tfoo\n>\t\t  bar", "code:  foo\u2028    bar"},
    {"> \tfoo", "quote:foo"},
    {"-\n      baz", "code ul0:baz"},
    {"-\tfoo\n\n\tbar", "p ul0:foo\np:bar"},
};

TEST(MarkdownCommonMark, ExamplesReadAsTheSpecReadsThem) {
    for (const Case& c : spec_cases)
        EXPECT_EQ(testing_outline::outline_with_notes(read(c.markdown)), c.outline) << c.markdown;
}

// A page shows the examples' emphasis as they nest it, and their addresses
// with what a URL may not hold percent-encoded.
TEST(MarkdownCommonMark, PagesNestAndEncodeAsTheExamplesDo) {
    const Case cases[] = {
        {"***foo***", "<em><strong>foo</strong></em>"},
        {"*(*foo*)*", "<em>(<em>foo</em>)</em>"},
        {"****foo****", "<strong><strong>foo</strong></strong>"},
        {"**foo *bar **baz**\nbim* bop**", "<strong>foo <em>bar <strong>baz</strong> bim</em> bop</strong>"},
        {"*foo [*bar*](/url)*", "<em>foo <a href=\"/url\"><em>bar</em></a></em>"},
        {"<del>*foo*</del>", "<s><em>foo</em></s>"},
        {"[link](foo\\bar)", "<a href=\"foo%5Cbar\">"},
        {"[link](foo%20b&auml;)", "<a href=\"foo%20b%C3%A4\">"},
        {"<https://example.com/\\[\\>", "<a href=\"https://example.com/%5C%5B%5C\">https://example.com/\\[\\</a>"},
        {"[a](/q?x=\"1\"&y=2)", "<a href=\"/q?x=%221%22&amp;y=2\">"},
        {"[a](#Z\u00e4)", "<a href=\"#Z\u00e4\">"},
        // What no run holds reaches a page as its element: a link without text, a picture at an absolute path.
        {"[](./t.md)", "<a href=\"./t.md\"></a>"},
        {"x []()", "<a href=\"\"></a>"},
        {"![a *b*](/p.png)", "<img src=\"/p.png\" alt=\"a b\">"},
        {"[](javascript:x)", "<p></p>"},
        {"&#87654321; &#x1234567; &#0000035;", "&amp;#87654321; &amp;#x1234567; #"},
    };
    for (const Case& c : cases) {
        const Document d = read(c.markdown);
        const auto carried = carry_markup(d, DocFormat::Html);
        const std::string page = html::write(carried ? *carried : d);
        EXPECT_NE(page.find(c.outline), std::string::npos) << c.markdown << "\n" << page;
    }
    // The page read again holds the address as the Markdown reader did.
    const Document again = html::read(html::write(read("[x](foo%20b&auml;)")));
    EXPECT_EQ(testing_outline::outline(again), "p:@foo b\u00e4{x}");
}

// A reference link is a link: its text keeps its inlines, each run of it
// leading to the definition's target.
TEST(MarkdownCommonMark, ReferenceLinkTextKeepsItsInlines) {
    struct Styled {
        std::string_view markdown;
        std::string_view outline;
        bool code;  // the first run's
    };
    const Styled cases[] = {
        {"[`name`][ref]\n\n[ref]: http://x", "p:@http://x{name}\n", true},
        {"[`name`]\n\n[`name`]: http://x", "p:@http://x{name}\n", true},
        {"[**big** deal][]\n\n[**big** deal]: http://x", "p:B@http://x{big}|@http://x{ deal}\n", false},
        {"[**big**][ref]\n\n[ref]: http://x", "p:B@http://x{big}\n", false},
    };
    for (const Styled& c : cases) {
        Document d = read(c.markdown);
        EXPECT_EQ(testing_outline::outline_with_notes(d), c.outline) << c.markdown;
        ASSERT_FALSE(d.blocks.empty()) << c.markdown;
        const auto& runs = std::get<Paragraph>(d.blocks[0]).runs;
        ASSERT_FALSE(runs.empty()) << c.markdown;
        EXPECT_EQ(runs[0].style.code, c.code) << c.markdown;
    }
    // A page shows the text as linked code, and the definition not at all.
    std::string page = html::write(read(cases[0].markdown));
    EXPECT_NE(page.find("<a href=\"http://x\"><code>name</code></a>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<p></p>"), std::string::npos) << page;
}

// The HTML block shows the text between its tags, a ">" inside a quoted attribute no end of a tag.
TEST(MarkdownCommonMark, HtmlBlockOfAnyTagIsKeptAsWritten) {
    Document d = read("<Listing caption=\"A `Vec<T>` x\">\n\n<Note kind='a > b'>\nseen\n</Note>\n\n</Listing>\n");
    ASSERT_EQ(d.blocks.size(), 3u);
    for (std::size_t b = 0; b < 3; ++b)
        ASSERT_TRUE(std::holds_alternative<Native>(d.blocks[b])) << b;
    EXPECT_EQ(std::get<Native>(d.blocks[0]).xml, "<Listing caption=\"A `Vec<T>` x\">");
    EXPECT_EQ(std::get<Native>(d.blocks[0]).text, "");
    EXPECT_EQ(std::get<Native>(d.blocks[1]).text, "seen");
    // Named as HTML blocks, one for each, no inline tag among them.
    ASSERT_EQ(d.read_losses.size(), 3u);
    for (const ReadLoss& loss : d.read_losses)
        EXPECT_EQ(loss.kind, &html_blocks);
}

// Many markers on one line, or nested quotes, read in time proportional to the text.
TEST(MarkdownCommonMark, ManyNestedMarkersStayLinear) {
    std::string items, quoted, ruled = "1. ";
    for (int i = 0; i < 50000; ++i) {
        items += "- ";
        quoted += "> ";
        ruled += "- ";
    }
    Document d = read(items + "a\n" + std::string(100000, ' ') + "b\n");
    ASSERT_EQ(d.blocks.size(), 50000u);
    EXPECT_EQ(std::get<Paragraph>(d.blocks.back()).format.list->level, 255);
    EXPECT_EQ(read(quoted + "a\n" + quoted + "\n" + quoted + "    b\n").blocks.size(), 2u);
    EXPECT_EQ(read(ruled + "\n").blocks.size(), 1u);
    // A paragraph of many definitions, each taking the next line as its destination, is one block.
    std::string definitions;
    for (int i = 0; i < 100000; ++i)
        definitions += "[a]:\n";
    EXPECT_EQ(read(definitions).blocks.size(), 1u);
}

} // namespace
} // namespace core::document::markdown
