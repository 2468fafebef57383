// The HTML reader on small pages: what each element and declaration gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document/data_uri.hpp"
#include "core/html/html.hpp"
#include "tests/core/html/outline.hpp"

namespace core::document::html {
namespace {

// Paragraphs as their role and run texts split by "|"; table cells as their text.
std::string outline(const Document& d) {
    // The qualified name is needed: a plain outline(...) in this body would find this one-argument
    // function first. The callback also serves table cells, since table_outline calls it for each
    // cell paragraph that holds no inner table.
    return testing_outline::outline(d, [](const Paragraph& p) {
        std::string out = testing_outline::role_prefix(p);
        // Code is the one character style that shows here, as backticks. Bold and the rest are
        // visible only through the run boundaries they cause, so "a <b>b</b> c" gives "a |b| c".
        for (std::size_t i = 0; i < p.runs.size(); ++i)
            out += (i ? "|" : "") + (p.runs[i].style.code ? "`" + p.runs[i].text + "`" : p.runs[i].text);
        return out;
    });
}

// Each page is read, flattened to one line per block and compared as a whole string, so an extra,
// lost or misplaced block fails the case as surely as wrong text does.
TEST(HtmlReader, BlocksParagraphsAndWhiteSpace) {
    struct Case {
        std::string_view html;
        std::string_view outline;
    };
    // Literal white space collapses to one space and disappears at paragraph edges and after a br,
    // while a space written as &#32; survives, even doubled. A br, or a line end inside pre,
    // becomes U+2028 within the run, with "\r\n" counting once. Headings stop at level 3, so h4
    // gives "h3". In a list item only the first paragraph carries the marker, and a page break
    // asked for inside a table cell is dropped.
    const Case cases[] = {
        {"", ""},
        {"<head><title>T</title></head>", ""},
        {"<p></p>", "p:"},
        {"<div></div>", ""},
        {"<li></li>", "p ul0:"},
        {"<p>a <b>b</b> c</p>", "p:a |b| c"},
        {"<p>a<br> b</p>", "p:a\u2028b"},
        {"<pre>x\r\n  y</pre>", "code:x\u2028  y"},
        {"<pre>\nx</pre>", "code:\u2028x"},
        {"<p>x<div>y</div>z</p>", "p:x\np:y\np:z"},
        {"<p>a<p>b", "p:a\np:b"},
        {"text<div>in div</div>more", "p:text\np:in div\np:more"},
        {"<ul><li>a<ul><li>b</li></ul></li></ul>", "p ul0:a\np ul1:b"},
        {"<ol><li>a</li></ol>", "p ol0:a"},
        {"<ol><li>a<ul><li>b</ul></ol>", "p ol0:a\np ul1:b"},
        {"<ul><li>a<li>b</ul>", "p ul0:a\np ul0:b"},
        {"<ul><li><p>a</p><p>b</p></li></ul>", "p ul0:a\np:b"},
        {"<p>  a \n\t b  </p>", "p:a b"},
        {"<p>&nbsp;a&#32;&#32;b</p>", "p:\u00A0a  b"},
        {"<p>&#32;x</p>", "p: x"},
        {"<p>a&#1;b&#10;c</p>", "p:ab\nc"},
        {"<h1>1</h1><h2>2</h2><h4>4</h4><h2 class='x title'>T</h2>", "h1:1\nh2:2\nh3:4\ntitle:T"},
        {"<blockquote>q</blockquote><pre class=title>c</pre>", "quote:q\ncode:c"},
        {"a<hr>b", "p:a\nrule\np:b"},
        {"<p style='page-break-before:always'>x</p>", "break\np:x"},
        {"<p style='break-after:page'>x</p>y", "p:x\nbreak\np:y"},
        {"<table><tr><td style='page-break-before:always'>x</td></tr></table>", "table [p:x]"},
        {"<script>document.write('x')</script><p>y</p>", "p:y"},
        {"<p>a<span>b</p>c", "p:ab\np:c"},
        {"</b>x</p>", "p:x"},
        {"<p>run <code>make</code>, <kbd>Ctrl</kbd> <samp>ok</samp><tt>t</tt></p><pre><code>x</code></pre>",
         "p:run |`make`|, |`Ctrl`| |`okt`\ncode:x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outline(read(c.html)), c.outline) << c.html;
}

// Each paragraph with the quotes it stands in, as the Markdown reader gives them.
TEST(HtmlReader, QuotesNestAndHoldHeadingsAndCode) {
    // The expected text lists the paragraphs split by "|", each followed by a space and the number
    // of quotes around it: "quote:b 2" is a paragraph two quotes deep.
    struct Case {
        std::string_view html;
        std::string_view outline;
    };
    // Role and quote depth are separate facts. A heading or code block inside a quote keeps its
    // own role, so h2 in one blockquote gives "h2:H 1" and not "quote:H 1", and the depth falls
    // again as quotes close: 1, 2, 3, then 1.
    const Case cases[] = {
        {"<blockquote><p>a</p><blockquote><p>b</p><blockquote>c</blockquote></blockquote><p>d</p></blockquote>",
         "quote:a 1|quote:b 2|quote:c 3|quote:d 1"},
        {"<blockquote><h2>H</h2><pre>x</pre><div><h4>D</h4></div></blockquote><h1>out</h1>",
         "h2:H 1|code:x 1|h3:D 1|h1:out 0"},
        {"<blockquote><blockquote><pre>x</pre></blockquote></blockquote>", "code:x 2"},
        {"<blockquote><ul><li>a</li></ul><blockquote><ol><li>b</li></ol></blockquote></blockquote>",
         "quote ul0:a 1|quote ol0:b 2"},
        {"<blockquote>a</blockquote><p>b</p>", "quote:a 1|p:b 0"},
    };
    for (const Case& c : cases) {
        std::string out;
        // The loop binds to a member of the temporary Document, which keeps the whole document
        // alive until the loop ends.
        for (const Block& block : read(c.html).blocks) {
            // std::get throws for any other kind of block, so the pages above may produce
            // paragraphs only.
            const auto& p = std::get<Paragraph>(block);
            // Wrapping the paragraph in a document of its own lets the outline helper be reused.
            // With a single block it adds no line break, so the depth lands right after the text.
            out += (out.empty() ? "" : "|") + outline(Document::from_paragraphs({p})) + " "
                   + std::to_string(quotes_around(p.format));
        }
        EXPECT_EQ(out, c.outline) << c.html;
    }
}

TEST(HtmlReader, Tables) {
    struct Case {
        std::string_view html;
        std::string_view outline;
    };
    // "3*" before a cell is its column span, left out when it is 1; a span of 0, a negative one or
    // one that is no number counts as 1. A rowspan is spread over the rows below as empty cells of
    // the same width: "m", 3 rows by 2 columns, leaves "2*p:" in rows two and three, and row four
    // has only "d". A rowspan of 9 in a two-row table stops at the last row. A table whose rows
    // have no cells yields no block.
    const Case cases[] = {
        {"<table><tr><td>a<td>b<tr><td>c</table>", "table [p:a,p:b] [p:c]"},
        {"<table><tr></tr></table>", ""},
        {"<table><tr><td colspan=0>a<td colspan=-2>b<td colspan=x>c<td colspan=''>d<td colspan=' +3'>e</table>",
         "table [p:a,p:b,p:c,p:d,3*p:e]"},
        {"<table><tr><td>a<table><tr><td>b<td>c</table></td><td>d</table>", "table [p:a/(table [p:b,p:c]),p:d]"},
        {"<table>before<tr><td>x</table>", "p:before\ntable [p:x]"},
        {"<td>loose</td>", "p:loose"},
        {"<table><tr><td><p>x</p><p>y</p></td></tr></table>", "table [p:x/p:y]"},
        {"<table><tr><th rowspan=2>H<th>a<th>b<tr><td>c<td>d</table>", "table [p:H,p:a,p:b] [p:,p:c,p:d]"},
        {"<table><tr><td>a<td rowspan=3 colspan=2>m<td>z<tr><td>b<td>y<tr><td>c<tr><td>d</table>",
         "table [p:a,2*p:m,p:z] [p:b,2*p:,p:y] [p:c,2*p:] [p:d]"},
        {"<table><tr><td>a<td rowspan=9>b<tr><td>c</table>", "table [p:a,p:b] [p:c,p:]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outline(read(c.html)), c.outline) << c.html;
}

TEST(HtmlReader, ColumnWidthsOnlyWhenTheyFitTheGrid) {
    // A page without blocks gives an empty list. Otherwise the first block has to be the table, or
    // std::get throws.
    auto widths = [](std::string_view html) {
        Document d = read(html);
        return d.blocks.empty() ? std::vector<float>{} : std::get<Table>(d.blocks[0]).widths;
    };
    // The grid has three columns: a cell spanning two plus one in the first row, and three single
    // cells in the second. The col elements put in front must describe exactly three columns.
    const std::string rows = "<tr><td colspan=2>a<td>b<tr><td>c<td>d<td>e</table>";
    // Two col elements for three columns do not fit, so both widths are dropped rather than
    // applied to part of the grid.
    EXPECT_EQ(widths("<table><col style='width:90pt'><col width=120px>" + rows), std::vector<float>{});
    // Pixels turn into points at 0.75: 120px gives 90 and the bare 60 gives 45, next to the 90pt
    // that is taken as it stands.
    EXPECT_EQ(widths("<table><col style='width:90pt'><col width=120px><col width=60>" + rows),
              (std::vector<float>{90, 90, 45}));
    EXPECT_EQ(widths("<table><col span=3 width=100>" + rows), (std::vector<float>{75, 75, 75}));
    // The col of width 0 is not counted. With it there would be four columns against a grid of
    // three, and no widths would remain.
    EXPECT_EQ(widths("<table><col width=0><col span=3 width=100>" + rows), (std::vector<float>{75, 75, 75}));
    // A col before the table belongs to no table and leaves the later one without widths.
    EXPECT_EQ(widths("<col width=50><table><tr><td>a</table>"), std::vector<float>{});
}

// Finds a run by its whole text, so "x" does not match " x". The result refers into the document,
// which the caller must keep alive while using it.
const Run& first_run(const Document& d, std::string_view text) {
    for (const Block& block : d.blocks)
        for (const Paragraph* p : Document::block_paragraphs(block))
            for (const Run& run : p->runs)
                if (run.text == text)
                    return run;
    // Static, so that the returned reference stays valid after the call. ADD_FAILURE marks the
    // test as failed but does not stop it, and the caller goes on to compare against this default
    // run.
    static const Run none;
    ADD_FAILURE() << "no run " << text;
    return none;
}

TEST(HtmlReader, CharacterFormattingFromTagsAndCss) {
    struct Case {
        std::string_view html;
        RunStyle style;
    };
    // Builds an expected style from the defaults plus the fields a case names. The comparison
    // covers the whole RunStyle, so a field set by mistake fails too, and {} means that nothing
    // may be set.
    auto style = [](auto change) {
        RunStyle s;
        change(s);
        return s;
    };
    // Lengths become points, so 12px and a bare 12 both give 9, while an em size is ignored. Color
    // parts are clamped and cut to whole numbers: 300, -5 and 12.9 give 255, 0 and 12. An inner
    // declaration can switch off what an outer tag set, as font-weight:normal does inside b. A
    // link with a refused scheme loses its target but keeps its text, also when the scheme is in
    // mixed case, split by a tab or preceded by an encoded space.
    const Case cases[] = {
        {"<b><i>x</i></b>", style([](RunStyle& s) { s.bold = s.italic = true; })},
        {"<b><span style='font-weight:normal'>x</span></b>", {}},
        {"<span style='font-weight:600'>x</span>", style([](RunStyle& s) { s.bold = true; })},
        {"<span style='font-weight:+700'>x</span>", style([](RunStyle& s) { s.bold = true; })},
        {"<b style='font-weight:lighter'>x</b>", {}},
        {"<em style='font-style:normal'>x</em>", {}},
        {"<span style='font-style:Oblique'>x</span>", style([](RunStyle& s) { s.italic = true; })},
        {"<u><s>x</s></u>", style([](RunStyle& s) { s.underline = s.strike = true; })},
        // Inside its own kind a level more, which a page writes again.
        {"<em><i>x</i></em>", style([](RunStyle& s) {
             // The first level sets the flag and only further ones are counted, so em around i
             // gives 1. The cite case below stays at 0, because cite adds no level inside em.
             s.italic = true;
             s.nested_italic = 1;
         })},
        {"<b><strong><b>x</b></strong></b>", style([](RunStyle& s) {
             s.bold = true;
             s.nested_bold = 2;
         })},
        {"<em><cite>x</cite></em>", style([](RunStyle& s) { s.italic = true; })},
        {"<u style='text-decoration:none'>x</u>", {}},
        {"<span style='text-decoration:underline line-through'>x</span>",
         style([](RunStyle& s) { s.underline = s.strike = true; })},
        {"<span style='color: #F00'>x</span>", style([](RunStyle& s) { s.color = Rgb{255, 0, 0}; })},
        {"<span style='color: rgb(300, -5, 12.9)'>x</span>", style([](RunStyle& s) { s.color = Rgb{255, 0, 12}; })},
        {"<span style='color: rgb(1, 2)'>x</span>", {}},
        {"<span style='color: #12345'>x</span>", {}},
        {"<span style='font-size:12px'>x</span>", style([](RunStyle& s) { s.size = 9.0f; })},
        {"<span style='font-size:12'>x</span>", style([](RunStyle& s) { s.size = 9.0f; })},
        {"<span style='font-size:1.2em'>x</span>", {}},
        {"<span style='font-family:\"Noto Serif\", serif'>x</span>", style([](RunStyle& s) { s.font = Symbol("Noto Serif"); })},
        {"<font color=navy face='Arial'>x</font>", style([](RunStyle& s) {
             s.color = Rgb{0, 0, 128};
             s.font = Symbol("Arial");
         })},
        {"<mark>x</mark>", style([](RunStyle& s) { s.highlight = Rgb{255, 255, 0}; })},
        {"<span style='background:silver'>x</span>", style([](RunStyle& s) { s.highlight = Rgb{192, 192, 192}; })},
        {"<sup><span style='vertical-align:baseline'>x</span></sup>", {}},
        {"<span style='vertical-align:sub'>x</span>", style([](RunStyle& s) { s.vertical = subscript; })},
        {"<sup>x</sup>", style([](RunStyle& s) { s.vertical = superscript; })},
        {"<a href='https://example.org/a'>x</a>", style([](RunStyle& s) { s.link = Symbol("https://example.org/a"); })},
        {"<a href='docs/a.html#top'>x</a>", style([](RunStyle& s) { s.link = Symbol("docs/a.html#top"); })},
        {"<a href='mailto:a@b.c'>x</a>", style([](RunStyle& s) { s.link = Symbol("mailto:a@b.c"); })},
        {"<a href='#fname'>x</a>", style([](RunStyle& s) { s.link = Symbol("#fname"); })},
        {"<a href='javascript:alert(1)'>x</a>", {}},
        {"<a href=' JaVa\tScRiPt:alert(1)'>x</a>", {}},
        {"<a href='data:text/html,x'>x</a>", {}},
        {"<a href='vbscript:x'>x</a>", {}},
        {"<a href='file:///etc/passwd'>x</a>", {}},
        {"<a href='irc://h/x'>x</a>", style([](RunStyle& s) { s.link = Symbol("irc://h/x"); })},
        // Spaces and characters past ASCII as the other readers hold them; what an encoding means stays encoded.
        {"<a href='a%20b%C3%A4%2F%25%C3'>x</a>", style([](RunStyle& s) { s.link = Symbol("a b\u00e4%2F%25%C3"); })},
        {"<a href='%20javascript:x'>x</a>", {}},
        {"<a href='ms-msdt:x'>x</a>", {}},
    };
    for (const Case& c : cases) {
        Document d = read(c.html);
        EXPECT_EQ(first_run(d, "x").style, c.style) << c.html;
    }
}

// The source has a space on each side of the b tag. They collapse into one, and the later of the
// two decides its style, so it opens the bold run instead of closing the plain one.
TEST(HtmlReader, OneSpaceCarriesTheFormattingOfItsLastWhiteSpace) {
    Document d = read("a <b> b</b>");
    const Paragraph& p = std::get<Paragraph>(d.blocks.at(0));
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[0].text, "a");
    EXPECT_EQ(p.runs[1].text, " b");
    EXPECT_TRUE(p.runs[1].style.bold);
}

TEST(HtmlReader, ParagraphPropertiesFromTheNearestElement) {
    // The div sets values for all three paragraphs; each paragraph then overrides some of them,
    // once with a value that does not parse.
    Document d = read("<div style='margin-left:-10pt;line-height:150%' align=right>"
                      "<p style='text-indent:2px;margin-top:6pt;margin-bottom:3pt;text-align:JUSTIFY'>a</p>"
                      "<p style='line-height:24px;text-align:bogus'>b</p><center>c</center></div>");
    const auto& a = std::get<Paragraph>(d.blocks.at(0)).format;
    // Paragraph a has no margin-left of its own, so the value comes from the div. A negative
    // indent is kept.
    EXPECT_EQ(a.indent_left, -10.0f);
    EXPECT_EQ(a.line_spacing, 1.5f);
    // 2px at 0.75 points per pixel.
    EXPECT_EQ(a.first_line_indent, 1.5f);
    EXPECT_EQ(a.space_before, 6.0f);
    EXPECT_EQ(a.space_after, 3.0f);
    EXPECT_EQ(a.align, Align::Justify);
    const auto& b = std::get<Paragraph>(d.blocks.at(1)).format;
    EXPECT_EQ(b.line_spacing, 1.5f);  // "24px" is no factor: the div's stays
    EXPECT_EQ(b.align, Align::Right);  // a bogus declaration hides the attribute only on its own element
    // The center element is nearer to the text than the div, so it wins over align=right.
    EXPECT_EQ(std::get<Paragraph>(d.blocks.at(2)).format.align, Align::Center);
}

TEST(HtmlReader, RevisionsFromInsAndDel) {
    Document d = read("<ins data-author='Ann'>a<b>b</b></ins><del>c</del><ins data-author=''>d</ins>");
    EXPECT_EQ(first_run(d, "a").revision, (Revision{Symbol("Ann"), RevisionKind::Insertion}));
    // The revision reaches into nested elements: the b starts a new run, but that run still
    // belongs to Ann's insertion.
    EXPECT_EQ(first_run(d, "b").revision, (Revision{Symbol("Ann"), RevisionKind::Insertion}));
    EXPECT_EQ(first_run(d, "c").revision, (Revision{std::nullopt, RevisionKind::Deletion}));
    // A del is recorded as a revision only. Strike comes from elements such as s, and setting it
    // here too would mix up a deletion with plain formatting.
    EXPECT_FALSE(first_run(d, "c").style.strike);
    // An empty author is stored as no author, the same as a missing attribute, and not as a Symbol
    // of empty text.
    EXPECT_EQ(first_run(d, "d").revision, (Revision{std::nullopt, RevisionKind::Insertion}));
}

TEST(HtmlReader, ImagesFromDataUrisAndLinkedImagesRebuiltSafely) {
    // A 1 x 1 PNG.
    const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNg+M/AAAADAQEAyf6S7wAAAABJRU5ErkJggg==";
    // The two sizes arrive by different routes and meet at the same value: 30pt from the style is
    // used as it is, and the attribute height=40 counts as pixels, 40 * 0.75 = 30.
    Document d = read("<p>a <img src='data:image/png;base64," + png + "' style='width:30pt' height=40></p>");
    ASSERT_EQ(d.images.size(), 1u);
    EXPECT_EQ(d.images[0].media_type, "png");
    EXPECT_EQ(d.images[0].width, 30.0f);
    EXPECT_EQ(d.images[0].height, 30.0f);
    const Paragraph& p = std::get<Paragraph>(d.blocks.at(0));
    ASSERT_EQ(p.runs.size(), 2u);
    // The space at the end stays because an image follows it; at the end of a paragraph it would
    // have been dropped.
    EXPECT_EQ(p.runs[0].text, "a ");
    EXPECT_EQ(p.runs[1].image, 0u);

    struct Case {
        std::string_view tag;
        std::string_view kept;
        std::string_view alt;
    };
    // The kept tag is written anew, with quoted and escaped values, and not copied from the
    // source. An onerror attribute is left out, and so is a src with a javascript scheme or broken
    // base64, while alt stays. The quote inside the height value becomes &quot;, so the text after
    // it remains part of that value.
    const Case cases[] = {
        {"<img src=https://example.org/p.png alt=Pic width=10>", "<img src=\"https://example.org/p.png\" alt=\"Pic\" width=\"10\">", "Pic"},
        {"<img src=x onerror=\"alert(1)\">", "<img src=\"x\">", ""},
        {"<img src='javascript:alert(1)' alt='\"><script>'>", "<img alt=\"&quot;&gt;&lt;script&gt;\">", "\"><script>"},
        {"<img src=pic.png height='1\" onload=x'>", "<img src=\"pic.png\" height=\"1&quot; onload=x\">", ""},
        {"<img src='data:image/png;base64,!!!'>", "<img>", ""},
    };
    for (const Case& c : cases) {
        Document linked = read(c.tag);
        // The qualifier is needed inside a TEST body: the body is a member of a class derived from
        // testing::Test, whose own member Run would hide the type. The free function first_run can
        // use the plain name.
        const document::Run& run = std::get<Paragraph>(linked.blocks.at(0)).runs.at(0);
        ASSERT_TRUE(run.native) << c.tag;
        EXPECT_EQ(run.native->xml, c.kept) << c.tag;
        EXPECT_EQ(run.native->text, c.alt) << c.tag;
        EXPECT_EQ(run.native->format, DocFormat::Html);
        EXPECT_TRUE(linked.images.empty());
    }
}

TEST(HtmlReader, FootnotesAsTheWriterAndPandocMakeThem) {
    // The notes are defined in the opposite order to their references, which lets the checks tell
    // an index by definition from an index by first use.
    Document d = read("<p>a<a href='#fn1' id='fnref1'><sup>1</sup></a> b<a href='#fn2'>2</a></p>"
                      "<section class='footnotes'><hr><p>dropped</p><ol>"
                      "<li id='fn2'><p>second<a href='#fnref2'>back</a></p></li>"
                      "<li id='fn1'><p>first</p><p>more</p></li></ol></section><p>after</p>");
    ASSERT_EQ(d.notes.size(), 2u);
    // The link back to the reference is removed together with its text, so "back" is not part of
    // the note.
    EXPECT_EQ(d.notes[0].paragraphs.at(0).text(), "second");
    EXPECT_EQ(d.notes[1].paragraphs.size(), 2u);
    // The li serves only to hold the note, and its paragraphs must not turn into list items.
    EXPECT_FALSE(d.notes[1].paragraphs[0].format.list);
    const Paragraph& p = std::get<Paragraph>(d.blocks.at(0));
    ASSERT_EQ(p.runs.size(), 4u);
    EXPECT_EQ(p.runs[1].note, 1u);  // fn1 is defined second
    EXPECT_EQ(p.runs[3].note, 0u);
    // Neither the section's rule and loose paragraph nor the reference numbers reach the body
    // text.
    EXPECT_EQ(d.plain_text(), "a b\nafter");
}

TEST(HtmlReader, OnlyDigitsOrADefinitionMakeAFnLinkANote) {
    // "fname" begins with "fn" but goes on with letters, and no element defines it, so it stays an
    // ordinary link with its text.
    Document plain = read("<p><a href='#fname'>see name</a></p>");
    EXPECT_TRUE(plain.notes.empty());
    EXPECT_EQ(plain.plain_text(), "see name");
    EXPECT_EQ(first_run(plain, "see name").style.link, Symbol("#fname"));

    // Here a definition exists, which is enough without digits. The footnotes class also works on
    // the ol itself, with no section around it.
    Document defined = read("<p>x<a href='#fnote'>*</a></p><ol class=footnotes><li id=fnote>The note</ol>");
    ASSERT_EQ(defined.notes.size(), 1u);
    EXPECT_EQ(defined.plain_text(), "x");
    EXPECT_EQ(std::get<Paragraph>(defined.blocks.at(0)).runs.at(1).note, 0u);

    // Digits are enough without a definition. The note is then created empty, so the reference
    // still has an entry to point at.
    Document undefined = read("<p><a href='#fn7'>7</a></p>");
    ASSERT_EQ(undefined.notes.size(), 1u);
    EXPECT_TRUE(undefined.notes[0].paragraphs.empty());
}

TEST(HtmlReader, OrderedListsKeepTheirStartAndType) {
    struct Case {
        std::string_view html;
        std::string_view markers;
    };
    // Each ol starts its own count, and "-" stands for a paragraph outside lists. The second
    // paragraph of an item takes no number and uses none up, hence "5. - 6.". A start is read up
    // to the first character that does not fit, so " +3x" gives 3. A negative start becomes 0, and
    // one too large becomes 4294967295, the highest 32-bit value, where the next item stays
    // instead of wrapping to 0.
    const Case cases[] = {
        {"<ol start=7><li>a<li>b</ol>", "7. 8."},
        {"<ol start=' +3x'><li>a</ol><p>p</p><ol><li>b</ol>", "3. - 1."},
        {"<ol><li>a<li>b</ol><ol><li>c</ol>", "1. 2. 1."},
        {"<ol type=I><li>a<li>b</ol><ol type=I start=4><li>c</ol>", "I. II. IV."},
        {"<ol type=a><li>a</ol><ol type=A><li>b</ol><ol type=i start=3><li>c</ol><ol type=x><li>d</ol>", "a. A. iii. 1."},
        {"<ol type=I><li>a<ol><li>b</ol><li>c</ol>", "I. a. II."},
        {"<ol start=5><li><p>a</p><p>b</p></li><li><p>c</p></li></ol>", "5. - 6."},
        {"<ol><li>a<li value=10>b<li>c</ol>", "1. 10. 11."},
        {"<ol start=-2><li>a</ol><ol start=99999999999><li>b<li>c</ol>", "0. 4294967295. 4294967295."},
        {"<ul><li>a</ul><ol start=2><li>b</ol>", "\u2022 2."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing_outline::markers(read(c.html)), c.markers) << c.html;
}

TEST(HtmlReader, HostileNestingStaysCheap) {
    std::string deep;
    // This opens 400000 elements inside each other. Work that grew with the depth for each new
    // element, or a recursive call per level, would show up here as a very long run or an
    // exhausted stack.
    for (int i = 0; i < 200000; ++i)
        deep += "<div><b>";
    deep += "x";
    for (int i = 0; i < 50000; ++i)
        deep += "<p>y";
    // Elements past the depth limit are not opened: the paragraphs run together.
    Document d = read(deep);
    EXPECT_EQ(d.plain_text(), "x" + std::string(50000, 'y'));
    // The b elements opened before the limit still apply to the text that comes after it.
    EXPECT_TRUE(std::get<Paragraph>(d.blocks.at(0)).runs.at(0).style.bold);
}

} // namespace
} // namespace core::document::html
