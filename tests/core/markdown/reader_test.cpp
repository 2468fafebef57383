// The Markdown reader, line rule by line rule and inline rule by inline rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "core/markdown/markdown.hpp"
#include "tests/core/html/outline.hpp"

namespace core::document::markdown {
namespace {

using testing_outline::describe;

// Expected strings hold one line per block, with "|" between runs of unlike style and a "noteN:"
// line for each note after the body. "Text[^1]" with its definition becomes "p:Text|#0{}" and then
// "note0: [p:Note text]", so a single comparison covers blocks, styles and notes.
std::string outline(std::string_view markdown) { return testing_outline::outline_with_notes(read(markdown)); }

// Both members are views and own nothing: a case must point at text that outlives it, as the
// string literals here do. The second member is whatever the test compares with, which in some
// tests is a list of markers or quote depths instead of an outline.
struct Case {
    std::string_view markdown;
    std::string_view outline;
};

TEST(MarkdownReader, BlockRules) {
    // "---" under a paragraph line makes a level 2 heading, but under a list item it is a rule.
    // Headings deeper than three are held at three, so "#### Deep" gives h3. U+2028 stands for a
    // line break inside a block: a backslash or two spaces at a line's end make one, a bare line
    // end becomes a space. In the case with two backslashes the first escapes the second, so the
    // line end is again only a space.
    const Case cases[] = {
        {"", ""},
        {"Title\n===", "h1:Title"},
        {"Sub\n---", "h2:Sub"},
        {"- item\n---", "p ul0:item\nrule"},
        {"#### Deep", "h3:Deep"},
        {"#NoSpace", "p:#NoSpace"},
        {"# C#", "h1:C#"},
        {"# Title #", "h1:Title"},
        {"## ##", "h2:"},
        {"- a\n    - b\n- c", "p ul0:a\np ul1:b\np ul0:c"},
        {"1) x", "p ol0:x"},
        {"* a\n+ b\n12. c", "p ul0:a\np ul0:b\np ol0:c"},
        {"-no space", "p:-no space"},
        {"- a\ncontinued\n\nnext", "p ul0:a continued\np:next"},
        {"> quoted\nlazy", "quote:quoted lazy"},
        {"> - q\n>     - r", "quote ul0:q\nquote ul1:r"},
        {"para\n> quote", "p:para\nquote:quote"},
        {">\n", "quote:"},
        {"line one\\\nline two", "p:line one\u2028line two"},
        {"line one  \nline two", "p:line one\u2028line two"},
        {"line one\nline two", "p:line one line two"},
        {"a\\\\\nb", "p:a\\ b"},
        {"```sh\n  indented\n\n```  trailing\nafter", "code:  indented\u2028\np:after"},
        {"~~~\n```\n~~~", "code:```"},
        {"```\nnever closed\n# not a heading", "code:never closed\u2028# not a heading"},
        {"***\n- - -\n___", "rule\nrule\nrule"},
        {"\\pagebreak\n<div style=\"page-break-after: always\"></div>", "break\nbreak"},
        {"| a | b |\n|:--|--:|\n| 1 | 2 |", "table [p:a,p:b] [p:1,p:2]"},
        {"| x<br>y | a \\| b |\n| --- | --- |", "table [p:x/p:y,p:a | b]"},
        {"|x<BR />|  |\n|-|-|", "table [p:x,]"},
        {"a | b\n--- | ---\n\nafter", "table [p:a,p:b]\np:after"},
        {"a | b\nnot | align", "p:a | b not | align"},
        // Lines at the text's edges and a table found one line after a paragraph's line.
        {"\n\n# a\n\n\n", "h1:a"},
        {"para\n| a |\n|---|\n| 1 |\n", "p:para\ntable [p:a] [p:1]"},
        {"\n| a |\n|-|", "table [p:a]"},
        {"x\n\n| a |\n|-|\n\n| b |\n|-|\ny", "p:x\ntable [p:a]\ntable [p:b]\np:y"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the streamed source tells which
    // case it was.
    for (const Case& c : cases)
        EXPECT_EQ(outline(c.markdown), c.outline) << c.markdown;
}

// A list's first number is its start; later items count on from it, and
// another sign or a break begins a list anew. Markers as the model shows them.
TEST(MarkdownReader, ListNumbersAsTheSourceCountsThem) {
    // A dash stands for a block without a marker. The nested list that starts at 5 shows letters,
    // so its items are "e." and "f.", and the outer list then goes on with 2. A rule gets no dash,
    // yet it still ends the list: the "1." after "***" is 1 again. CommonMark allows nine digits
    // in a marker, but counting goes past them, from 999999999 to 1000000000.
    const Case cases[] = {
        {"7. a\n8. b\n1. c", "7. 8. 9."},
        {"1. a\n\npara\n\n1. b", "1. - 1."},
        {"3. a\n\n   more\n4. b", "3. - 4."},
        {"1. a\n2. b\n1) c", "1. 2. 1."},
        {"1. a\n   5. b\n   6. c\n2. d", "1. e. f. 2."},
        {"1. a\n```\ncode\n```\n1. b", "1. - 1."},
        {"1. a\n***\n1. b", "1. 1."},
        {"- a\n2. b", "\u2022 2."},
        {"0. a\n\nx\n\n999999999. b\n1. c", "0. - 999999999. 1000000000."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing_outline::markers(read(c.markdown)), c.outline) << c.markdown;
}

TEST(MarkdownReader, InlineRules) {
    // Letters before the braces name the style (B, I, S, U, "^", "_", or both as in BI) and
    // "@target" names a link; "native(source,text)" is source kept as written. Targets are
    // percent-decoded once: "a%20b%28c%29" is held as "a b(c)" and "%2520" as "%20". Notes are
    // numbered by the order of their definitions, not of their references: with "[^2]" defined
    // first, "[^1][^2]" reads as "#1{}|#0{}".
    const Case cases[] = {
        {"**bold**", "p:B{bold}"},
        {"__bold__ *it* _it_", "p:B{bold}| |I{it}| |I{it}"},
        {"snake_case_name", "p:snake_case_name"},
        {"2 * 3 * 4", "p:2 * 3 * 4"},
        {"~~gone~~ ~x", "p:S{gone}| ~x"},
        {"**a *b* c**", "p:B{a }|BI{b}|B{ c}"},
        {"*never closed", "p:*never closed"},
        {"a<br>b<u>u</u><sup>s</sup><SUB>b</sub>", "p:a\u2028b|U{u}|^{s}|_{b}"},
        {"<span>x</span>", "p:native(<span>,){}|x|native(</span>,){}"},
        {"\\*not\\* \\a", "p:*not* \\a"},
        {"`code *x*` `` a ` b `` ` x `", "p:code *x*| |a ` b| |x"},
        {"``never", "p:``never"},
        {"&amp; &eacute; &bogus;", "p:& \u00E9 &bogus;"},
        {"[text](docs/a.md \"Title\")", "p:@docs/a.md{text}"},
        {"[text](<a b>)", "p:@a b{text}"},
        {"[sp](a%20b%28c%29) [pc](%2520)", "p:@a b(c){sp}| |@%20{pc}"},
        {"[text]", "p:[text]"},
        {"See [RFC 1] and [the site](http://x.org) now.", "p:See [RFC 1] and |@http://x.org{the site}| now."},
        {"x [a] y [b](u) z", "p:x [a] y |@u{b}| z"},
        {"[a [b] c](u) \\[d](v)", "p:@u{a [b] c}| [d](v)"},
        {"[**b**](http://x)", "p:B@http://x{b}"},
        {"[bad](javascript:alert(1))", "p:bad"},
        {"[here]() [too](<>)", "p:@{here}| |@{too}"},
        {"a [](x) [](javascript:y) b", "p:a |native([](x),){}| |native([](javascript:y),){}| b"},
        // A scheme that only names something elsewhere is a link; one that reads this machine or starts a program is not.
        {"<irc://h/x> [f](file:///etc/passwd) [m](MS-MSDT:x) [v](VBScript:x)", "p:@irc://h/x{irc://h/x}| f m v"},
        {"<MAILTO:a@b.c> <a+b+c:d>", "p:@MAILTO:a@b.c{MAILTO:a@b.c}| |@a+b+c:d{a+b+c:d}"},
        // Style tags come in pairs: one without its other half stays as written.
        {"<del class=\"x\">a</del> <u>b</u></u>", "p:native(<del class=\"x\">,){}|a|native(</del>,){}| |U{b}|native(</u>,){}"},
        {"<b>a <I>b</i> *<b>c*", "p:native(<b>,){}|a |I{b}| |native(<b>,){}|I{c}"},
        {"![alt](pic.png) end", "p:native(![alt](pic.png),alt){}| end"},
        {"![alt](data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNg+M/AAAADAQEAyf6S7wAAAABJRU5ErkJggg==)",
         "p:img0{}"},
        {"![alt] nothing", "p:![alt] nothing"},
        {"Text[^1]\n\n[^1]: Note text", "p:Text|#0{}\nnote0: [p:Note text]"},
        {"[^a b] x", "p:[^a b] x"},
        {"x[^n]", "p:x[^n]"},
        {"[^2]: second\n[^1]: first\n\n    more\n\nbody[^1][^2]",
         "p:body|#1{}|#0{}\nnote0: [p:second]\nnote1: [p:first] [p:more]"},
        {"[^1]: note\n\n```\ncode\n```", "code:code\nnote0: [p:note]"},
        {"a\x01\x1b" "b\rc", "p:abc"},
        // A broken byte decodes to a longer U+FFFD: the next definition is still found where it starts.
        {"[a]: /x\xA7\xA7\xA7\xA7\n[b]: /y\n\n[b]", "p:@/y{b}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outline(c.markdown), c.outline) << c.markdown;
}

// CommonMark and GFM constructs read as what they are, as far as the model holds them.
TEST(MarkdownReader, CommonMarkConstructs) {
    // Only a numbered item that starts at 1 can interrupt a paragraph, so "2004. After that."
    // stays text while "1. one" begins a list. Code inside an item loses the item's indent first:
    // after "2.  Second" the text column is 4, four more columns make it code, and "install" at
    // column 10 keeps two spaces. A fence right behind a marker makes the code block itself the
    // item, shown as "code ul0:".
    const Case cases[] = {
        {"The year was\n2004. After that.", "p:The year was 2004. After that."},
        {"Text\n- item", "p:Text\np ul0:item"},
        {"Text\n1. one", "p:Text\np ol0:one"},
        {"Text\n\n    code line\n      more\n\n    again\n\nafter", "p:Text\ncode:code line\u2028  more\u2028\u2028again\np:after"},
        {"\tx = 1\n\ty", "code:x = 1\u2028y"},
        {"```py\na\n```\n```sh\nb\n```", "code:a\ncode:b"},
        {"````\n```\n````", "code:```"},
        {"- ```\n  code\n  ```\n- b", "code ul0:code\np ul0:b"},
        {"- a\n\n  ```\n  x\n  ```\n- b", "p ul0:a\ncode:x\np ul0:b"},
        {"2.  Second\n\n        make\n          install\n3.  Third", "p ol0:Second\ncode:make\u2028  install\np ol0:Third"},
        {"- a\n    - b", "p ul0:a\np ul1:b"},
        {"> ```\n> x\n> ```\nafter", "code:x\np:after"},
        {"- a\n-\n- c", "p ul0:a\np ul0:\np ul0:c"},
        {"- a\n  - b\n\n  more a\n- c", "p ul0:a\np ul1:b\np:more a\np ul0:c"},
        {"- a\n\n  > q\n- b", "p ul0:a\nquote:q\np ul0:b"},
        {"> one\n>\n> two", "quote:one\nquote:two"},
        {"> a\n>\n> > b", "quote:a\nquote:b"},
        {"> # T\n> text", "h1:T\nquote:text"},
        {"[x](https://e.org/Foo_(bar)) y", "p:@https://e.org/Foo_(bar){x}| y"},
        {"[x](<my file.md> 'T')", "p:@my file.md{x}"},
        {"<http://e.org/a> <me@x.org>", "p:@http://e.org/a{http://e.org/a}| |@mailto:me@x.org{me@x.org}"},
        {"<1:x> a < b <a@>", "p:<1:x> a < b <a@>"},
        {"| a |\n| --- |\n| `x \\| y` |", "table [p:a] [p:x | y]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outline(c.markdown), c.outline) << c.markdown;
    // A continuation stands at its item's indent; the next item's number does not shift.
    Document d = read("1. first\n\n   second\n2. next");
    // The size is asserted, not just expected, because the next line indexes the second block and
    // would run past the vector if it were missing.
    ASSERT_EQ(d.blocks.size(), 3u);
    EXPECT_EQ(std::get<Paragraph>(d.blocks[1]).format.indent_left, list_text_indent(0));
    EXPECT_EQ(testing_outline::markers(d), "1. - 2.");
    // Both later items are written "1." in the source, yet they count on as 2 and 3 across the
    // continuation paragraph.
    EXPECT_EQ(testing_outline::markers(read("1. a\n\n   b\n1. c\n1. d")), "1. - 2. 3.");
    Document code = read("Use `x = 1` and `y`.");
    ASSERT_EQ(code.blocks.size(), 1u);
    // The five runs are "Use ", "x = 1", " and ", "y" and ".". The outline shows a code span just
    // like plain text, so the style flag has to be checked on the runs themselves.
    const auto& runs = std::get<Paragraph>(code.blocks[0]).runs;
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_TRUE(runs[1].style.code);
    EXPECT_EQ(runs[1].text, "x = 1");
    EXPECT_FALSE(runs[2].style.code);
}

// A heading or code in a quote, and a quote in a quote, stand in as many
// quotes as their markers say; a lazy line goes on with the deepest. A list
// begun in a quote counts its items' columns from the quote's text ("in0":
// the block goes on with the item at level 0).
TEST(MarkdownReader, BlocksStandInTheirQuotes) {
    // The number after each block is its quote depth. A lazy line joins only a paragraph: after
    // the open fence in "> > ```", the line "> y" leaves the inner quote and ends the code. One
    // space after ">" belongs to the marker, so ">>     two" leaves four columns, which reach the
    // text of "1.  one" and give "in0"; in "  >  > two" none are left, so the block stands outside
    // the item.
    const Case cases[] = {
        {"> # Foo\n> bar\n> baz", "h1:Foo 1|quote:bar baz 1"},
        {"> > > foo\nbar", "quote:foo bar 3"},
        {">>> foo\n> bar\n>>baz", "quote:foo bar baz 3"},
        {"> a\n> > b\n>\n> c", "quote:a 1|quote:b 2|quote:c 1"},
        {"> ```\n> aaa\n\nbbb", "code:aaa 1|p:bbb 0"},
        {">     foo\n    bar", "code:foo 1|code:bar 0"},
        {"> > ```\n> > x\n> y", "code:x 2|quote:y 1"},
        {"> > - a\n> > - b", "quote ul0:a 2|quote ul0:b 2"},
        {"- a\n\n  > # T", "p ul0:a 0|h1:T 1 in0"},
        {"- a\n\n  > ```\n  > x\n  > ```", "p ul0:a 0|code:x 1 in0"},
        {"- > > a", "quote ul0:a 2"},
        {"   > > 1.  one\n>>\n>>     two", "quote ol0:one 2|quote:two 2 in0"},
        {">>- one\n>>\n  >  > two", "quote ul0:one 2|quote:two 2"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The range is a data member of the temporary document, so the loop's reference keeps the
        // whole document alive until the loop ends.
        for (const Block& block : read(c.markdown).blocks) {
            // std::get throws for a table, rule or page break, so the cases above may hold
            // paragraphs only; code and headings count as such.
            const auto& p = std::get<Paragraph>(block);
            // The suffix depends on whether there is a level, not on its value, so level 0 is
            // still printed as " in0".
            out += (out.empty() ? "" : "|") + describe(p) + " " + std::to_string(quotes_around(p.format))
                   + (continued_level(p.format) ? " in" + std::to_string(*continued_level(p.format)) : "");
        }
        EXPECT_EQ(out, c.outline) << c.markdown;
    }
}

// What only Markdown holds, or nothing does, is named, tied to its block.
TEST(MarkdownReader, NamesWhatOtherFormatsLose) {
    // The kind is matched by the address of its named object, not by its contents. The block is a
    // zero-based index into the document's blocks and is empty when the loss lies in a note.
    struct Loss {
        std::string_view markdown;
        const LossKind* kind;
        std::size_t count;
        std::optional<std::size_t> block;
    };
    // The count is of occurrences: the span's two tags and the comment make 3. A title given in a
    // reference definition is tied to the block that uses the reference, here block 0.
    const Loss cases[] = {
        {"<div>\nhello\n</div>", &html_blocks, 1, 0},
        {"a <span>b</span> <!-- c -->", &inline_html, 3, 0},
        {"x\n\n[a](b \"t\") [c](d (e))", &link_titles, 2, 1},
        {"# One\n\n###### Six", &deep_headings, 1, 1},
        {"```py\nx\n```", &code_languages, 1, 0},
        {"> > b", &nested_quotes, 1, 0},
        {"> # T", &quoted_headings, 1, 0},
        {"> ```\n> x\n> ```", &quoted_code, 1, 0},
        {"- a\n\n  | b |\n  |---|", &list_tables, 1, 1},
        {"[a][r]\n\n[r]: http://x \"t\"", &link_titles, 1, 0},
        {"t[^1]\n\n[^1]: [a](b \"t\")", &link_titles, 1, std::nullopt},
    };
    for (const Loss& c : cases) {
        // The document needs a name because the iterator found below points into its list of
        // losses.
        Document d = read(c.markdown);
        auto found = std::ranges::find_if(d.read_losses, [&](const ReadLoss& l) { return l.kind == c.kind; });
        // Ends the test before a missing loss would lead to dereferencing the end iterator.
        ASSERT_NE(found, d.read_losses.end()) << c.markdown;
        EXPECT_EQ(found->count, c.count) << c.markdown;
        EXPECT_EQ(found->block, c.block) << c.markdown;
    }
    // These are the counterparts of the cases above: a link without a title, a heading of level
    // one, a fence without a language and a second paragraph in an item must report nothing.
    for (std::string_view clean : {"# One\n\ntext `code` [a](b)\n\n| a |\n|---|\n| b |\n\n- x\n\n  y", "```\nx\n```"})
        EXPECT_TRUE(read(clean).read_losses.empty()) << clean;
}

// None of the 800,000 openers has a closer. A reader that searched to the end of the text from
// each would need quadratic time, which shows as a test that does not finish; no time is measured.
TEST(MarkdownReader, ManyOpenersWithoutClosersStayLinear) {
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "*a [b _c ~~d ";
    Document d = read(text);
    // All of the markup stays as text except the last space, which is trimmed: 200,000 pieces of
    // 13 characters are 2,600,000, so 2,599,999 remain.
    EXPECT_EQ(d.plain_text().size(), text.size() - 1);
}

} // namespace
} // namespace core::document::markdown
