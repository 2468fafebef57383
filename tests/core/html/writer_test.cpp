// The HTML page the writer makes, piece by piece.
#include <gtest/gtest.h>

#include "core/document/metrics.hpp"
#include "core/html/html.hpp"
#include "core/html/writer.hpp"

namespace core::document::html {
namespace {

// The tests compare the page's opening byte for byte, so a change to the writer's head must be
// made in these two constants too. This half stops just where the title text starts.
const std::string head_before_title = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
// Picks up right after the title text, so a page with no title is the two halves joined. It ends
// with the body tag and its newline, the same marker that body() searches for.
const std::string head_after_title =
    "</title>\n<style>body{font-family:sans-serif;line-height:1.4}table{border-collapse:collapse}"
    "td,th{border:1px solid #999;padding:4px 8px;vertical-align:top}</style>\n</head>\n<body>\n";

// Gives the part of the page between the body tags, so most tests need not repeat the head. The 7
// is the length of the opening tag with its newline. The closing tag is searched from the end, so
// the cut falls at the last one in the page.
std::string body(const Document& d) {
    std::string page = write(d);
    auto start = page.find("<body>\n") + 7;
    auto end = page.rfind("</body>");
    return page.substr(start, end - start);
}

// The last member of the list item is its start number. Left empty, the item takes whatever number
// the count gives it; tests that need a set number assign start afterwards.
Paragraph item(std::string_view text, ListKind kind, std::uint8_t level) {
    Paragraph p = Paragraph::plain(text);
    p.format.list = ListItem{kind, level, std::nullopt};
    return p;
}

Document of(std::vector<Paragraph> paragraphs) { return Document::from_paragraphs(std::move(paragraphs)); }

TEST(HtmlWriter, EmptyDocumentIsTheHeadAndAnEmptyBody) {
    EXPECT_EQ(write(Document{}), head_before_title + head_after_title + "</body>\n</html>\n");
}

// The heading stands in a table cell behind a plain paragraph, so the search for a title has to
// skip ordinary text and go into cells. From its runs the title keeps text only: the angle
// brackets are escaped, the U+2028 line break vanishes without leaving a space, and the note atom
// adds nothing.
TEST(HtmlWriter, TitleFromTheFirstHeadingEvenInATable) {
    Paragraph heading = Paragraph::plain("Cell <title>\u2028x");
    heading.format.role = Role::heading(2);
    heading.runs.push_back(Run::note_atom(0));
    Document d;
    d.blocks.push_back(Paragraph::plain("plain"));
    Table t;
    t.rows.push_back(Row{{Cell{{heading}, 1, std::nullopt}}, std::nullopt});
    d.blocks.push_back(t);
    std::string page = write(d);
    EXPECT_TRUE(page.starts_with(head_before_title + "Cell &lt;title&gt;x</title>")) << page;
}

TEST(HtmlWriter, ListsOpenAndCloseAroundItems) {
    // An item one level deeper opens its list inside the list item still open above it, so the
    // closing tag of "a" comes after the inner list and a newline. "b" has nothing nested in it
    // and closes directly.
    EXPECT_EQ(body(of({item("a", ListKind::Bullet, 0), item("b", ListKind::Bullet, 1), item("c", ListKind::Bullet, 0),
                       Paragraph::plain("d")})),
              "<ul>\n<li>a<ul>\n<li>b</li></ul>\n</li>\n<li>c</li></ul>\n<p>d</p>\n");
    EXPECT_EQ(body(of({item("a", ListKind::Bullet, 0), item("b", ListKind::Bullet, 0), Paragraph::plain("p")})),
              "<ul>\n<li>a</li>\n<li>b</li></ul>\n<p>p</p>\n");
    // An item at level 2 with no items above it still gets all its levels: three lists are opened,
    // and the two outer ones hold an item with nothing in it but the next list.
    EXPECT_EQ(body(of({item("x", ListKind::Numbered, 2)})), "<ol>\n<li><ol>\n<li><ol>\n<li>x</li></ol>\n</li></ol>\n</li></ol>\n");
    // A change from bullets to numbers at the same level ends one list and begins another.
    EXPECT_EQ(body(of({item("a", ListKind::Bullet, 0), item("b", ListKind::Numbered, 0)})),
              "<ul>\n<li>a</li></ul>\n<ol>\n<li>b</li></ol>\n");
    // The number's style and a number the count would not give.
    Paragraph roman = item("iv", ListKind::Numbered, 0);
    roman.format.list->number_style = NumberStyle::UpperRoman;
    roman.format.list->start = 4;
    Paragraph next = roman;
    next.format.list->start.reset();
    // The first item counts as 1, so no start is written. The second sets 4 where the count would
    // give 2, which forces a new list with start="4". The third has no number of its own, counts
    // as 5 and stays in that list.
    EXPECT_EQ(body(of({next, roman, next})), "<ol type=\"I\">\n<li>iv</li></ol>\n<ol start=\"4\" type=\"I\">\n<li>iv</li>\n<li>iv</li></ol>\n");
    // The model counts on across a break and through another style; the page
    // shows those numbers.
    Paragraph letter = next;
    letter.format.list->number_style = NumberStyle::LowerLetter;
    Paragraph decimal = next;
    decimal.format.list->number_style = NumberStyle::Decimal;
    // Three items, none with a start of its own, count 1, 2, 3. The second needs a new list
    // because its style differs, the third because a page break stands between, so both must write
    // the number they have reached. A decimal style that was set is written as type="1", while the
    // numbered items above with no style set get no type.
    Document broken = of({next, letter});
    broken.blocks.emplace_back(PageBreak{});
    broken.blocks.emplace_back(decimal);
    EXPECT_EQ(body(broken), "<ol type=\"I\">\n<li>iv</li></ol>\n<ol start=\"2\" type=\"a\">\n<li>iv</li></ol>\n"
                            "<div style=\"page-break-after: always\"></div>\n<ol start=\"3\" type=\"1\">\n<li>iv</li></ol>\n");
    // Reading the page back must give equal blocks. The starts 2 and 3 in the page therefore have
    // to be recognised as the running count and not stored as numbers set on the items.
    EXPECT_EQ(read(write(broken)).blocks, broken.blocks);
    Paragraph heading = item("h", ListKind::Bullet, 0);
    // A heading keeps its own element inside the item, where plain item text stands bare. Level 5
    // comes out as h3.
    heading.format.role = Role::heading(5);
    EXPECT_EQ(body(of({heading})), "<ul>\n<li><h3>h</h3></li></ul>\n");
}

TEST(HtmlWriter, ParagraphElementsAndTheirCss) {
    Paragraph centred = Paragraph::plain("c");
    centred.format.align = Align::Center;
    centred.format.first_line_indent = 18;
    Paragraph spaced = Paragraph::plain("s");
    // Left alignment writes no CSS although it is set, while a space of 0 is written, since a
    // browser would otherwise apply its own paragraph margin. Negative and fractional values go
    // through as they are.
    spaced.format.align = Align::Left;
    spaced.format.space_before = 6;
    spaced.format.space_after = 0;
    spaced.format.indent_left = -18;
    spaced.format.indent_right = 4.5f;
    spaced.format.line_spacing = 1.15f;
    Paragraph title = Paragraph::plain("t");
    // The title shares the h1 element with a level 1 heading; the class is what tells the two
    // apart.
    title.format.role = Role::title();
    Paragraph quote = Paragraph::plain("q\tr");
    quote.format.role = Role::quote();
    // A tab in code keeps its stops; elsewhere it is a reference, which no reader collapses.
    Paragraph code = Paragraph::plain("x\u2028\ty");
    // The U+2028 line break becomes a real newline here, because preformatted text shows it as
    // one.
    code.format.role = Role::code();
    EXPECT_EQ(body(of({centred, spaced, title, quote, code})),
              "<p style=\"text-align:center;text-indent:18pt\">c</p>\n"
              "<p style=\"margin-top:6pt;margin-bottom:0pt;margin-left:-18pt;margin-right:4.5pt;line-height:1.15\">s</p>\n"
              "<h1 class=\"title\">t</h1>\n<blockquote><p>q&#9;r</p></blockquote>\n<pre><code>x\n\ty</code></pre>\n");
}

// Neighbouring blocks share the quotes they have in common. The quote role alone counts as depth 1
// and does not add to a stated depth: "inner" has the role and depth 3 and stands in three
// blockquotes, of which the first is already open, so two more are opened. The heading and the
// code have other roles and are quoted through their depth alone.
TEST(HtmlWriter, QuotesHoldTheirHeadingsCodeAndQuotes) {
    Paragraph heading = Paragraph::plain("T");
    heading.format.role = Role::heading(1);
    heading.format.quote_depth = 1;
    Paragraph quote = Paragraph::plain("q");
    quote.format.role = Role::quote();
    Paragraph inner = quote;
    inner.format.quote_depth = 3;
    Paragraph code = Paragraph::plain("x");
    code.format.role = Role::code();
    code.format.quote_depth = 1;
    EXPECT_EQ(body(of({heading, quote, inner, code, Paragraph::plain("p")})),
              "<blockquote><h1>T</h1>\n<p>q</p>\n<blockquote><blockquote><p>q</p></blockquote></blockquote>\n"
              "<pre><code>x</code></pre></blockquote>\n<p>p</p>\n");
    // With nothing open before it, the same paragraph opens all three.
    EXPECT_EQ(body(of({inner})), "<blockquote><blockquote><blockquote><p>q</p></blockquote></blockquote></blockquote>\n");
}

// A later block of an item in quotes stands in them inside the item, one
// blockquote for the quoted blocks in a row; those around the list stay outside.
TEST(HtmlWriter, QuotesInAnItemStandInTheItem) {
    // Builds a block that follows an item without being one. It has no list data; its left indent,
    // equal to the text indent of the given level, is what ties it to the item at that level.
    auto later = [](std::string_view text, Role role, std::uint8_t depth, std::uint8_t level = 0) {
        Paragraph p = Paragraph::plain(text);
        p.format.role = role;
        p.format.quote_depth = depth;
        p.format.indent_left = list_text_indent(level);
        return p;
    };
    // Here the item itself is quoted, so the blockquote goes around the whole list. A later block
    // of depth 1 is then already in its quote and gets a bare paragraph, and one of depth 2 opens
    // a single blockquote more.
    Paragraph quoted_item = item("a", ListKind::Bullet, 0);
    quoted_item.format.role = Role::quote();
    struct Case {
        std::vector<Paragraph> paragraphs;
        std::string_view body;
    };
    // In the third case "q" has the indent of level 1 and stays in item "b", while "p" has that of
    // level 0, so the numbered list closes first and "p" lands in item "a".
    const Case cases[] = {
        {{item("a", ListKind::Bullet, 0), later("b", Role::quote(), 0)},
         "<ul>\n<li>a<blockquote><p>b</p></blockquote>\n</li></ul>\n"},
        {{item("a", ListKind::Bullet, 0), later("b", Role::quote(), 0), later("c", Role::quote(), 2),
          later("H", Role::heading(1), 1), later("x", Role::code(), 1), item("d", ListKind::Bullet, 0)},
         "<ul>\n<li>a<blockquote><p>b</p>\n<blockquote><p>c</p></blockquote>\n<h1>H</h1>\n"
         "<pre><code>x</code></pre></blockquote>\n</li>\n<li>d</li></ul>\n"},
        {{item("a", ListKind::Bullet, 0), item("b", ListKind::Numbered, 1), later("q", Role::quote(), 0, 1),
          later("p", Role::normal(), 0)},
         "<ul>\n<li>a<ol>\n<li>b<blockquote><p>q</p></blockquote>\n</li></ol>\n<p>p</p>\n</li></ul>\n"},
        {{quoted_item, later("b", Role::quote(), 0), later("c", Role::quote(), 2), Paragraph::plain("p")},
         "<blockquote>\n<ul>\n<li>a<p>b</p>\n<blockquote><p>c</p></blockquote>\n</li></ul>\n</blockquote>\n<p>p</p>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(body(of(c.paragraphs)), c.body);
}

TEST(HtmlWriter, RunsWithTheirWrappersInOrder) {
    RunStyle all;
    // The nesting is fixed whatever order the fields were set in: link, italic, bold, then one
    // span that gathers colour and size.
    all.bold = all.italic = true;
    all.color = Rgb{255, 0, 0};
    all.size = 14;
    all.link = Symbol("L");
    Paragraph p;
    p.runs.push_back(Run::plain("x", all));
    EXPECT_EQ(body(of({p})), "<p><a href=\"L\"><em><strong><span style=\"color:#ff0000;font-size:14pt\">x</span></strong></em></a></p>\n");

    RunStyle rest;
    rest.underline = rest.strike = true;
    rest.vertical = subscript;
    // The name tries to end the CSS string and add a declaration. Quote, semicolon and parentheses
    // become hex escapes, each ended by a space, so the name stays inside its quotes. The last of
    // those spaces stands before the closing quote and is written as a reference.
    rest.font = Symbol("x';background:url(//h)");
    rest.highlight = Rgb{1, 2, 3};
    document::Run revised = Run::plain("y", rest);
    // The revision wraps everything else, outside underline, strike and subscript. Quotes in the
    // author's name are escaped for the attribute.
    revised.revision = Revision{Symbol("A \"B\""), RevisionKind::Deletion};
    Paragraph q;
    q.runs.push_back(revised);
    EXPECT_EQ(body(of({q})), "<p><del data-author=\"A &quot;B&quot;\"><u><s><sub><span style=\"font-family:'x\\27 \\3b "
                             "background:url\\28 //h\\29&#32;';background-color:#010203\">y</span></sub></s></u></del></p>\n");
}

TEST(HtmlWriter, LinksOutsideTheAllowedSchemesLoseOnlyTheirTarget) {
    RunStyle script;
    // The anchor goes altogether and the text stays. A target with no scheme, such as "L" in the
    // test above, is kept.
    script.link = Symbol("javascript:alert(1)");
    Paragraph p;
    p.runs.push_back(Run::plain("x", script));
    EXPECT_EQ(body(of({p})), "<p>x</p>\n");
}

// HTML collapses spaces across element borders. Each run has a single space at its edge and looks
// harmless alone, but together they would show as one, so the second is written as a reference.
TEST(HtmlWriter, SpacesAreJudgedAcrossRuns) {
    RunStyle bold;
    bold.bold = true;
    Paragraph p;
    p.runs.push_back(Run::plain("a ", bold));
    p.runs.push_back(Run::plain(" b"));
    EXPECT_EQ(body(of({p})), "<p><strong>a </strong>&#32;b</p>\n");
}

TEST(HtmlWriter, AtomsNotesTablesAndOtherBlocks) {
    Document d;
    Paragraph p;
    // Note 0 of the model is shown as 1, and its anchor has to match the id in the footnote list
    // at the end.
    p.runs.push_back(Run::note_atom(0));
    // Neither the page field nor image 7, for which this document holds no data, leaves anything
    // in the page.
    p.runs.push_back(Run::field_atom(Field::Page));
    p.runs.push_back(Run::image_atom(7));
    document::Run html_native = Run::plain(atom_text);
    // Native markup is copied unescaped when it is HTML. From another format its markup is dropped
    // and the fallback text is written, escaped: "a<b" here, and "x & y" for the block further
    // down.
    html_native.native = Native{"<img alt=\"k\">", "k", DocFormat::Html};
    document::Run docx_native = Run::plain(atom_text);
    docx_native.native = Native{"<w:x/>", "a<b", DocFormat::Docx};
    p.runs.push_back(html_native);
    p.runs.push_back(docx_native);
    d.blocks.push_back(p);
    Table t;
    t.widths = {90, 45.5f};
    t.rows.push_back(Row{{Cell{{item("i", ListKind::Bullet, 0)}, 2, std::nullopt}}, std::nullopt});
    d.blocks.push_back(t);
    d.blocks.push_back(PageBreak{});
    d.blocks.push_back(Rule{});
    d.blocks.push_back(Native{"<svg></svg>", "s", DocFormat::Html});
    d.blocks.push_back(Native{"<w:p/>", "x & y", DocFormat::Docx});
    d.notes.push_back(Note{{Paragraph::plain("n1"), Paragraph::plain("n2")}, std::nullopt});
    EXPECT_EQ(body(d), "<p><sup><a href=\"#fn1\">1</a></sup><img alt=\"k\">a&lt;b</p>\n"
                       "<table>\n<colgroup><col style=\"width:90pt\"><col style=\"width:45.5pt\"></colgroup>\n"
                       "<tr><td colspan=\"2\"><ul>\n<li>i</li></ul>\n</td></tr>\n</table>\n"
                       "<div style=\"page-break-after: always\"></div>\n<hr>\n<svg></svg>\n<p>x &amp; y</p>\n"
                       "<ol class=\"footnotes\">\n<li id=\"fn1\"><p>n1</p><p>n2</p></li>\n</ol>\n");
}

} // namespace
} // namespace core::document::html
