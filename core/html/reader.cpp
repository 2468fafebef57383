/*
 * Turns HTML tokens into a Document: start, text and end keep a stack of open elements, each
 * carrying the style, paragraph format and list state that its contents inherit. Text and pictures
 * become runs of the paragraph being built, which is filed into the open table cell, the blocks or
 * the notes once a block boundary ends it. Tables are gathered on a stack of their own and join
 * the enclosing cell or the blocks when they close. What the model cannot hold is noted as a loss
 * against the block under way. The handlers read m_token_end and m_token_begin, so these must
 * describe the current token before each call. finish closes what is still open and empties the
 * reader, so it comes last.
 */
#include "core/html/reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "core/document/data_uri.hpp"
#include "core/text/entities.hpp"
#include "core/html/escape.hpp"
#include "core/html/html.hpp"
#include "core/document/links.hpp"
#include "core/document/push_revised.hpp"
#include "core/html/writer.hpp"
#include "core/document/metrics.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::html {
namespace {

// A break within a paragraph, from a br or a line feed in a pre. text() looks for it at the end of
// the last run to drop the white space that follows a break.
constexpr std::string_view line_break = "\xE2\x80\xA8";  // U+2028

// The array comes by reference so that its length is deduced and a list can grow without a count
// to update. The comparison is exact, so a name must already be in lower case to match.
template <std::size_t N>
bool is_one_of(std::string_view name, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// These end the paragraph before them, both when they open and when they close, and an open p
// gives way to them in close_implied.
constexpr std::string_view block_elements[] = {
    "html",   "body",    "p",      "div",    "h1",     "h2",     "h3",   "h4",    "h5",  "h6",         "ul",      "ol",
    "li",     "table",   "thead",  "tbody",  "tfoot",  "tr",     "td",   "th",    "blockquote", "pre",     "section",
    "article", "header", "footer", "main",   "nav",    "aside",  "figure", "figcaption", "address", "dt", "dd"};
// Start tags that put nothing on the stack. start() tests them after record_losses, so a script or
// an input still counts as a loss, and their end tags later find no open element to close.
constexpr std::string_view ignored_elements[] = {"script", "style", "textarea", "template", "meta",   "link",
                                                 "area",   "base",  "input",    "embed",    "source", "wbr"};
// These begin a paragraph at once and own it, so an empty p still yields an empty paragraph, while
// text without such an element opens one only when it arrives.
constexpr std::string_view paragraph_openers[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "dt", "dd", "figcaption"};

bool is_block(std::string_view name) { return is_one_of(name, block_elements); }

// Tags that part paragraphs, and those that hold a paragraph's text without
// being blocks to this reader: a paragraph's own text never takes them in.
constexpr std::string_view text_holders[] = {"caption", "center", "dl",   "form", "fieldset", "legend",
                                             "details", "summary", "menu", "dir",  "hgroup",   "dialog"};
bool is_boundary(std::string_view name) { return is_block(name) || name == "hr" || is_one_of(name, text_holders); }

// The last declaration of a property.
std::optional<std::string_view> css_value(const CssDeclarations& css, std::string_view property) {
    // Searched from the back so that the later of two declarations wins. The view returned points
    // into css, which must outlive it.
    for (auto it = css.rbegin(); it != css.rend(); ++it)
        if (it->first == property)
            return std::string_view(it->second);
    return std::nullopt;
}

// Splits the class attribute at HTML white space. The words are views into the tag's attribute, so
// they must not be kept longer than the tag.
std::vector<std::string_view> class_words(const Tag& tag) {
    std::vector<std::string_view> words;
    std::string_view rest = tag.attr("class").value_or("");
    while (!rest.empty()) {
        std::size_t start = 0;
        while (start < rest.size() && is_html_space(rest[start]))
            ++start;
        std::size_t end = start;
        while (end < rest.size() && !is_html_space(rest[end]))
            ++end;
        // Blanks at the end leave start and end equal, and this test keeps them from adding an
        // empty word: "a  b " gives "a" and "b".
        if (end > start)
            words.push_back(rest.substr(start, end - start));
        rest.remove_prefix(end);
    }
    return words;
}

// Compares whole words and their case, so "footnotes" is not found in a class such as
// "footnotes-list".
bool has_class(const Tag& tag, std::string_view word) {
    auto words = class_words(tag);
    return std::ranges::find(words, word) != words.end();
}

// The classes the reader turns into the model; any other is lost.
constexpr std::string_view read_classes[] = {"title", "footnotes", "endnotes", "footnote-ref", "footnote-back",
                                             "footnotes-end-of-document"};
// Used for counting losses only; form and select still go on the stack, and the text in them is
// read.
constexpr std::string_view form_elements[] = {"form", "input", "select", "textarea", "button"};
constexpr std::string_view object_elements[] = {"iframe", "object", "embed",  "video",    "audio",
                                                "canvas", "svg",    "math",   "template", "noscript"};
// Outside a pre each of these sets the code style; inside one the block's role says it already.
constexpr std::string_view code_elements[] = {"code", "kbd", "samp", "tt"};

bool is_heading(std::string_view name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

// White space runs as one space, none at the ends.
std::string collapsed(std::string_view text) {
    // Titles and style sheets are compared in this form, so that indentation and line ends make no
    // difference: " a \n b " becomes "a b".
    std::string out;
    for (char c : text) {
        if (is_html_space(c)) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Unsigned decimal with an optional "+", surrounding blanks allowed; 1 for
// anything else and for 0. Capped at the widest grid.
std::size_t span_value(std::optional<std::string_view> value) {
    if (!value)
        return 1;
    std::string_view text = text::utf8::trim_white_space(*value);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // The whole text must be digits once the sign is gone: "+3" gives 3, while "2.5", "-1" and a
    // number too large for 64 bits give 1.
    std::uint64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || n == 0)
        return 1;
    return static_cast<std::size_t>(std::min<std::uint64_t>(n, max_table_columns));
}

// An HTML integer: blanks, an optional sign, digits, anything after them
// ignored. Negative numbers count as 0, numbers past 32 bits as the largest.
std::optional<std::uint32_t> list_number(std::optional<std::string_view> value) {
    if (!value)
        return std::nullopt;
    std::string_view text = text::utf8::trim_white_space(*value);
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative))
        text.remove_prefix(1);
    std::uint64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Text with no leading digit is no number, even after a sign, so this comes before the sign is
    // looked at: "-x" gives nothing, "-5" gives 0 and "12abc" gives 12. A number past 64 bits
    // passes here, since its digits were consumed, and becomes the largest value below.
    if (end == text.data())
        return std::nullopt;
    if (negative)
        return 0;
    return error == std::errc::result_out_of_range ? UINT32_MAX : static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX));
}

std::optional<NumberStyle> list_type(std::optional<std::string_view> value) {
    static constexpr std::pair<std::string_view, NumberStyle> types[] = {
        {"1", NumberStyle::Decimal},    {"a", NumberStyle::LowerLetter}, {"A", NumberStyle::UpperLetter},
        {"i", NumberStyle::LowerRoman}, {"I", NumberStyle::UpperRoman},
    };
    if (!value)
        return std::nullopt;
    // The letters' case tells the styles apart.
    std::string_view text = text::utf8::trim_white_space(*value);
    for (auto [type, style] : types) {
        if (text == type)
            return style;
    }
    return std::nullopt;
}

// For pictures and columns, where zero or a negative size means nothing. The empty result lets the
// callers go on to the width or height attribute.
std::optional<float> positive_length(std::optional<std::string_view> value) {
    if (!value)
        return std::nullopt;
    auto length = parse_signed_length(*value);
    if (length && *length > 0)
        return length;
    return std::nullopt;
}

// Lets zero and negative lengths through, unlike positive_length, since margins and a first line's
// indent may have them.
std::optional<float> css_length(const CssDeclarations& css, std::string_view property) {
    auto value = css_value(css, property);
    return value ? parse_signed_length(*value) : std::nullopt;
}

// Takes a bare factor or a percentage: "1.4" gives 1.4 and "150%" gives 1.5. A length such as
// "18pt" or the word "normal" leaves characters unread and gives nothing, so the inherited spacing
// stays.
std::optional<float> line_height(const CssDeclarations& css) {
    auto value = css_value(css, "line-height");
    if (!value)
        return std::nullopt;
    std::string_view text = text::utf8::trim_white_space(*value);
    double divisor = 1;
    if (!text.empty() && text.back() == '%') {
        text.remove_suffix(1);
        divisor = 100;
    }
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    auto result = static_cast<float>(number / divisor);
    // from_chars also reads "inf" and "nan" as numbers, which this refuses together with zero and
    // negative factors.
    if (!std::isfinite(result) || result <= 0)
        return std::nullopt;
    return result;
}

// Bold from 600 up. Whatever else the value says, such as "normal", "400" or "lighter", means not
// bold, and inline_style then switches off a bold that came from outside.
bool bold_weight(std::string_view value) {
    std::string lower = text::ascii_lower(text::utf8::trim_white_space(value));
    if (lower == "bold" || lower == "bolder")
        return true;
    std::string_view digits = lower;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    unsigned weight = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), weight);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && weight >= 600 &&
           weight <= 65535;
}

// "start" and "end" are read as left and right without regard to the text's direction. An unknown
// word gives nothing, and push() then keeps the parent's alignment.
std::optional<Align> align_word(std::string_view value) {
    std::string lower = text::ascii_lower(text::utf8::trim_white_space(value));
    if (lower == "left" || lower == "start")
        return Align::Left;
    if (lower == "center")
        return Align::Center;
    if (lower == "right" || lower == "end")
        return Align::Right;
    if (lower == "justify")
        return Align::Justify;
    return std::nullopt;
}

// Starts from the enclosing element's style, received by value, then applies what the tag means
// and last its CSS. This order lets a b with font-weight:normal come out as not bold. note_link
// tells that the a element is a note's link, which must not become a web link too.
RunStyle inline_style(const Tag& tag, const CssDeclarations& css, RunStyle style, bool note_link) {
    const std::string& name = tag.name;
    if (name == "a") {
        auto href = tag.attr("href");
        if (href && !href->empty() && !note_link) {
            // Held as the other readers hold addresses: a page written again encodes them alike.
            const std::string address = unescape_url(*href);
            // An address that is refused leaves style.link as it came from outside.
            if (link_allowed(address))
                style.link = Symbol(address);
        }
    } else if (name == "b" || name == "strong") {
        // Inside its own kind: one level more, which shows as one.
        if (style.bold)
            style.nested_bold = static_cast<std::uint8_t>(std::min(style.nested_bold + 1, 255));
        style.bold = true;
    } else if (name == "i" || name == "em" || name == "var" || name == "dfn" || name == "cite") {
        // Only i and em count a further level: an em in an em gets nested_italic 1, but a cite in
        // an em stays a single italic. The cap keeps the count within its one byte.
        if (style.italic && (name == "i" || name == "em"))
            style.nested_italic = static_cast<std::uint8_t>(std::min(style.nested_italic + 1, 255));
        style.italic = true;
    } else if (name == "u") {
        style.underline = true;
    } else if (name == "s" || name == "strike") {
        style.strike = true;
    } else if (name == "sup") {
        style.vertical = superscript;
    } else if (name == "sub") {
        style.vertical = subscript;
    } else if (name == "mark") {
        style.highlight = Rgb{255, 255, 0};
    } else if (name == "font") {
        if (auto color = tag.attr("color"); color)
            if (auto rgb = parse_color(*color))
                style.color = rgb;
        if (auto face = tag.attr("face"); face)
            if (auto family = font_family(*face))
                style.font = family;
    }
    if (auto weight = css_value(css, "font-weight"))
        style.bold = bold_weight(*weight);
    if (auto italic = css_value(css, "font-style")) {
        std::string lower = text::ascii_lower(text::utf8::trim_white_space(*italic));
        style.italic = lower == "italic" || lower == "oblique";
    }
    auto decoration = css_value(css, "text-decoration-line");
    if (!decoration)
        decoration = css_value(css, "text-decoration");
    // Both flags are set from the value, so "none" takes the underline off a u element and
    // "underline line-through" sets the two together.
    if (decoration) {
        std::string lower = text::ascii_lower(*decoration);
        style.underline = lower.find("underline") != std::string::npos;
        style.strike = lower.find("line-through") != std::string::npos;
    }
    if (auto color = css_value(css, "color"))
        if (auto rgb = parse_color(*color))
            style.color = rgb;
    // A size of zero or less, or one that cannot be read, leaves the inherited size standing.
    if (auto size = css_value(css, "font-size"))
        if (auto points = parse_signed_length(*size); points && *points > 0)
            style.size = points;
    if (auto family = css_value(css, "font-family"))
        if (auto symbol = font_family(*family))
            style.font = symbol;
    // The longhand property goes first and the shorthand only fills in for it. A shorthand that
    // parse_color cannot read leaves the highlight untouched.
    auto background = css_value(css, "background-color");
    if (!background)
        background = css_value(css, "background");
    if (background)
        if (auto rgb = parse_color(*background))
            style.highlight = rgb;
    // "baseline" undoes a surrounding sup or sub; values such as "middle" change nothing.
    if (auto vertical = css_value(css, "vertical-align")) {
        std::string lower = text::ascii_lower(text::utf8::trim_white_space(*vertical));
        if (lower == "super")
            style.vertical = superscript;
        else if (lower == "sub")
            style.vertical = subscript;
        else if (lower == "baseline")
            style.vertical = baseline;
    }
    return style;
}

// Gives the role an element brings to its paragraphs, or none, in which case they keep the one
// inherited. The title class counts only on p and headings, and there it goes before the heading's
// level.
std::optional<Role> element_role(const Tag& tag) {
    const std::string& name = tag.name;
    bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    if (has_class(tag, "title")) {
        if (name == "p" || heading)
            return Role::title();
    } else if (heading) {
        // Three heading levels are kept: an h2 stays level 2, an h5 becomes level 3. record_losses
        // notes the deeper ones.
        return Role::heading(static_cast<std::uint8_t>(std::min(name[1] - '0', 3)));
    }
    if (name == "pre")
        return Role::code();
    if (name == "blockquote")
        return Role::quote();
    return std::nullopt;
}

// A web address, or one relative to the page, which the page's folder serves.
bool kept_source(std::string_view src) {
    std::string_view trimmed = text::utf8::trim_white_space(src);
    std::string lower = text::ascii_lower(trimmed);
    // A colon makes a scheme only if no slash, question mark or hash comes before it. So
    // "img/a:b.png" and "pic.png" are relative, while "file:x.png" has a scheme and falls through
    // to the test for http and https.
    std::size_t scheme_end = lower.find_first_of(":/?#");
    bool relative = scheme_end == std::string::npos || lower[scheme_end] != ':';
    return lower.starts_with("http://") || lower.starts_with("https://") || (relative && !trimmed.empty());
}

// An image the page links to, rebuilt from what is safe to keep: never the
// source markup, whose other attributes could run script in a written page.
std::string linked_image_markup(const Tag& tag) {
    std::string out = "<img";
    // With a source that is not kept the element is still written, just without src, so its alt
    // text and size remain.
    if (auto src = tag.attr("src"); src && kept_source(*src))
        out += " src=\"" + escape_attr(text::utf8::trim_white_space(*src)) + "\"";
    for (std::string_view name : {"alt", "width", "height"})
        if (auto value = tag.attr(name))
            out += " " + std::string(name) + "=\"" + escape_attr(*value) + "\"";
    out += ">";
    return out;
}

// False for empty text, so a link to "#fn" with nothing after it does not count as a numbered
// note.
bool all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// Answers with the wider boundary test, not is_block: hr, caption and dl count here as well.
bool is_block_element(std::string_view name) { return is_boundary(name); }

// The reference leads into the stack, or to a shared plain style when nothing is open, so it must
// not be held across a push or pop.
const RunStyle& Reader::top_style() const {
    static const RunStyle plain;
    return m_stack.empty() ? plain : m_stack.back().style;
}

// Looking at the top is enough, because start() hands each element the revision of the one around
// it unless it is an ins or del itself. The limit on holding the reference is the same as for
// top_style.
const std::optional<Revision>& Reader::top_revision() const {
    static const std::optional<Revision> none;
    return m_stack.empty() ? none : m_stack.back().revision;
}

// Reads the tally that push and pop_to keep in step with the stack, which spares a walk through
// it.
std::size_t Reader::open_count(std::string_view name) const {
    auto found = m_open.find(std::string(name));
    return found == m_open.end() ? 0 : found->second;
}

// A copy of the ids that start() collects from the li elements of the notes area.
std::unordered_set<std::string> Reader::defined_labels() const { return m_defined_here; }

// Gives an empty paragraph the format of the innermost open element and, inside a list item, its
// place in the list.
Paragraph Reader::new_paragraph() const {
    Paragraph paragraph;
    if (m_stack.empty())
        return paragraph;
    const Element& top = m_stack.back();
    paragraph.format = top.inherited;
    paragraph.format.list.reset();
    // In the notes area an li is a note and no list item, so its paragraphs get no list format.
    if (top.nearest_li && !m_footnote_area) {
        const Element& li = m_stack[*top.nearest_li];
        ListItem item;
        // Asks the li itself, not the top element, since a list opened inside the item has raised
        // the top's count already. Levels count from 0: an li in an ol within a ul's li has two
        // lists around it and gets level 1.
        if (li.lists > 0) {
            item.kind = li.innermost_list_ordered ? ListKind::Numbered : ListKind::Bullet;
            item.level = static_cast<std::uint8_t>(std::min<std::size_t>(li.lists - 1, 255));
            if (item.kind == ListKind::Numbered)
                item.number_style = li.innermost_list_style;
        }
        paragraph.format.list = item;
    }
    return paragraph;
}

void Reader::begin_paragraph() {
    m_current = new_paragraph();
    // The paragraph's stretch of the source starts right after the last boundary tag, so it takes
    // in inline tags that stand before its first letter.
    m_paragraph_begin = m_boundary;
    // The elements open before its text began give its runs no format, and
    // the inline ones its text opens (a span with margins) no paragraph format.
    const std::size_t outer = std::min(m_boundary_depth, m_stack.size());
    const bool plain_outside = outer == 0 || (m_stack[outer - 1].style == RunStyle{} && !m_stack[outer - 1].revision);
    const ParagraphFormat outside = outer == 0 ? ParagraphFormat{} : m_stack[outer - 1].inherited;
    // Example: when text in a span with a left margin opens a paragraph inside a div, the span's
    // inherited format differs from the div's, and the paragraph does not count as alone.
    m_paragraph_alone = plain_outside && (m_stack.empty() || m_stack.back().inherited == outside);
    m_paragraph_pre = m_pre_depth > 0;
    m_current_number.reset();
    m_current_li.reset();
    if (!m_stack.empty() && m_stack.back().nearest_li && m_current->format.list) {
        m_current_li = m_stack.back().nearest_li;
        if (m_stack[*m_current_li].item_started) {
            // A later block of the item stays in it: a paragraph at the item's text.
            m_current->format.indent_left += list_text_indent(m_current->format.list->level);
            m_current->format.list.reset();
            m_current_li.reset();
            return;
        }
        // The number is taken out of the li so that only one paragraph shows it. If this paragraph
        // stays empty, finish_paragraph puts it back for the next.
        m_current_number = std::exchange(m_stack[*m_current_li].number, std::nullopt);
    }
}

// Closes the paragraph under way, if there is one, and files it. An empty one is dropped unless
// forced, and pop_to forces only for the element that owns the paragraph: an empty p stays, a gap
// between blocks leaves nothing. A space still waiting is dropped as well, so no paragraph ends in
// a collapsed blank.
void Reader::finish_paragraph(bool force) {
    m_pending_space.reset();
    if (!m_current)
        return;
    Paragraph paragraph = std::move(*m_current);
    m_current.reset();
    m_owner.reset();
    // Runs are large and a grown list is up to half room: a long page holds its runs only.
    paragraph.runs.shrink_to_fit();
    if (!force && paragraph.runs.empty()) {
        // The item's next paragraph shows its number instead (<li><p>).
        if (m_current_number && m_current_li && *m_current_li < m_stack.size())
            m_stack[*m_current_li].number = m_current_number;
        return;
    }
    // From here on the item's later paragraphs are indented blocks without a mark of their own.
    // The bounds test is needed because pop_to removes an element before finishing its paragraph,
    // so the li may be gone already.
    if (m_current_li && *m_current_li < m_stack.size())
        m_stack[*m_current_li].item_started = true;
    FiledParagraph filed;
    filed.begin = m_paragraph_begin;
    // Ends with the last inline token but not beyond the start of the token that closes the
    // paragraph. The outer max keeps the range from running backwards when a paragraph had no
    // inline content.
    filed.end = std::max(m_paragraph_begin, std::min(m_inline_end, m_token_begin));
    filed.alone = m_paragraph_alone;
    filed.pre = m_paragraph_pre || m_pre_depth > 0;
    // An open cell comes before everything else, even inside the notes area. Text in a table but
    // outside its cells goes to the blocks and so stands before the table, which is added only
    // when it closes.
    if (!m_tables.empty() && m_tables.back().cell) {
        filed.paragraph = m_tables.back().cell->paragraphs.size();
        m_tables.back().cell_filed.push_back(filed);
        m_tables.back().cell->paragraphs.push_back(std::move(paragraph));
    } else if (!m_footnote_area) {
        filed.block = m_blocks.size();
        m_filed.push_back(filed);
        // The page's number is named where the model's count would show another.
        auto& list = paragraph.format.list;
        if (list && list->kind == ListKind::Numbered && m_current_number) {
            // A copy of the running count is advanced to see which number the model would show by
            // itself. In a list starting at 5 the first item would show 1, so start is set to 5;
            // the next would show 6 unaided and needs nothing.
            auto counted = m_shown;
            if (counted.next(list) != *m_current_number)
                list->start = *m_current_number;
        }
        // Runs for each paragraph that becomes a block, in a list or not, and after start is
        // settled, so that the count matches what the model will show.
        m_shown.next(list);
        add_block(std::move(paragraph));
    }
    else
        m_labels.push(std::move(paragraph));
}

// Text outside a p opens a paragraph that no element owns. It ends at the next block boundary and
// is dropped there if it has no runs.
void Reader::open_implicit() {
    if (!m_current) {
        begin_paragraph();
        m_owner.reset();
    }
}

// The style and revision may be references into the stack; opening a paragraph neither resizes the
// stack nor touches an element's style, so they hold until the run is made.
void Reader::append(std::string_view text, const RunStyle& style, const std::optional<Revision>& revision) {
    open_implicit();
    push_revised(m_current->runs, text, style, revision);
}

void Reader::add_block(Block block) {
    m_blocks.push_back(std::move(block));
    follow_blocks();
}

// Losses are noted while their block is still being built, so they go to the index it is going to
// get: with three blocks filed, index 3. Call this whenever the blocks grow or the head begins or
// ends.
void Reader::follow_blocks() {
    // The head is the page's frame, no block's.
    m_losses.at_block(m_in_head ? std::nullopt : std::optional(m_blocks.size()));
}

// Every kind of thing the tag carries that the model has no place for.
void Reader::record_losses(const Tag& tag) {
    const std::string& name = tag.name;
    if (name == "script")
        m_losses.note(scripts);
    else if (is_one_of(name, form_elements))
        m_losses.note(form_controls);
    else if (is_one_of(name, object_elements))
        m_losses.note(embedded_objects);
    else if (name == "link" && tag.attr("rel").value_or("").find("stylesheet") != std::string_view::npos)
        m_losses.note(style_sheets);
    // Only the element names above count within the head; the checks that follow concern the
    // content of the page.
    if (m_in_head)
        return;
    // One loss for a tag, however many event handlers it has. The length test leaves out an
    // attribute named just "on".
    if (std::ranges::any_of(tag.attrs, [](const auto& a) { return a.first.size() > 2 && a.first.starts_with("on"); }))
        m_losses.note(scripts);
    // One loss for an element, however many unknown words its class has.
    if (std::ranges::any_of(class_words(tag), [](std::string_view word) { return !is_one_of(word, read_classes); }))
        m_losses.note(class_names);
    // Notes are read as notes, their ids with them.
    const bool note_part = m_footnote_area || (name == "a" && tag.attr("href").value_or("").starts_with("#fn"));
    if (!note_part && (tag.attr("id") || (name == "a" && tag.attr("name"))))
        m_losses.note(anchors);
    if (name == "a" && tag.attr("href") && !tag.attr("title").value_or("").empty())
        m_losses.note(link_titles);
    // The tag itself is not on the stack yet, so this counts the quotes around it: an outermost
    // blockquote is not nested, the one inside it is.
    const bool quoted = !m_stack.empty() && m_stack.back().quotes > 0;
    if (name == "dl")
        m_losses.note(definition_lists);
    else if (name == "tfoot")
        m_losses.note(table_header_rows);
    else if (name == "caption")
        m_losses.note(table_captions);
    // The model holds these quotes, which a page and a Markdown file write again.
    else if (name == "blockquote" && quoted)
        m_losses.note(nested_quotes, 1, Kept::ByMarkup);
    else if (is_heading(name) && quoted)
        m_losses.note(quoted_headings, 1, Kept::ByMarkup);
    else if (name == "pre" && quoted)
        m_losses.note(quoted_code, 1, Kept::ByMarkup);
    else if (name == "table" && quoted)
        m_losses.note(quoted_blocks);
    if ((name == "abbr" || name == "acronym") && !tag.attr("title").value_or("").empty())
        m_losses.note(abbreviations);
    else if (name == "q")
        m_losses.note(inline_quotes);
    else if (name == "small" || name == "big")
        m_losses.note(small_print);
    else if (name == "kbd" || name == "samp")
        m_losses.note(keyboard_input);
    else if (name == "cite" || name == "dfn" || name == "var")
        m_losses.note(citations);
    if (is_heading(name) && name[1] > '3' && !has_class(tag, "title"))
        m_losses.note(deep_headings);
    if (name == "table" && !m_stack.empty() && m_stack.back().nearest_li && !m_footnote_area)
        m_losses.note(list_item_tables);
    // Tested with a table open only, since start_cell passes over cells that stand outside one.
    if ((name == "td" || name == "th") && span_value(tag.attr("rowspan")) > 1 && !m_tables.empty())
        m_losses.note(row_spans);
    // Concerns embedded pictures alone: a linked one keeps its alt text in the markup that image()
    // stores.
    if (name == "img" && parse_data_uri(tag.attr("src").value_or("")) && !tag.attr("alt").value_or("").empty())
        m_losses.note(picture_alt_texts);
}

// Adds a ready run as it is, for pictures and note references, which stand as runs of their own.
// Callers write the pending space first, or it would land behind the run.
void Reader::append_run(Run run) {
    open_implicit();
    m_current->runs.push_back(std::move(run));
}

// The space takes the style of the place where it was read, not that of the text after it: in "a",
// a blank and then a bold "b", the blank stays plain.
void Reader::write_pending_space() {
    if (!m_pending_space)
        return;
    PendingSpace space = std::move(*m_pending_space);
    m_pending_space.reset();
    append(" ", space.style, space.revision);
}

void Reader::literal(char32_t c) {
    // Controls other than tab and line feed would only break the files other writers make.
    if (c < 0x20 && c != U'\t' && c != U'\n')
        return;
    // Comes after the control test, so a dropped control character does not release a space that
    // might still turn out to end the paragraph.
    write_pending_space();
    std::string text;
    text::utf8::append(text, c);
    append(text, top_style(), top_revision());
}

void Reader::text(std::string_view text) {
    // White space between blocks is no paragraph's, but in a pre.
    if (m_pre_depth > 0 || !std::ranges::all_of(text, is_html_space))
        m_inline_end = m_token_end;
    // Kept in source form, with references undecoded until the title ends. This has to come before
    // the test for the head, where a title normally stands.
    if (m_title)
        m_title->append(text);
    if (m_in_head || (!m_stack.empty() && m_stack.back().skipping))
        return;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '&') {
            // Characters from a reference go through literal and are not collapsed as white space,
            // so a run of nbsp references keeps its full width. One reference can give several
            // characters, hence the loop.
            if (auto decoded = text::decode_entity(text.substr(pos))) {
                std::size_t at = 0;
                while (at < decoded->text.size())
                    literal(text::utf8::next(decoded->text, at));
                pos += decoded->consumed;
            } else {
                // An ampersand that begins no known reference is ordinary text.
                literal(U'&');
                ++pos;
            }
            continue;
        }
        char32_t c = text::utf8::next(text, pos);
        // In a pre each blank counts. Carriage returns are dropped, so a CR LF pair makes one
        // break, not two.
        if (m_pre_depth > 0) {
            if (c == U'\n') {
                m_pending_space.reset();
                append(line_break, top_style(), top_revision());
            } else if (c != U'\r') {
                literal(c);
            }
            continue;
        }
        if (c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || c == U' ') {
            // White space is held back until text follows, which turns a run of it into one space
            // and loses it at a paragraph's end. At the start of a paragraph and after a break it
            // is not even held. A later blank replaces an earlier one, and its style with it.
            if (m_current && !m_current->runs.empty() && !m_current->runs.back().text.ends_with(line_break))
                m_pending_space = PendingSpace{top_style(), top_revision()};
            continue;
        }
        literal(c);
    }
}

// Closes elements from the innermost outwards until depth of them remain, doing for each what its
// end tag would do, whether or not one was written.
void Reader::pop_to(std::size_t depth) {
    while (m_stack.size() > depth) {
        std::size_t i = m_stack.size() - 1;
        Element element = std::move(m_stack.back());
        m_stack.pop_back();
        if (auto found = m_open.find(element.name); found != m_open.end() && --found->second == 0)
            m_open.erase(found);
        // The paragraph has to be finished before the notes area ends and before end_cell runs
        // below, because those two decide where it is filed.
        if (m_current && m_owner == i)
            finish_paragraph(true);
        else if (is_block(element.name))
            finish_paragraph(false);
        if (m_footnote_area == i)
            m_footnote_area.reset();
        if (element.name == "pre") {
            if (m_pre_depth > 0)
                --m_pre_depth;
        } else if (element.name == "table") {
            end_table();
        } else if (element.name == "td" || element.name == "th") {
            end_cell();
        }
        // Looked at after end_table, so a break asked for by an outermost table still counts,
        // while one from inside a table is dropped.
        if (element.page_break_after) {
            finish_paragraph(false);
            if (m_tables.empty())
                add_block(PageBreak{});
        }
    }
}

// Handles an end tag; raw is read only for a style element, as its sheet. The positions and the
// title are dealt with first, since they matter even where no matching element is open.
void Reader::end(std::string_view name, std::string_view raw) {
    if (is_boundary(name)) {
        m_boundary = m_token_end;
        m_boundary_depth = m_stack.size();
    } else {
        m_inline_end = m_token_end;
    }
    if (name == "title" && m_title) {
        m_page_title = text::decode_references(*std::exchange(m_title, std::nullopt));
    } else if (name == "style" && std::exchange(m_in_style, false)) {
        // The sheet the writer puts in every page is no loss, nor the one it put before it bordered th.
        static constexpr std::string_view before_th =
            "body{font-family:sans-serif;line-height:1.4}table{border-collapse:collapse}"
            "td{border:1px solid #999;padding:4px 8px;vertical-align:top}";
        if (collapsed(raw) != collapsed(page_style_sheet()) && collapsed(raw) != collapsed(before_th))
            m_losses.note(style_sheets);
    }
    if (name == "head") {
        m_in_head = false;
        follow_blocks();
        return;
    }
    // An end tag without an open partner is ignored, and the count finds that out without
    // searching the stack.
    if (m_in_head || open_count(name) == 0)
        return;
    // The innermost element of that name is closed, and with it all that was opened inside: ending
    // a b also ends an i left open in it.
    for (std::size_t i = m_stack.size(); i-- > 0;) {
        if (m_stack[i].name == name) {
            pop_to(i);
            // The depth stored at the top still included the elements just closed.
            if (is_boundary(name))
                m_boundary_depth = m_stack.size();
            return;
        }
    }
}

void Reader::start_row() {
    if (m_tables.empty())
        return;
    TableState& state = m_tables.back();
    state.table.rows.emplace_back();
    // A row of the nearest table's thead.
    state.row_in_head = false;
    // The walk stops at the nearest table, so a thead around a nested table does not make header
    // rows in it.
    for (std::size_t i = m_stack.size(); i-- > 0 && m_stack[i].name != "table";)
        if (m_stack[i].name == "thead")
            state.row_in_head = true;
    state.table.rows.back().header = state.row_in_head;
}

void Reader::start_cell(const Tag& tag) {
    if (m_tables.empty())
        return;
    TableState& state = m_tables.back();
    // A td or th written without a tr gets a row of its own.
    if (state.table.rows.empty()) {
        state.table.rows.emplace_back();
        state.row_in_head = false;
    }
    Cell cell;
    cell.span = span_value(tag.attr("colspan"));
    state.cell_heads = tag.name == "th";
    if (state.cell) {
        // The open cell is given up.
        state.cell_filed.clear();
        // The given-up cell takes its paragraphs with it, so end_table will not file positions for
        // any paragraph of this table.
        state.filed_lost = true;
    }
    state.cell = std::move(cell);
    state.cell_rows = span_value(tag.attr("rowspan"));
}

// Moves the open cell into the last row. Both the cell's closing and end_table call this, and a
// second call finds no cell and does nothing.
void Reader::end_cell() {
    if (m_tables.empty() || !m_tables.back().cell)
        return;
    TableState& state = m_tables.back();
    Cell cell = std::move(*state.cell);
    state.cell.reset();
    auto filed = std::exchange(state.cell_filed, {});
    if (state.table.rows.empty())
        return;
    auto& row = state.table.rows.back();
    for (FiledParagraph& paragraph : filed) {
        paragraph.row = state.table.rows.size() - 1;
        // The cell is not in the row yet, so the row's size is the index it is about to get.
        paragraph.cell = row.cells.size();
        state.filed.push_back(paragraph);
    }
    // Entries are added in source order, row by row and cell by cell. cover_tall_cells relies on
    // this to go through them once.
    if (state.cell_rows > 1)
        state.tall.push_back({state.table.rows.size() - 1, row.cells.size(), state.cell_rows});
    // A head row: in a thead, or of th cells alone.
    if (!state.row_in_head)
        row.header = state.cell_heads && (row.cells.empty() || row.header);
    // Added last, since the header test above must see whether the row was empty before. For th,
    // td, th the header flag goes true, false, false.
    row.cells.push_back(std::move(cell));
}

// A cell spanning rows leaves an empty cell of its width in each row it
// covers, as OpenDocument writes them, so later cells stay under their
// columns.
void Reader::cover_tall_cells(TableState& state) {
    // A tall cell from a row above: the column it starts at, its width, and how many rows below it
    // has still to cover.
    struct Carry {
        std::size_t column, span, rows_left;
    };
    std::vector<Carry> active;
    auto tall = state.tall.begin();
    auto& rows = state.table.rows;
    // Where each cell of a row went, for the paragraphs filed in it.
    std::vector<std::vector<std::size_t>> moved(rows.size());
    // Ends as soon as no tall cell is left to place or to carry on. A span reaching past the last
    // row stops there, as no rows are added.
    for (std::size_t r = 0; r < rows.size() && (!active.empty() || tall != state.tall.end()); ++r) {
        auto& cells = rows[r].cells;
        std::vector<Cell> out;
        std::vector<Carry> next;
        std::size_t column = 0, a = 0, i = 0;
        // Merges the row's own cells with the covers from above by column. Example: row 0 has A
        // over two rows and B, row 1 has only C. In row 1 the cover starts at column 0, so an
        // empty cell goes in first and C becomes cell 1, under B.
        while (i < cells.size() || a < active.size()) {
            if (a < active.size() && (i == cells.size() || active[a].column <= column)) {
                auto carry = active[a++];
                // A budget for empty cells that all tables of the page draw on, so that large
                // rowspans cannot multiply cells without limit. Once it is used up, a cover is
                // left out and ends there.
                if (m_covered_left == 0)
                    continue;
                --m_covered_left;
                Cell covered = Cell::empty();
                covered.span = carry.span;
                out.push_back(std::move(covered));
                column = std::max(column, carry.column) + carry.span;
                if (--carry.rows_left > 0)
                    next.push_back(carry);
            } else {
                auto span = cells[i].effective_span();
                // One row less, since the cell itself fills the row it stands in. end_cell records
                // only spans above 1, so at least one row is left.
                if (tall != state.tall.end() && tall->row == r && tall->cell == i)
                    next.push_back({column, span, (tall++)->rows - 1});
                moved[r].push_back(out.size());
                out.push_back(std::move(cells[i++]));
                column += span;
            }
        }
        cells = std::move(out);
        active = std::move(next);
    }
    // Rows the loop did not reach have no entries in moved, and their paragraphs keep the cell
    // index they had.
    for (FiledParagraph& paragraph : state.filed)
        if (paragraph.row < moved.size() && paragraph.cell < moved[paragraph.row].size())
            paragraph.cell = moved[paragraph.row][paragraph.cell];
}

// Completes the innermost table and hands it on: to the cell around it if there is one, otherwise
// to the blocks. A cell still open is closed first so that its content is not lost.
void Reader::end_table() {
    end_cell();
    if (m_tables.empty())
        return;
    cover_tall_cells(m_tables.back());
    Table table = std::move(m_tables.back().table);
    std::vector<FiledParagraph> filed = std::move(m_tables.back().filed);
    const bool filed_lost = m_tables.back().filed_lost;
    m_tables.pop_back();
    // Rows left out move the later ones up.
    std::vector<std::size_t> row_now(table.rows.size());
    // Must run before the empty rows are erased. Rows with 2, 0 and 1 cells give 0, 1, 1: the
    // third row becomes row 1, and the value for the empty one is not used, as no paragraph is
    // filed there.
    for (std::size_t r = 0, now = 0; r < table.rows.size(); ++r)
        row_now[r] = table.rows[r].cells.empty() ? now : now++;
    for (FiledParagraph& paragraph : filed)
        paragraph.row = row_now[paragraph.row];
    std::erase_if(table.rows, [](const Row& row) { return row.cells.empty(); });
    if (table.rows.empty())
        return;
    // The grid is as wide as the widest row, with a span of 0 counted as one column. Column widths
    // are kept only if there is exactly one for each grid column.
    std::size_t grid = 0;
    for (const Row& row : table.rows) {
        std::size_t columns = 0;
        for (const Cell& cell : row.cells)
            columns += cell.span == 0 ? 1 : cell.span;
        grid = std::max(grid, columns);
    }
    if (table.widths.size() != grid)
        table.widths.clear();
    if (m_tables.empty() || !m_tables.back().cell) {
        // Positions in the source are kept only for an outermost table whose cells all arrived
        // whole. The block index is read before add_block, so it is the table's own.
        if (!filed_lost && m_tables.empty()) {
            for (FiledParagraph& paragraph : filed) {
                paragraph.block = m_blocks.size();
                m_filed.push_back(paragraph);
            }
        }
        add_block(std::move(table));
        return;
    }
    // The outer cell now holds a table whose paragraphs have no positions there, so the outer
    // table's positions are given up too.
    m_tables.back().filed_lost = true;
    auto& into = m_tables.back().cell->paragraphs;
    // This table is off the stack already, so the size counts only those around it. Beyond the
    // limit the table is taken apart, and its cells' paragraphs go into the outer cell in reading
    // order.
    if (m_tables.size() <= max_table_depth) {
        into.push_back(nested_table_paragraph(std::move(table), Native{.xml = {}, .text = {}, .format = DocFormat::Html}));
        return;
    }
    m_losses.note(nested_tables);
    for (Row& row : table.rows)
        for (Cell& cell : row.cells)
            std::move(cell.paragraphs.begin(), cell.paragraphs.end(), std::back_inserter(into));
}

// An embedded picture is decoded and stored with the document's images. Any other becomes a run
// that carries a rebuilt img element as markup, with the alt text beside it.
void Reader::image(const Tag& tag, const CssDeclarations& css) {
    write_pending_space();
    auto src = tag.attr("src");
    auto data = parse_data_uri(src.value_or(""));
    if (!data) {
        // Another scheme (a local file's address, script) is not kept.
        if (src && !text::utf8::trim_white_space(*src).empty() && !kept_source(*src))
            m_losses.note(linked_pictures, 1, Kept::ByMarkup);
        Run run = Run::plain(atom_text);
        // Inside a link, the picture leads where the link does.
        run.style.link = top_style().link;
        run.native = Native{linked_image_markup(tag), std::string(tag.attr("alt").value_or("")), DocFormat::Html};
        append_run(std::move(run));
        return;
    }
    Image image = Image::from_data(SharedBytes(std::move(data->bytes)), std::move(data->format));
    // CSS goes before the attribute, and a size that is missing or not above zero falls back to
    // it. With neither, the image keeps the size it was created with.
    auto width = positive_length(css_value(css, "width"));
    if (!width)
        width = positive_length(tag.attr("width"));
    auto height = positive_length(css_value(css, "height"));
    if (!height)
        height = positive_length(tag.attr("height"));
    if (width)
        image.width = *width;
    if (height)
        image.height = *height;
    // Stored before the run is made, because the run refers to the picture by its index.
    m_images.push_back(std::move(image));
    append_run(Run::image_atom(m_images.size() - 1));
}

// Needs an open table, which start() checks before calling. A col without a usable width adds
// nothing; if the count then misses the grid, end_table drops all the widths.
void Reader::column(const Tag& tag, const CssDeclarations& css) {
    auto width = positive_length(css_value(css, "width"));
    if (!width)
        width = positive_length(tag.attr("width"));
    if (!width)
        return;
    auto& widths = m_tables.back().table.widths;
    std::size_t count = span_value(tag.attr("span"));
    if (widths.size() + count > max_table_columns)
        return;
    widths.insert(widths.end(), count, *width);
}

// Closes elements whose end tag may be left out before the new one opens, such as an li before the
// next li or a p before a div. Each case names what to close and which elements the search must
// not pass.
void Reader::close_implied(const Tag& tag) {
    const std::string& name = tag.name;
    static constexpr std::string_view li[] = {"li"}, lists[] = {"ul", "ol"}, cells[] = {"td", "th"},
                                      row_bounds[] = {"tr", "table"}, row_targets[] = {"tr", "td", "th"},
                                      table[] = {"table"}, defs[] = {"dt", "dd"}, dl[] = {"dl"}, p[] = {"p"},
                                      list_bounds[] = {"li", "td", "th", "body"},
                                      block_bounds[] = {"td", "th", "li", "div", "table", "blockquote", "body"};
    std::span<const std::string_view> target_list, bound_list;
    if (name == "li") {
        target_list = li, bound_list = lists;
    } else if (name == "td" || name == "th") {
        target_list = cells, bound_list = row_bounds;
    } else if (name == "tr") {
        target_list = row_targets, bound_list = table;
    } else if (name == "dt" || name == "dd") {
        target_list = defs, bound_list = dl;
    } else if (name == "ul" || name == "ol") {
        target_list = p, bound_list = list_bounds;
    } else if (is_block(name)) {
        target_list = p, bound_list = block_bounds;
    } else {
        return;
    }
    // Usually nothing of the kind is open, and the counts show it without a walk through the
    // stack. The sum also lets the walk stop once all of them have been seen.
    std::size_t open = 0;
    for (std::string_view t : target_list)
        open += open_count(t);
    if (open == 0)
        return;
    std::optional<std::size_t> lowest;
    std::size_t seen = 0;
    // Keeps the outermost target found before a bound. With ul, li, ul, li open, a new li closes
    // only the inner li, as the inner ul stops the walk; a new tr closes the open td and the tr
    // around it together.
    for (std::size_t i = m_stack.size(); i-- > 0 && seen < open;) {
        const std::string& here = m_stack[i].name;
        if (std::ranges::find(bound_list, here) != bound_list.end())
            break;
        if (std::ranges::find(target_list, here) != target_list.end()) {
            lowest = i;
            ++seen;
        }
    }
    if (lowest)
        pop_to(*lowest);
}

// Completes the element with what its parent passes down and puts it on the stack. The parent
// pointer leads into the stack, so it must be done with before push_back, which may move the
// elements.
void Reader::push(Element element) {
    const Element* parent = m_stack.empty() ? nullptr : &m_stack.back();
    ParagraphFormat& f = element.inherited;
    if (parent) {
        f = parent->inherited;
        element.skipping = parent->skipping;
        element.lists = parent->lists;
        element.innermost_list_ordered = parent->innermost_list_ordered;
        element.innermost_list_style = parent->innermost_list_style;
        element.innermost_list = parent->innermost_list;
        element.nearest_li = parent->nearest_li;
        element.quotes = parent->quotes;
    }
    if (element.name == "blockquote")
        ++element.quotes;
    if (element.role)
        f.role = *element.role;
    // As the Markdown reader gives it: what the role does not say of the quotes around.
    const std::size_t role_quotes = f.role.is(Role::Kind::Quote) ? 1 : 0;
    // Example: a single blockquote has the quote role and depth 0, one nested in it has depth 2,
    // and an h2 inside a single blockquote has the heading role and depth 1.
    f.quote_depth = element.quotes > role_quotes ? static_cast<std::uint8_t>(std::min<std::size_t>(element.quotes, 255)) : 0;
    // What the tag does not set stays as inherited, so a div's margin reaches the paragraphs in
    // it. A nested margin replaces the outer one and is not added to it.
    if (element.align)
        f.align = *element.align;
    if (element.line_spacing)
        f.line_spacing = element.line_spacing;
    if (element.space_before)
        f.space_before = element.space_before;
    if (element.space_after)
        f.space_after = element.space_after;
    if (element.indent_left)
        f.indent_left = *element.indent_left;
    if (element.indent_right)
        f.indent_right = *element.indent_right;
    if (element.first_line_indent)
        f.first_line_indent = *element.first_line_indent;
    element.skipping = element.skipping || element.skip_text;
    if (element.name == "ul" || element.name == "ol") {
        ++element.lists;
        element.innermost_list_ordered = element.name == "ol";
        // The stack's size now is the index this element is about to get. Its number style is
        // cleared here and set by start() after the push, before any child can copy it.
        element.innermost_list = m_stack.size();
        element.innermost_list_style.reset();
    }
    if (element.name == "li")
        element.nearest_li = m_stack.size();
    ++m_open[element.name];
    m_stack.push_back(std::move(element));
}

// Handles a start tag. Tags without content are dealt with first and leave nothing on the stack;
// the rest first close what they imply, then are pushed with their style and format, and only then
// open their table, row, cell, list item or paragraph.
void Reader::start(const Tag& tag) {
    const std::string& name = tag.name;
    if (is_boundary(name)) {
        m_boundary = m_token_end;
        m_boundary_depth = m_stack.size();
    } else {
        m_inline_end = m_token_end;
    }
    if (name == "title")
        m_title.emplace();
    else if (name == "style")
        m_in_style = true;
    // Comes before all the early returns, so that elements passed over below are counted as well.
    record_losses(tag);
    if (name == "head") {
        m_in_head = true;
        follow_blocks();
        return;
    }
    if (name == "body") {
        m_in_head = false;
        follow_blocks();
    }
    if (m_in_head)
        return;
    if (is_one_of(name, ignored_elements))
        return;
    if (name == "col") {
        if (!m_tables.empty())
            column(tag, parse_css(tag.attr("style").value_or("")));
        return;
    }
    if (name == "br") {
        // A blank before a break is dropped, as text() drops those after it.
        m_pending_space.reset();
        append(line_break, top_style(), top_revision());
        return;
    }
    if (name == "hr") {
        // A rule parts paragraphs everywhere, but only outside notes and tables does it become a
        // block.
        finish_paragraph(false);
        if (!m_footnote_area && m_tables.empty())
            add_block(Rule{});
        return;
    }
    if (name == "img") {
        image(tag, parse_css(tag.attr("style").value_or("")));
        return;
    }
    // Past this depth elements are not opened, but their text is still read in the style of those
    // already open.
    if (m_stack.size() >= max_open_elements)
        return;
    // Must come before top_style and top_revision are asked below, or a new paragraph would take
    // on the style of an element that this very tag closes.
    close_implied(tag);
    CssDeclarations css = parse_css(tag.attr("style").value_or(""));
    if (is_block(name))
        finish_paragraph(false);
    if (has_page_break(css, "before")) {
        finish_paragraph(false);
        if (m_tables.empty())
            add_block(PageBreak{});
    }

    Element element;
    element.name = name;
    bool note_link = false;
    if (name == "a") {
        std::string_view href = tag.attr("href").value_or("");
        // Links back from a note start with "#fn" too, so they have to be told apart first. Their
        // text is skipped and no reference is made.
        if (href.starts_with("#fnref")) {
            element.skip_text = true;
            note_link = true;
        } else if (href.starts_with("#fn")) {
            std::string_view label = href.substr(1);
            // "fn12" is a note by its digits alone; any other label needs to be in m_defined.
            // Otherwise the element stays an ordinary link and its label goes to m_undecided.
            if (all_digits(label.substr(2)) || (m_defined && m_defined->contains(std::string(label)))) {
                element.skip_text = true;
                note_link = true;
                // Puts the waiting space before the reference. The link's own text is skipped,
                // since the reference stands for it.
                write_pending_space();
                append_run(m_labels.reference(label));
            } else {
                m_undecided.emplace_back(label);
            }
        }
    }
    element.style = inline_style(tag, css, top_style(), note_link);
    // Inline code; a "pre" is a code block, its "code" no more than that.
    if (name == "pre")
        element.style.code = false;
    else if (m_pre_depth == 0 && is_one_of(name, code_elements))
        element.style.code = true;
    if (name == "ins" || name == "del") {
        Revision revision;
        revision.kind = name == "ins" ? RevisionKind::Insertion : RevisionKind::Deletion;
        if (auto author = tag.attr("data-author"); author && !author->empty())
            revision.author = Symbol(*author);
        element.revision = revision;
    } else {
        element.revision = top_revision();
    }
    // CSS goes before the align attribute, even if its word is unknown: then the parent's
    // alignment stays and the attribute is not asked.
    if (auto align = css_value(css, "text-align"))
        element.align = align_word(*align);
    else if (auto attribute = tag.attr("align"))
        element.align = align_word(*attribute);
    else if (name == "center")
        element.align = Align::Center;
    element.role = element_role(tag);
    element.space_before = css_length(css, "margin-top");
    element.space_after = css_length(css, "margin-bottom");
    element.indent_left = css_length(css, "margin-left");
    element.indent_right = css_length(css, "margin-right");
    element.first_line_indent = css_length(css, "text-indent");
    element.line_spacing = line_height(css);
    element.page_break_after = has_page_break(css, "after");
    push(std::move(element));
    const std::size_t index = m_stack.size() - 1;
    if (is_boundary(name))
        m_boundary_depth = m_stack.size();

    if (name == "table") {
        m_tables.emplace_back();
    } else if (name == "pre") {
        ++m_pre_depth;
    } else if (name == "tr") {
        start_row();
    } else if (name == "td" || name == "th") {
        start_cell(tag);
    } else if (name == "ol") {
        m_stack[index].innermost_list_style = list_type(tag.attr("type"));
        m_stack[index].next_number = list_number(tag.attr("start")).value_or(1);
    } else if (name == "li" && !m_footnote_area && m_stack[index].innermost_list) {
        auto& list = m_stack[*m_stack[index].innermost_list];
        if (list.name == "ol") {
            // A value attribute sets the item's number and the count goes on from there: with
            // start 3 and a second item of value 7, three items get 3, 7 and 8. At the largest
            // number the count stays put and does not wrap to 0.
            auto number = list_number(tag.attr("value")).value_or(list.next_number);
            m_stack[index].number = number;
            list.next_number = number == UINT32_MAX ? number : number + 1;
        }
    } else if (name == "li" && m_footnote_area) {
        std::string_view label = tag.attr("id").value_or("");
        // The label is defined before any of the note's text is read, so the paragraphs that
        // follow belong to it. No paragraph is opened here; the first text or p does that.
        m_labels.define(label);
        m_defined_here.emplace(label);
        return;
    }
    // Notes are read until this element is popped. A footnotes class inside the area changes
    // nothing, so the outer element decides where it ends.
    if (!m_footnote_area && has_class(tag, "footnotes"))
        m_footnote_area = index;
    if (is_one_of(name, paragraph_openers)) {
        // Owned by this element, so pop_to files it even if it stays empty, unless a block inside
        // has ended it earlier.
        begin_paragraph();
        m_owner = index;
    }
}

// True when no paragraph has runs, no table is open and nothing but html and body is on the stack.
// An open div or list is enough to make it false.
bool Reader::at_rest() const {
    if ((m_current && !m_current->runs.empty()) || !m_tables.empty())
        return false;
    // By the counts of open names: a deep stack is not walked for every token.
    auto open = [&](const char* name) {
        auto found = m_open.find(name);
        return found == m_open.end() ? std::size_t{0} : found->second;
    };
    return m_stack.size() == open("html") + open("body");
}

// Callable only on a reader being given up, as its blocks, images and labels are moved out.
Document Reader::finish() && {
    // Closes all open elements as if their end tags had come, which also ends open tables. The
    // next call files text that stood outside any block.
    pop_to(0);
    finish_paragraph(false);
    while (!m_tables.empty())
        end_table();
    Document document = std::move(m_labels).document(std::move(m_blocks), std::move(m_images));
    // The writer names the page after its first heading: another title is lost.
    // A style element left open runs to the end of the page.
    if (m_title)
        m_page_title = text::decode_references(*m_title);
    // What is noted from here on belongs to the page as a whole and to no block.
    m_losses.at_block(std::nullopt);
    if (m_in_style)
        m_losses.note(style_sheets);
    // Needs the finished document, since the title the writer would give is worked out from it.
    // White space is evened out first, so a title broken over two lines is no loss.
    if (m_page_title && collapsed(*m_page_title) != collapsed(html::page_title(document)))
        m_losses.note(page_titles);
    document.read_losses = m_losses.take();
    return document;
}

} // namespace core::document::html
