/*
 * Writes a document as HTML, either as a complete new page or as the page it was read from with
 * the changed places replaced. Blocks go through block() to flow_paragraph(), which opens and
 * closes lists and quotes around each paragraph, then to paragraph() and inline_runs() for the
 * text, all appended to m_out. A part needed by itself is made by swapping m_out for an empty
 * string and back. Lists, quotes and the last item stay open between calls, so whoever writes
 * anything else must first call close_lists() and then close_quote().
 */
#include "core/html/writer.hpp"

#include <cmath>
#include <utility>

#include "core/document/kept.hpp"

#include <fmt/format.h>

#include "core/document/metrics.hpp"
#include "core/document/data_uri.hpp"
#include "core/document/edit.hpp"
#include "core/text/entities.hpp"
#include "core/html/html.hpp"
#include "core/html/tokenizer.hpp"
#include "core/html/edit_in_place.hpp"
#include "core/html/escape.hpp"
#include "core/document/links.hpp"
#include "core/text/utf8.hpp"

namespace core::document::html {
namespace {

// Two digits for each channel, zero-padded: 255, 0, 10 gives ff000a.
std::string hex(Rgb rgb) { return fmt::format("{:02x}{:02x}{:02x}", rgb.red, rgb.green, rgb.blue); }

std::string points(float value) { return format_number(value) + "pt"; }

// The opening part has no ">" yet, so that paragraph() can add a style attribute to it. For a
// quote that attribute lands on the inner p, not on the blockquote.
struct Tags {
    std::string open;
    std::string close;
};

Tags role_tags(const Role& role) {
    switch (role.kind) {
    case Role::Kind::Title: return {"<h1 class=\"title\"", "</h1>"};
    case Role::Kind::Heading: {
        int level = std::clamp<int>(role.level, 1, 3);
        return {fmt::format("<h{}", level), fmt::format("</h{}>", level)};
    }
    case Role::Kind::Quote: return {"<blockquote><p", "</p></blockquote>"};
    case Role::Kind::Code: return {"<pre", "</pre>"};
    case Role::Kind::Normal: break;
    }
    return {"<p", "</p>"};
}

constexpr std::string_view style_sheet =
    "body{font-family:sans-serif;line-height:1.4}table{border-collapse:collapse}"
    "td,th{border:1px solid #999;padding:4px 8px;vertical-align:top}";

// Printed, the page keeps the source's paper and margins; a page of the
// defaults says nothing a browser's own would not.
std::string page_rule(const PageSetup& page) {
    if (page == PageSetup{})
        return {};
    return "@page{size:" + points(page.width) + " " + points(page.height) + ";margin:" + points(page.margin_top) + " "
         + points(page.margin_right) + " " + points(page.margin_bottom) + " " + points(page.margin_left) + "}";
}

} // namespace

// The result starts with a space, so it can follow an element's name directly, and is empty when
// there is nothing to declare. Spacing before and after is optional, so a set 0 is written and
// overrides the browser's margin, while an indent of 0 is left out. Line height carries no unit
// and so multiplies the font size.
std::string paragraph_css(const ParagraphFormat& f) {
    std::vector<std::string> declarations;
    switch (f.align) {
    case Align::Center: declarations.emplace_back("text-align:center"); break;
    case Align::Right: declarations.emplace_back("text-align:right"); break;
    case Align::Justify: declarations.emplace_back("text-align:justify"); break;
    case Align::Left: break;
    }
    if (f.space_before)
        declarations.push_back("margin-top:" + points(*f.space_before));
    if (f.space_after)
        declarations.push_back("margin-bottom:" + points(*f.space_after));
    if (f.indent_left != 0)
        declarations.push_back("margin-left:" + points(f.indent_left));
    if (f.indent_right != 0)
        declarations.push_back("margin-right:" + points(f.indent_right));
    if (f.first_line_indent != 0)
        declarations.push_back("text-indent:" + points(f.first_line_indent));
    if (f.line_spacing)
        declarations.push_back("line-height:" + format_number(*f.line_spacing));
    if (declarations.empty())
        return {};
    return fmt::format(" style=\"{}\"", fmt::join(declarations, ";"));
}

// Ends without a newline, which the caller adds where it wants one; that is why a pre just before
// may be seen with or without it. The look back at m_out has to come before the opening tag is
// appended.
void Writer::paragraph(const Paragraph& paragraph) {
    Tags tags = role_tags(paragraph.format.role);
    // A pre right after another stands apart by its own margins: the space
    // before it, which keeps code blocks apart in the office formats, is not written.
    const bool after_pre = paragraph.format.role.is(Role::Kind::Code) && paragraph.format.space_before &&
                           (m_out.ends_with("</pre>\n") || m_out.ends_with("</pre>"));
    m_out += tags.open;
    if (after_pre) {
        ParagraphFormat format = paragraph.format;
        format.space_before.reset();
        m_out += paragraph_css(format);
    } else {
        m_out += paragraph_css(paragraph.format);
    }
    m_out += '>';
    // A code block's lines are the code element's, as pages write them.
    m_preformatted = paragraph.format.role.is(Role::Kind::Code);
    if (m_preformatted)
        m_out += "<code>";
    inline_runs(paragraph);
    if (std::exchange(m_preformatted, false))
        m_out += "</code>";
    m_out += tags.close;
}

// Quotes inside the current item go first, since they stand within its li. Every open list has an
// open item, so each level closes both. The quotes around the lists are left to close_quote().
void Writer::close_lists(OpenLists& lists) {
    item_quotes(0);
    while (!lists.open.empty()) {
        m_out += lists.open.back().kind == ListKind::Bullet ? "</li></ul>\n" : "</li></ol>\n";
        lists.open.pop_back();
    }
}

namespace {

// The number style as an ordered list's type; none where the level chooses it.
std::string_view list_type(std::optional<NumberStyle> style) {
    switch (style.value_or(NumberStyle::None)) {
    case NumberStyle::Decimal:
    case NumberStyle::FullWidthDecimal: return " type=\"1\"";
    case NumberStyle::LowerLetter: return " type=\"a\"";
    case NumberStyle::UpperLetter: return " type=\"A\"";
    case NumberStyle::LowerRoman: return " type=\"i\"";
    case NumberStyle::UpperRoman: return " type=\"I\"";
    case NumberStyle::None: break;
    }
    return "";
}

} // namespace

// A quote's paragraph ends its line only when more of the quote follows, so
// a quote of one paragraph is written as it always was.
void Writer::open_quote(std::size_t depth) { quotes_to(m_quotes, m_quote_line, depth); }

// Brings one set of nested blockquotes to the wanted depth. Closing from 2 to 1 writes one end tag
// and a newline; staying at 1 writes a newline only when the last paragraph's line is still open;
// going from 0 to 2 writes two start tags with nothing between. The line flag carries the pending
// newline from one paragraph to the next.
void Writer::quotes_to(std::size_t& open, bool& line_open, std::size_t depth) {
    for (; open > depth; --open) {
        m_out += "</blockquote>";
        line_open = true;
    }
    if (std::exchange(line_open, false))
        m_out += '\n';
    for (; open < depth; ++open)
        m_out += "<blockquote>";
}

// Unlike quotes_to(), drops the pending newline and writes one after the end tags, so a quote's
// last paragraph and its end tag share a line.
void Writer::close_quote() {
    if (m_quotes > 0) {
        for (; m_quotes > 0; --m_quotes)
            m_out += "</blockquote>";
        m_out += '\n';
    }
    m_quote_line = false;
}

void Writer::item_quotes(std::size_t depth) { quotes_to(m_item_quotes, m_item_line, depth); }

// Finds the list item that a paragraph without a list belongs to by its left indent alone, trying
// the deepest open level first. With three lists open, levels 2, 1 and 0 are compared in turn; a
// hundredth of a point allows for rounding. With no list open there is no match.
std::optional<std::size_t> Writer::continued_level(const OpenLists& lists, const Paragraph& paragraph) const {
    for (std::size_t depth = lists.open.size(); depth > 0; --depth) {
        float indent = list_text_indent(static_cast<std::uint8_t>(std::min<std::size_t>(depth - 1, 255)));
        if (std::abs(paragraph.format.indent_left - indent) < 0.01f)
            return depth - 1;
    }
    return std::nullopt;
}

// Places one paragraph among the lists and quotes left open by those before it. It is a further
// block of an open item, a plain or quoted paragraph that ends the lists, or a list item. An
// item's li is left open, because a nested list or a further block may still have to go inside it.
void Writer::flow_paragraph(OpenLists& lists, const Paragraph& paragraph) {
    auto& open = lists.open;
    const bool quote = paragraph.format.role.is(Role::Kind::Quote);
    const std::size_t quotes = quotes_around(paragraph.format);
    if (!paragraph.format.list) {
        if (auto level = continued_level(lists, paragraph)) {
            // A later block of the item: inside it, the item's indent implied.
            if (open.size() > *level + 1)
                item_quotes(0);
            while (open.size() > *level + 1) {
                m_out += open.back().kind == ListKind::Bullet ? "</li></ul>\n" : "</li></ol>\n";
                open.pop_back();
            }
            Paragraph inner = paragraph;
            // The list itself already indents by this much; a paragraph at exactly the item's
            // indent is left with 0, which writes no margin.
            inner.format.indent_left -= list_text_indent(static_cast<std::uint8_t>(*level));
            // The quotes it stands in past those around the list stand in the item.
            const std::size_t in_item = quotes > m_quotes ? quotes - m_quotes : 0;
            item_quotes(in_item);
            // With the Quote role kept, role_tags() would write a second blockquote inside the one
            // already open.
            if (quote)
                inner.format.role = Role::normal();
            this->paragraph(inner);
            if (m_item_quotes > 0)
                m_item_line = true;
            else
                m_out += '\n';
            return;
        }
        lists.model.next(paragraph.format.list);
        close_lists(lists);
        if (quotes > 0) {
            // Consecutive quote paragraphs are one quote; a heading or code in it stands inside.
            open_quote(quotes);
            Paragraph inner = paragraph;
            if (quote)
                inner.format.role = Role::normal();
            this->paragraph(inner);
            // The newline waits until it is known whether the quote goes on.
            m_quote_line = true;
            return;
        }
        close_quote();
        this->paragraph(paragraph);
        m_out += '\n';
        return;
    }
    const auto number = lists.model.next(paragraph.format.list);
    item_quotes(0);
    if (m_quotes > 0 && quotes == 0 && !open.empty()) {
        // An item outside the quote ends the quote's lists.
        close_lists(lists);
        close_quote();
    }
    if (open.empty()) {
        // A list in a quote stands inside the blockquote.
        if (quotes > 0) {
            bool was_open = m_quotes > 0;
            open_quote(quotes);
            if (!was_open)
                m_out += '\n';
        } else {
            close_quote();
        }
    }
    const ListKind kind = paragraph.format.list->kind;
    // Level 0 needs one open list, level 2 three.
    const std::size_t depth = std::size_t{paragraph.format.list->level} + 1;
    auto close_one = [&] {
        m_out += open.back().kind == ListKind::Bullet ? "</li></ul>\n" : "</li></ol>\n";
        open.pop_back();
    };
    while (open.size() > depth)
        close_one();
    const auto& item = *paragraph.format.list;
    // A number or style the open list would not show opens a list of its own,
    // starting at the model's number.
    const std::size_t n = number.value_or(0);
    // A browser numbers an item one past the last shown. After 3, a 4 goes on in the same list; a
    // 7 closes it and opens another that starts at 7. A change of style does the same even when
    // the number fits.
    const bool restart = kind == ListKind::Numbered && open.size() == depth
                      && (open.back().shown + 1 != n || open.back().style != item.number_style);
    // Only the item before ends when the list goes on. Otherwise the whole list is closed, and the
    // loop below opens its replacement at the same depth. When fewer lists are open, the last item
    // stays open to hold the nested one.
    if (open.size() == depth) {
        if (open.back().kind == kind && !restart)
            m_out += "</li>\n";
        else
            close_one();
    }
    // A first item at level 2 opens three lists, the two outer ones each with a bare li to hold
    // the next. Only the innermost gets the start number and style.
    while (open.size() < depth) {
        if (kind == ListKind::Bullet)
            m_out += "<ul>\n";
        else if (open.size() + 1 == depth)
            // The start first: LibreOffice drops a start that follows type="1".
            m_out += fmt::format("<ol{}{}>\n", n != 1 ? fmt::format(" start=\"{}\"", n) : "", list_type(item.number_style));
        else
            m_out += "<ol>\n";
        // An outer list opened just to hold a deeper one has shown 0 and no style, so a later item
        // there numbered 1 without a style continues it.
        open.push_back({kind, 0, open.size() + 1 == depth ? item.number_style : std::nullopt});
        if (open.size() < depth)
            m_out += "<li>";
    }
    open.back().shown = n;
    m_out += "<li";
    // Plain text goes straight into the li with its style, as does a quote already standing in a
    // blockquote. A heading, code or a quote with none open gets its own element inside.
    if (paragraph.format.role.is(Role::Kind::Normal) || (quote && m_quotes > 0)) {
        m_out += paragraph_css(paragraph.format);
        m_out += '>';
        inline_runs(paragraph);
    } else {
        m_out += '>';
        this->paragraph(paragraph);
    }
}

// Shows the given text in the run's style. Run::plain is given only text and style, so the
// revision is copied over separately.
void Writer::styled_text(const Run& run, std::string_view text) {
    Run shown = Run::plain(std::string(text), run.style);
    shown.revision = run.revision;
    const std::u32string chars = text::utf8::decode(text);
    text_run(shown, chars, 0, chars.size());
}

// Lists the elements a text run needs, outermost first, from the link and revision down to the
// span. inline_runs() may move longer-lasting ones outwards; this order decides between equals.
Writer::ElementTags Writer::tags_of(const Run& run) const {
    const RunStyle& s = run.style;
    ElementTags tags;
    if (s.link) {
        auto target = s.link->name();
        if (link_allowed(*target))
            tags.push_back({"<a href=\"" + escape_url(*target) + "\">", "</a>"});
    }
    if (run.revision) {
        bool insertion = run.revision->kind == RevisionKind::Insertion;
        std::string open = insertion ? "<ins" : "<del";
        if (run.revision->author)
            open += " data-author=\"" + escape_attr(*run.revision->author->name()) + "\"";
        tags.push_back({open + '>', insertion ? "</ins>" : "</del>"});
    }
    // A nested count of 1 gives two elements, numbered 0 and 1; that number is all that differs
    // between them.
    auto wrap = [&](bool on, std::string_view open, std::string_view close, std::uint8_t nested = 0) {
        for (int level = 0; on && level <= nested; ++level)
            tags.push_back({std::string(open), close, static_cast<std::uint8_t>(level)});
    };
    // Where elements last as long, strikethrough holds emphasis, emphasis strong emphasis.
    wrap(s.underline, "<u>", "</u>");
    wrap(s.strike, "<s>", "</s>");
    wrap(s.italic, "<em>", "</em>", s.nested_italic);
    wrap(s.bold, "<strong>", "</strong>", s.nested_bold);
    wrap(s.vertical == superscript, "<sup>", "</sup>");
    wrap(s.vertical == subscript, "<sub>", "</sub>");
    wrap(s.code, "<code>", "</code>");
    if (s.color || s.size || s.font || s.highlight) {
        std::vector<std::string> declarations;
        if (s.color)
            declarations.push_back("color:#" + hex(*s.color));
        if (s.size)
            declarations.push_back("font-size:" + points(*s.size));
        // Escaped for CSS first and for the attribute second, the reverse of the order in which a
        // browser undoes them.
        if (s.font)
            declarations.push_back("font-family:'" + escape_attr(css_escape(*s.font->name())) + "'");
        if (s.highlight)
            declarations.push_back("background-color:#" + hex(*s.highlight));
        tags.push_back({fmt::format("<span style=\"{}\">", fmt::join(declarations, ";")), "</span>"});
    }
    return tags;
}

void Writer::text_chars(std::u32string_view chars, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        // Inside a pre, white space and line breaks stand as written: a tab
        // keeps its stops, which a reference would lose in a page's reader.
        const char32_t c = chars[i];
        if (m_preformatted && (c == U' ' || c == U'\t'))
            m_out += static_cast<char>(c);
        else if (m_preformatted && c == U'\u2028')
            m_out += '\n';
        else
            escape_char(m_out, chars, i);
    }
}

void Writer::text_run(const Run& run, std::u32string_view chars, std::size_t begin, std::size_t end) {
    const ElementTags tags = tags_of(run);
    for (const auto& tag : tags)
        m_out += tag.open;
    text_chars(chars, begin, end);
    for (auto it = tags.rbegin(); it != tags.rend(); ++it)
        m_out += it->close;
}

void Writer::anchors(const std::vector<std::string>& names) {
    for (const auto& name : names)
        m_out += "<a id=\"" + escape_attr(name) + "\"></a>";
}

// Walks the runs with a stack of open elements: what is open is compared with what the next text
// run wants, and only the difference is closed and opened. Anything that is not plain text closes
// the whole stack first and is written by itself.
void Writer::inline_runs(const Paragraph& paragraph) {
    if (!paragraph.native || paragraph.native->format != DocFormat::Html)
        anchors(bookmarks_of(paragraph.native));
    std::u32string chars;
    std::vector<std::size_t> starts;
    for (const Run& run : paragraph.runs) {
        // Runs "ab" and "c" give starts 0, 2 and 3, counted in characters rather than bytes; the
        // extra entry at the end closes the last run's range.
        starts.push_back(chars.size());
        chars += text::utf8::decode(run.text);
    }
    starts.push_back(chars.size());
    // Elements stay open over the text runs that share them, the longer
    // lasting outside: a link of several styles is one link, emphasis around
    // a link one element.
    const std::size_t count = paragraph.runs.size();
    auto text = [&](std::size_t r) {
        const Run& run = paragraph.runs[r];
        return !run.native && !run.image && !run.note && !run.field && !(run.comment && run.text == atom_text);
    };
    std::vector<ElementTags> tags(count);
    for (std::size_t r = 0; r < count; ++r)
        if (text(r))
            tags[r] = tags_of(paragraph.runs[r]);
    ElementTags open;
    auto close_to = [&](std::size_t size) {
        while (open.size() > size) {
            m_out += open.back().close;
            open.pop_back();
        }
    };
    for (std::size_t r = 0; r < count; ++r) {
        const Run& run = paragraph.runs[r];
        if (text(r)) {
            const ElementTags& want = tags[r];
            auto wanted = [&](const auto& tag) { return std::ranges::find(want, tag) != want.end(); };
            std::size_t keep = 0;
            // Elements can only close from the inside out, so the first one no longer wanted takes
            // all those inside it along. With em around strong open and only strong wanted, both
            // close and strong is opened again below.
            while (keep < open.size() && wanted(open[keep]))
                ++keep;
            close_to(keep);
            // How many runs from here on each new element lasts.
            std::vector<std::pair<std::size_t, std::size_t>> fresh;  // (runs it lasts, index in want)
            for (std::size_t k = 0; k < want.size(); ++k) {
                if (std::ranges::find(open, want[k]) != open.end())
                    continue;
                std::size_t last = r + 1;
                while (last < count && text(last) && std::ranges::find(tags[last], want[k]) != tags[last].end())
                    ++last;
                fresh.emplace_back(last - r, k);
            }
            // A link over two runs of which the first is bold lasts 2 against 1, so the link is
            // opened first and stays open when the bold ends. A stable sort keeps the order of
            // tags_of() for equal lengths.
            std::ranges::stable_sort(fresh, [](const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& [lasts, k] : fresh) {
                m_out += want[k].open;
                open.push_back(want[k]);
            }
            text_chars(chars, starts[r], starts[r + 1]);
            continue;
        }
        // These runs stand outside every shared element, so one that needs a link or style writes
        // its own below.
        close_to(0);
        // A nested table with words typed beside it is written as its text.
        const bool table_text = run.native && run.native->names && run.native->names->table;
        if (table_text) {
            m_out += escape_plain(run.native->text);
        } else if (run.native && run.native->format == DocFormat::Html) {
            // Markup as the page wrote it, a picture it names by its address included.
            m_out += run.native->xml;
        } else if (run.image) {
            // An index past the stored images writes nothing.
            if (*run.image < m_document.images.size()) {
                const Image& image = m_document.images[*run.image];
                // A picture the source named by address is named so again; its markup's text is the alt text.
                const std::string src = image.link.empty() ? data_uri(image) : escape_url(image.link);
                const std::string alt = run.native ? escape_attr(run.native->text) : std::string();
                // A picture inside a link (a badge) leads where the link does.
                const bool linked = run.style.link && link_allowed(*run.style.link->name());
                if (linked)
                    m_out += "<a href=\"" + escape_url(*run.style.link->name()) + "\">";
                // A picture named by its address may have no size; writing 0 would make it
                // invisible, so the style is left out unless both sides are known.
                if (image.link.empty() || (image.width > 0 && image.height > 0))
                    m_out += fmt::format("<img src=\"{}\" alt=\"{}\" style=\"width:{};height:{}\">", src, alt,
                                         points(image.width), points(image.height));
                else
                    m_out += fmt::format("<img src=\"{}\" alt=\"{}\">", src, alt);
                if (linked)
                    m_out += "</a>";
            }
        } else if (run.native && run.native->format != DocFormat::Html && !bookmarks_of(run.native).empty()) {
            anchors(bookmarks_of(run.native));
        } else if (run.native) {
            if (auto font = markup_font(run, DocFormat::Html))
                m_out += "<span style=\"font-family:'" + escape_attr(css_escape(*font->name())) + "'\">"
                    + escape_plain(run.native->text) + "</span>";
            else if (run.native->format == DocFormat::Html)
                m_out += run.native->xml;
            else if (run.style == RunStyle{})
                m_out += escape_plain(run.native->text);
            else
                // Another format's markup shows its text in the run's style (a code span of a kept link).
                styled_text(run, run.native->text);
        } else if (run.note) {
            // Notes are counted from 0 here and from 1 on the page: note 0 links to fn1, the id
            // notes() gives it.
            m_out += fmt::format("<sup><a href=\"#fn{0}\">{0}</a></sup>", *run.note + 1);
        }
        // Fields and comment anchors have no HTML form; the text a comment is on stays.
    }
    close_to(0);
}

// Each cell is a small flow with its own lists, yet the quote counters are the writer's. Both are
// closed before a nested table and at the cell's end, so nothing reaches into the next cell.
void Writer::table(const Table& table) {
    m_out += "<table>\n";
    if (!table.widths.empty()) {
        m_out += "<colgroup>";
        for (float width : table.widths)
            m_out += "<col style=\"width:" + points(width) + "\">";
        m_out += "</colgroup>\n";
    }
    // With two header rows, thead opens before row 0 and closes after row 1; with none, neither
    // condition holds.
    const std::size_t head = table.head_rows();
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const Row& row = table.rows[r];
        if (r == 0 && head > 0)
            m_out += "<thead>\n";
        m_out += "<tr>";
        const std::string_view tag = row.header ? "th" : "td";
        for (const Cell& cell : row.cells) {
            m_out += cell.span > 1 ? fmt::format("<{} colspan=\"{}\">", tag, cell.span) : fmt::format("<{}>", tag);
            OpenLists lists;
            const auto apart = tables_apart(cell.paragraphs);
            for (const Paragraph& p : apart ? *apart : cell.paragraphs) {
                if (const Table* inner = nested_table(p)) {
                    close_lists(lists);
                    close_quote();
                    this->table(*inner);
                } else {
                    flow_paragraph(lists, p);
                }
            }
            close_lists(lists);
            close_quote();
            m_out += fmt::format("</{}>", tag);
        }
        m_out += "</tr>\n";
        if (r + 1 == head)
            m_out += "</thead>\n";
    }
    m_out += "</table>\n";
}

// Only a paragraph can go on in an open list or quote. Blocks of other kinds that get past the
// check below close both, lists before quotes, as lists may stand inside the quote.
void Writer::block(const Block& block, OpenLists& lists) {
    if (const auto* p = std::get_if<Paragraph>(&block)) {
        flow_paragraph(lists, *p);
        return;
    }
    // Another format's markup that shows nothing leaves nothing: an element
    // (a Markdown file's HTML block) still ends the lists around it, anything
    // else (its link definitions) not even that.
    const auto* shown = std::get_if<Native>(&block);
    if (shown && shown->format != DocFormat::Html && shown->text.empty() && !shown->xml.starts_with('<'))
        return;
    close_lists(lists);
    close_quote();
    if (const auto* t = std::get_if<Table>(&block)) {
        table(*t);
    } else if (std::holds_alternative<PageBreak>(block)) {
        m_out += "<div style=\"page-break-after: always\"></div>\n";
    } else if (std::holds_alternative<Rule>(block)) {
        m_out += "<hr>\n";
    } else if (const auto* n = std::get_if<Native>(&block)) {
        if (n->format == DocFormat::Html)
            m_out += n->xml + "\n";
        else if (!n->text.empty())
            m_out += "<p>" + escape_plain(n->text) + "</p>\n";
    }
}

// Takes the first title or heading, even if its text turns out empty, and gives nothing when there
// is none. The result is not escaped; page() does that.
std::string page_title(const Document& document) {
    for (const Block& block : document.blocks) {
        for (const Paragraph* p : Document::block_paragraphs(block)) {
            if (!p->format.role.is(Role::Kind::Title) && !p->format.role.is(Role::Kind::Heading))
                continue;
            std::string text;
            for (const Run& run : p->runs)
                text += run.text;
            std::string clean;
            std::size_t pos = 0;
            while (pos < text.size()) {
                char32_t c = text::utf8::next(text, pos);
                if (c != U'\u2028' && c != atom_char)
                    text::utf8::append(clean, c);
            }
            return clean;
        }
    }
    return {};
}

std::string_view page_style_sheet() { return style_sheet; }

// Writes through m_out with the body set aside and puts the body back at the end, so paragraph()
// can be used unchanged. The result is empty for a document without notes.
std::string Writer::notes() {
    std::string body = std::exchange(m_out, std::string());
    if (!m_document.notes.empty()) {
        m_out += "<ol class=\"footnotes\">\n";
        for (std::size_t i = 0; i < m_document.notes.size(); ++i) {
            m_out += fmt::format("<li id=\"fn{}\">", i + 1);
            for (const Paragraph& p : m_document.notes[i].paragraphs)
                paragraph(p);
            m_out += "</li>\n";
        }
        m_out += "</ol>\n";
    }
    if (!m_document.endnotes.empty()) {
        m_out += "<div class=\"endnotes\">\n";
        for (const Paragraph& p : m_document.endnote_paragraphs())
            paragraph(p);
        m_out += "</div>\n";
    }
    return std::exchange(m_out, std::move(body));
}

// Renders one changed paragraph and tries to fit the change into the source's own markup.
// least_changed(), words_changed() and runs_restyled() are asked in that order, code skipping the
// first and last; if none gives a result, the writer's own form replaces the whole range. m_out
// must be empty on entry, as all of it is taken as the paragraph's text.
std::optional<Replacement> Writer::rewritten(const KeepPlan& plan, const KeepPlan::Rewrite& rewrite, bool* markup_kept) {
    const KeptInline& text = plan.kept->inlines[rewrite.inline_index];
    const Paragraph* paragraph = inline_paragraph(m_document.blocks.at(rewrite.block), text);
    if (!paragraph)
        return std::nullopt;
    // paragraph() is bypassed here, so the flag it would set has to be set by hand, and cleared
    // again before returning.
    m_preformatted = paragraph->format.role.is(Role::Kind::Code);
    inline_runs(*paragraph);
    std::string own = std::exchange(m_out, std::string());
    std::optional<std::string> least;
    const std::string_view source = std::string_view(plan.kept->text).substr(text.begin, text.end - text.begin);
    if (!m_preformatted)
        least = least_changed(source, own, *paragraph);
    if (!least)
        least = words_changed(source, own, *paragraph, m_preformatted);
    if (!least && !m_preformatted)
        least = runs_restyled(source, *paragraph, [this](const Paragraph& runs) {
            const std::string held = std::exchange(m_out, std::string());
            inline_runs(runs);
            return std::exchange(m_out, held);
        });
    m_preformatted = false;
    if (markup_kept)
        *markup_kept = least.has_value();
    return Replacement{text.begin, text.end, least ? std::move(*least) : std::move(own)};
}

// A trial run of rewritten() for each entry; the indices come out in rising order. One writer
// serves them all because each call leaves m_out empty and the preformatted flag off.
std::vector<std::size_t> rewrites_keeping_markup(const Document& document, const KeepPlan& plan) {
    std::vector<std::size_t> out;
    Writer writer(document);
    for (std::size_t r = 0; r < plan.rewrites.size(); ++r) {
        bool kept = false;
        if (writer.rewritten(plan, plan.rewrites[r], &kept) && kept)
            out.push_back(r);
    }
    return out;
}

namespace {

// Where the body's closing tag (else the page's) begins, or the text's end.
std::size_t body_end(std::string_view text) {
    std::string lower(text);
    // Changes ASCII letters one byte for one, so an offset found in the copy holds in the original
    // text.
    std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    for (std::string_view tag : {"</body", "</html"})
        if (auto at = lower.rfind(tag); at != std::string::npos)
            return at;
    return text.size();
}

} // namespace

// The page as it was read, but for the blocks the user changed, which get
// this writer's own form between the source's untouched markup.
std::string Writer::kept_page(const KeepPlan& plan) && {
    std::vector<Piece> pieces;
    const auto& blocks = m_document.blocks;
    // The empty paragraph the editor puts after a last table is its own, not the page's.
    std::size_t end = blocks.size();
    if (end > 0 && !plan.covered[end - 1] && edit::ends_with_editable_tail(blocks))
        --end;
    // Alternates between units kept as read and stretches of blocks written anew. A kept unit of 3
    // blocks at index 4 moves on to 7. A covered block met here has to be the first of its unit,
    // or neither branch would advance.
    for (std::size_t b = 0; b < end;) {
        if (plan.unit_at[b]) {
            pieces.push_back({plan.unit_at[b], {}, false});
            b += plan.kept->units[*plan.unit_at[b]].blocks;
            continue;
        }
        OpenLists lists;
        for (; b < end && !plan.covered[b]; ++b)
            block(blocks[b], lists);
        // Each stretch has to be complete by itself, since source markup may follow it.
        close_lists(lists);
        close_quote();
        std::string own = std::exchange(m_out, std::string());
        if (own.ends_with('\n'))
            own.pop_back();
        pieces.push_back({std::nullopt, std::move(own), false});
    }
    std::string own_notes = notes();
    if (own_notes.ends_with('\n'))
        own_notes.pop_back();
    // The paragraphs changed inside markup kept as read get their text alone.
    std::vector<Replacement> replaced;
    // m_out is empty by now, as rewritten() requires: each stretch was taken out as it was
    // written, and notes() left nothing behind.
    for (const auto& rewrite : plan.rewrites)
        if (auto text = rewritten(plan, rewrite, nullptr))
            replaced.push_back(std::move(*text));
    // A page that gave no blocks gets the ones typed into it at the end of its body.
    if (plan.kept->units.empty() && !pieces.empty()) {
        std::string own;
        for (const Piece& piece : pieces)
            own += piece.text + "\n";
        pieces.clear();
        // Begin and end are the same, so this inserts without replacing anything. The pieces are
        // cleared first, as their text is already in this insertion and would otherwise be handed
        // over twice.
        replaced.push_back({body_end(plan.kept->text), body_end(plan.kept->text), std::move(own)});
    }
    std::ranges::sort(replaced, {}, &Replacement::begin);
    return assemble(plan, pieces, "\n", "\n", own_notes, replaced);
}

// Works only on a writer that is being given up, since it moves the buffer out. With a plan, the
// head and style sheet below are not written; the kept source stands in their place.
std::string Writer::page(const KeepPlan* plan) && {
    if (plan)
        return std::move(*this).kept_page(*plan);
    m_out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
    m_out += "<title>" + escape_plain(page_title(m_document)) + "</title>\n";
    m_out += "<style>" + std::string(style_sheet) + page_rule(m_document.section.page) + "</style>\n";
    m_out += "</head>\n<body>\n";
    OpenLists lists;
    for (const Block& b : m_document.blocks)
        block(b, lists);
    // The last paragraph may have left a list or quote open, which must end before the notes and
    // the closing tags.
    close_lists(lists);
    close_quote();
    m_out += notes();
    m_out += "</body>\n</html>\n";
    return std::move(m_out);
}

} // namespace core::document::html
