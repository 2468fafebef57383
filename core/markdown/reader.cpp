#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/document/edit.hpp"
#include "core/document/kept.hpp"
#include "core/document/metrics.hpp"
#include "core/document/room.hpp"
#include "core/document/note_labels.hpp"
#include "core/markdown/edit_in_place.hpp"
#include "core/markdown/html_tag.hpp"
#include "core/markdown/inline.hpp"
#include "core/markdown/markdown.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::markdown {
namespace {

namespace utf8 = text::utf8;

std::string_view trim(std::string_view text) { return utf8::trim_white_space(text); }

std::string_view trim_start(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        if (!utf8::is_white_space(utf8::next(text, at)))
            break;
        pos = at;
    }
    return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
    std::string_view trimmed = trim(text);
    if (trimmed.empty())
        return {};
    return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

bool all_of_char(std::string_view text, char c) {
    return !text.empty() && std::ranges::all_of(text, [c](char x) { return x == c; });
}

std::string without_white_space(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        char32_t c = utf8::next(text, at);
        if (!utf8::is_white_space(c))
            out.append(text.substr(pos, at - pos));
        pos = at;
    }
    return out;
}

// A thematic break: three or more "-", "*" or "_", blanks between them.
bool is_rule(std::string_view text) {
    std::string bare = without_white_space(text);
    return bare.size() >= 3 && (all_of_char(bare, '-') || all_of_char(bare, '*') || all_of_char(bare, '_'));
}

// ":--" left, ":-:" centre, "--:" right.
Align column_align(std::string_view cell) {
    const bool left = cell.starts_with(':'), right = cell.size() > 1 && cell.ends_with(':');
    return left && right ? Align::Center : right ? Align::Right : Align::Left;
}

// Any ":", one or more "-", any ":".
bool is_alignment_cell(std::string_view cell) {
    std::size_t pos = 0;
    while (pos < cell.size() && cell[pos] == ':')
        ++pos;
    std::size_t dashes = pos;
    while (pos < cell.size() && cell[pos] == '-')
        ++pos;
    if (pos == dashes)
        return false;
    while (pos < cell.size() && cell[pos] == ':')
        ++pos;
    return pos == cell.size();
}

struct ListMarker {
    ListKind kind;
    std::string_view rest;  // after the marker, leading blanks removed
    char sign = '-';        // "-", "*", "+", or the "." or ")" after a number
    std::uint32_t number = 0;
};

std::optional<ListMarker> list_marker(std::string_view content) {
    if (content.empty())
        return std::nullopt;
    std::size_t end = 0;
    ListKind kind = ListKind::Bullet;
    std::uint64_t number = 0;
    if (content[0] == '-' || content[0] == '*' || content[0] == '+') {
        end = 1;
    } else {
        // Nine digits at most, as CommonMark has it.
        while (end < content.size() && end < 10 && content[end] >= '0' && content[end] <= '9') {
            number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(content[end] - '0'), UINT32_MAX);
            ++end;
        }
        if (end == 0 || end > 9 || end >= content.size() || (content[end] != '.' && content[end] != ')'))
            return std::nullopt;
        ++end;
        kind = ListKind::Numbered;
    }
    if (end < content.size() && content[end] != ' ' && content[end] != '\t')
        return std::nullopt;
    return ListMarker{kind, trim_start(content.substr(end)), content[end - 1], static_cast<std::uint32_t>(number)};
}

// The line without up to `columns` columns of leading blanks (a tab reaches
// the next multiple of 4; the part of a tab past the cut stays as spaces).
std::string strip_columns(std::string_view line, std::size_t columns, std::size_t start = 0) {
    // `start`: the column the line begins at, which the tab stops count from.
    std::size_t column = start, pos = 0;
    columns += start;
    while (pos < line.size() && column < columns && (line[pos] == ' ' || line[pos] == '\t')) {
        std::size_t next = line[pos] == '\t' ? (column / 4 + 1) * 4 : column + 1;
        if (next > columns)
            return std::string(next - columns, ' ') + std::string(line.substr(pos + 1));
        column = next;
        ++pos;
    }
    return std::string(line.substr(pos));
}

// How many columns the blanks at the start of `text` take when it begins at `column` (a tab reaches the next multiple of 4).
std::size_t blank_columns(std::string_view text, std::size_t column) {
    const std::size_t start = column;
    for (char c : text) {
        if (c == ' ')
            ++column;
        else if (c == '\t')
            column = (column / 4 + 1) * 4;
        else
            break;
    }
    return column - start;
}

// The fence a line opens: three or more backticks or tildes (an info string
// after backticks holds none).
std::optional<std::string_view> fence_opening(std::string_view trimmed) {
    if (trimmed.size() < 3 || (trimmed[0] != '`' && trimmed[0] != '~'))
        return std::nullopt;
    std::size_t run = trimmed.find_first_not_of(trimmed[0]);
    run = run == std::string_view::npos ? trimmed.size() : run;
    if (run < 3 || (trimmed[0] == '`' && trimmed.find('`', run) != std::string_view::npos))
        return std::nullopt;
    return trimmed.substr(0, run);
}

// The text of an ATX heading line and its level, none for another line.
std::optional<std::pair<std::string_view, std::size_t>> atx_heading(std::string_view trimmed) {
    std::size_t hashes = 0;
    while (hashes < trimmed.size() && trimmed[hashes] == '#')
        ++hashes;
    if (hashes == 0 || hashes > 6 || (hashes < trimmed.size() && trimmed[hashes] != ' ' && trimmed[hashes] != '\t'))
        return std::nullopt;
    std::string_view heading = utf8::trim_white_space(trimmed.substr(hashes));
    std::size_t closing = heading.size();
    while (closing > 0 && heading[closing - 1] == '#')
        --closing;
    if (closing == 0)
        heading = {};
    else if (closing < heading.size() && (heading[closing - 1] == ' ' || heading[closing - 1] == '\t'))
        heading = utf8::trim_white_space(heading.substr(0, closing));
    return std::pair{heading, hashes};
}

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The label of a footnote definition line ("[^label]: text").
std::optional<std::string_view> footnote_label(std::string_view raw) {
    if (blank_width(raw) >= 4)
        return std::nullopt;
    std::string_view line = trim(raw);
    if (!line.starts_with("[^"))
        return std::nullopt;
    std::size_t close = line.find("]:", 2);
    if (close == std::string_view::npos || close == 2 || has_white_space(line.substr(2, close - 2)))
        return std::nullopt;
    return line.substr(2, close - 2);
}

// Points between a code block and one right after it, as between paragraphs.
constexpr float code_block_gap = 6;

constexpr std::string_view html_block_names[] = {
    "address", "article", "aside",    "blockquote", "body",   "caption", "center", "col",      "colgroup", "dd",
    "details", "dialog",  "dir",      "div",        "dl",     "dt",      "fieldset", "figcaption", "figure", "footer",
    "form",    "frame",   "frameset", "h1",         "h2",     "h3",      "h4",     "h5",       "h6",       "head",
    "header",  "hr",      "html",     "iframe",     "legend", "li",      "link",   "main",     "menu",     "nav",
    "noframes", "ol",     "optgroup", "option",     "p",      "param",   "section", "summary", "table",    "tbody",
    "td",      "tfoot",   "th",       "thead",      "title",  "tr",      "ul",     "base",     "basefont", "menuitem",
    "search",  "track"};

// What ends a raw HTML block: a blank line (an empty text), a text on the
// line holding it, or any of the end tags of script, pre, style and textarea
// ("</"); and whether the block may break into a paragraph.
struct HtmlStart {
    std::string end;
    bool interrupts = true;
};

constexpr std::string_view raw_text_ends[] = {"</script>", "</pre>", "</style>", "</textarea>"};

// The HTML block `line` begins, none when it begins none.
std::optional<HtmlStart> html_block_start(std::string_view line) {
    if (!line.starts_with('<'))
        return std::nullopt;
    if (line.starts_with("<!--"))
        return HtmlStart{"-->"};
    if (line.starts_with("<?"))
        return HtmlStart{"?>"};
    if (line.starts_with("<![CDATA["))
        return HtmlStart{"]]>"};
    if (line.size() > 2 && line[1] == '!' && ((line[2] >= 'a' && line[2] <= 'z') || (line[2] >= 'A' && line[2] <= 'Z')))
        return HtmlStart{">"};
    std::size_t pos = line.size() > 1 && line[1] == '/' ? 2 : 1;
    std::size_t end = pos;
    while (end < line.size() && is_ascii_alnum(line[end]))
        ++end;
    std::string name = text::ascii_lower(line.substr(pos, end - pos));
    const bool bounded = end == line.size() || line[end] == ' ' || line[end] == '\t' || line[end] == '>';
    const bool raw_text = name == "script" || name == "pre" || name == "style" || name == "textarea";
    if (pos == 1 && raw_text && bounded)
        return HtmlStart{"</"};
    if (end > pos && !raw_text && (bounded || line.substr(end).starts_with("/>"))
        && std::ranges::find(html_block_names, name) != std::end(html_block_names))
        return HtmlStart{""};
    // Any other tag begins a block when it is complete and alone on its line;
    // such a block does not break into a paragraph.
    if (raw_text)
        return std::nullopt;
    auto tag = tag_end(line);
    if (tag && trim(line.substr(*tag)).empty())
        return HtmlStart{"", false};
    return std::nullopt;
}

// What a raw HTML block shows: its text outside tags and comments, white space collapsed.
std::string html_block_text(std::string_view html) {
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html.substr(i).starts_with("<!--")) {
            std::size_t close = html.find("-->", i + 4);
            i = close == std::string_view::npos ? html.size() : close + 2;
            continue;
        }
        char c = html[i];
        if (c == '<') {
            auto tag = tag_end(html.substr(i));
            std::size_t close = tag ? i + *tag - 1 : html.find('>', i);
            std::string name = text::ascii_lower(html.substr(i + 1, 6));
            i = close == std::string_view::npos ? html.size() : close;
            // A script's or a style sheet's content is not shown.
            for (std::string_view hidden : {"script", "style"}) {
                if (name.starts_with(hidden)) {
                    std::size_t end = text::ascii_lower(html).find("</" + std::string(hidden), i);
                    i = end == std::string::npos ? html.size() : html.find('>', end);
                    if (i == std::string_view::npos)
                        i = html.size();
                }
            }
            space = !out.empty();
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// A quote line's text after its markers (">" and one space after each), and
// how many markers it has; none: the line is no quote line.
std::pair<std::string_view, std::size_t> quote_body(std::string_view line) {
    std::size_t depth = 0;
    while (true) {
        std::string_view rest = trim_start(line);
        if (!rest.starts_with('>'))
            return {line, depth};
        rest.remove_prefix(1);
        if (rest.starts_with(' '))
            rest.remove_prefix(1);
        line = rest;
        ++depth;
    }
}

// The line's text behind its first `depth` quote markers; none when it has fewer.
std::optional<std::string_view> behind_quotes(std::string_view line, std::size_t depth) {
    for (std::size_t k = 0; k < depth; ++k) {
        std::string_view rest = trim_start(line);
        if (!rest.starts_with('>'))
            return std::nullopt;
        rest.remove_prefix(1);
        if (rest.starts_with(' '))
            rest.remove_prefix(1);
        line = rest;
    }
    return line;
}

// A quote line's text behind its markers, where it begins (tab stops counted
// from the line's start) and whether the space a marker may take is the first
// column of a tab the text still begins with.
struct QuotedText {
    std::string_view text;
    std::size_t column = 0;
    std::size_t borrowed = 0;

    std::size_t indent() const {
        return column == 0 ? blank_width(text) : blank_columns(text, column) - borrowed;
    }
    // The text without `columns` of its indentation.
    std::string without(std::size_t columns) const { return strip_columns(text, columns + borrowed, column); }
};

std::optional<QuotedText> quoted_text(std::string_view line, std::size_t depth) {
    QuotedText out{line};
    for (std::size_t k = 0; k < depth; ++k) {
        std::string_view& text = out.text;
        std::size_t pos = 0;
        for (; pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'); ++pos)
            out.column = text[pos] == '\t' ? (out.column / 4 + 1) * 4 : out.column + 1;
        if (pos == text.size() || text[pos] != '>')
            return std::nullopt;
        ++pos;
        ++out.column;
        out.borrowed = pos < text.size() && text[pos] == '\t' ? 1 : 0;
        if (pos < text.size() && text[pos] == ' ') {
            ++pos;
            ++out.column;
        }
        text.remove_prefix(pos);
    }
    return out;
}

std::uint8_t depth_byte(std::size_t depth) { return static_cast<std::uint8_t>(std::min<std::size_t>(depth, 255)); }

// The lines of the text, each found when it is asked for. The reader moves
// through them in order, looking one line ahead and stepping one back, so a
// list of every line beside the text is never needed.
class Lines {
public:
    explicit Lines(std::string_view text)
        : m_text(text),
          m_count(static_cast<std::size_t>(std::ranges::count(text, '\n')) + (!text.empty() && text.back() != '\n')),
          m_end(end_of(0)) {}

    std::size_t size() const { return m_count; }

    std::string_view operator[](std::size_t i) {
        for (; m_index < i; ++m_index) {
            m_start = m_end + 1;
            m_end = end_of(m_start);
        }
        for (; m_index > i; --m_index) {
            m_end = m_start - 1;
            m_start = m_end == 0 ? 0 : m_text.rfind('\n', m_end - 1) + 1; // npos + 1 is 0
        }
        return m_text.substr(m_start, m_end - m_start);
    }

private:
    std::size_t end_of(std::size_t start) const { return std::min(m_text.find('\n', start), m_text.size()); }

    std::string_view m_text;
    std::size_t m_count;
    std::size_t m_index = 0;
    std::size_t m_start = 0;
    std::size_t m_end;
};

class Reader {
public:
    // `definitions`: the text's link reference definitions, which `collect` finds.
    Reader(std::string_view text, Definitions definitions)
        : m_definitions(std::move(definitions)), m_recorder(DocFormat::Markdown, text) {
        m_losses.at_block(0);
    }
    Document read(std::string_view text);
    Definitions collect(std::string_view text);

private:
    // The line belongs to the block being built.
    void take(std::string_view line);
    // The blocks added since the last unit came from the lines from `first` to `last`.
    void record(std::string_view first, std::string_view last);
    void end_note();
    // The paragraph's first lines that define link references, as one block; how many they are.
    std::size_t definitions();
    // Before a setext underline: the pending definitions taken out of the
    // paragraph; whether nothing is left for the heading to hold.
    bool heading_definitions();
    void add_line(std::string_view text);
    void end_empty_quote();
    // Reads the text's lines into blocks.
    void read_lines(std::string_view text);
    bool html_block(Lines& lines, std::size_t& i);
    void line(Lines& lines, std::size_t& i);
    void flush();
    // `number`: what the source shows the item, where it numbers one.
    void add_paragraph(Paragraph paragraph, std::optional<std::uint32_t> number = std::nullopt);
    // The number a list item shows: a list's first item its own, the others one more.
    std::optional<std::uint32_t> source_number(const ListMarker& marker, std::size_t level);
    void end_lists();
    std::size_t table(Lines& lines, std::size_t i);
    Cell cell(std::string_view text);
    Paragraph parse(std::string_view text, ParagraphFormat format = {});

    std::vector<Block> m_blocks;
    std::vector<Image> m_images;
    std::vector<std::string> m_lines;
    std::vector<std::size_t> m_list_stack;
    // Per open list level: the sign its items are written with and the last number shown.
    std::vector<std::pair<char, std::uint32_t>> m_numbers;
    std::optional<std::uint32_t> m_item_number;  // the source's number of the item in m_format
    edit::ListCounter m_shown;                   // the numbers the model gives the body's items
    NoteLabels m_labels;
    ParagraphFormat m_format;
    bool m_in_note = false;
    // The code block being read: its fence (none for indented code), the
    // columns its lines give up, the quote markers its lines stand behind,
    // its lines and its language.
    struct Code {
        std::string fence;
        std::size_t strip = 0;
        std::size_t quotes = 0;
        std::vector<std::string> lines;
        std::string info;
        ParagraphFormat format;
        std::optional<std::uint32_t> number;  // the source's number of the item it begins
        std::string_view first_line, last_line;  // its source lines, fences included
    };
    std::optional<Code> m_code;
    // Per open list level: the column its items' text begins at.
    std::vector<std::size_t> m_content;
    bool m_list_quoted = false;  // the open lists began in a quote
    bool m_item_open = false;   // a list item began and its text has not come yet
    Definitions m_definitions;
    bool m_collecting = false;  // the first pass, which finds the definitions alone
    FootnoteLabels m_footnotes;  // the labels footnote definitions name
    std::vector<std::string_view> m_sources;  // the source line of each of m_lines
    LossLog m_losses;
    BlockRecorder m_recorder;
    std::string_view m_raw;  // the line being read
    std::optional<std::string_view> m_first;  // the first and last lines of the block being built
    std::string_view m_last;
    std::optional<std::pair<std::size_t, std::size_t>> m_note;  // the footnote definition being read
    bool m_quoted = false;       // the line being read begins with a quote marker
    std::size_t m_line_quotes = 0;  // the quote markers of the quote line being read
    bool m_after_quote = false;  // the line before it did
    // The first and last lines of a quote that holds nothing so far.
    std::optional<std::pair<std::string_view, std::string_view>> m_empty_quote;
    // Every top-level block goes in here, and the losses follow the count.
    void add_block(Block block);
    void follow_blocks();
    void finish_code();
    // `columns`: what each line gives up; `format`: the block's, a continuation's indent.
    // `quotes`: the quotes the code stands in, each line its text after their markers.
    void indented_code(Lines& lines, std::size_t& i, std::size_t columns, ParagraphFormat format, std::size_t quotes = 0);
    // The list level a line indented so far continues, keeping that level's
    // lists open; none when it continues no item.
    std::optional<std::uint8_t> continued(std::size_t indent);
    // The deepest open level whose items' text begins at or before `indent`.
    std::optional<std::size_t> deepest_level(std::size_t indent) const;
    // Four columns past the text of the item it stands in, or past the
    // margin: no marker begins a block there.
    bool indented_past(std::size_t indent) const;
    void quote_line(Lines& lines, std::size_t& i, std::string_view raw, std::size_t indent);
    void text_line(std::string_view body, std::size_t indent, bool quote);
    void open_items(ListMarker marker, std::string_view content, std::size_t column, bool quote);
};

void Reader::take(std::string_view line) {
    if (!m_first)
        m_first = line;
    m_last = line;
    if (m_in_note && m_note)
        m_note->second = m_recorder.offset(line) + line.size();
}

void Reader::record(std::string_view first, std::string_view last) {
    m_recorder.unit(m_recorder.offset(first), m_recorder.offset(last) + last.size(), m_blocks.size());
}

void Reader::end_note() {
    if (auto note = std::exchange(m_note, std::nullopt))
        m_recorder.note_range(note->first, note->second);
}

void Reader::add_block(Block block) {
    m_blocks.push_back(std::move(block));
    follow_blocks();
}

void Reader::follow_blocks() {
    // A note's source is no block of the body: no save keeps it by block.
    m_losses.at_block(m_in_note ? std::nullopt : std::optional(m_blocks.size()));
}

std::optional<std::uint8_t> Reader::continued(std::size_t indent) {
    auto level = deepest_level(indent);
    if (!level)
        return std::nullopt;
    m_list_stack.resize(*level + 1);
    m_content.resize(*level + 1);
    if (m_numbers.size() > *level + 1)
        m_numbers.resize(*level + 1);
    return static_cast<std::uint8_t>(std::min<std::size_t>(*level, 255));
}

bool Reader::indented_past(std::size_t indent) const {
    auto level = deepest_level(indent);
    return indent >= (level ? m_content[*level] : 0) + 4;
}

std::optional<std::size_t> Reader::deepest_level(std::size_t indent) const {
    // The columns open are ascending.
    auto past = std::ranges::upper_bound(m_content, indent);
    if (past == m_content.begin())
        return std::nullopt;
    return static_cast<std::size_t>(past - m_content.begin()) - 1;
}

void Reader::finish_code() {
    Code code = std::move(*m_code);
    m_code.reset();
    if (code.fence.empty())
        while (!code.lines.empty() && trim(code.lines.back()).empty())
            code.lines.pop_back();
    Paragraph paragraph;
    paragraph.format = std::move(code.format);
    paragraph.format.role = Role::code();
    std::string text;
    for (std::size_t k = 0; k < code.lines.size(); ++k) {
        if (k > 0)
            text += "\u2028";
        text += code.lines[k];
    }
    if (!text.empty())
        paragraph.runs.push_back(Run::plain(std::move(text)));
    const auto* before = m_blocks.empty() || m_in_note ? nullptr : std::get_if<Paragraph>(&m_blocks.back());
    const bool follows_code = before && before->format.role.is(Role::Kind::Code);
    if (!code.info.empty()) {
        m_losses.note(code_languages, 1, Kept::ByMarkup);
        paragraph.native = Native{std::move(code.info), "", DocFormat::Markdown};
    } else if (follows_code) {
        // A block right after another stays a block of its own.
        paragraph.native = Native{"", "", DocFormat::Markdown};
    }
    // Set apart from the block before it, on the page and in every format the
    // document goes to, which a Markdown save of that format reads back.
    if (follows_code && !paragraph.format.space_before)
        paragraph.format.space_before = code_block_gap;
    add_paragraph(std::move(paragraph), code.number);
    record(code.first_line, code.last_line);
    if (m_in_note && m_note)
        m_note->second = std::max(m_note->second, m_recorder.offset(code.last_line) + code.last_line.size());
}

// Lines indented by four or more columns after a blank line or a block: one
// code block, each line its own, blank lines inside kept.
void Reader::indented_code(Lines& lines, std::size_t& i, std::size_t columns, ParagraphFormat format, std::size_t quotes) {
    flush();
    if (!continued_level(format))
        end_lists();
    // A line outside the quote ends the quote's code.
    auto text = [quotes](std::string_view line) { return quoted_text(line, quotes); };
    m_code = Code{};
    m_code->format = std::move(format);
    m_code->quotes = quotes;
    m_code->first_line = m_code->last_line = lines[i - 1];
    auto first = text(lines[i - 1]);
    m_code->lines.push_back(first ? first->without(columns) : std::string());
    while (i < lines.size()) {
        std::string_view next = lines[i];
        auto body = text(next);
        if (!body || (!trim(body->text).empty() && body->indent() < columns))
            break;
        m_code->lines.push_back(body->without(columns));
        if (!trim(body->text).empty())
            m_code->last_line = next;
        ++i;
    }
    finish_code();
}

Paragraph Reader::parse(std::string_view text, ParagraphFormat format) {
    Paragraph paragraph;
    paragraph.format = std::move(format);
    if (m_collecting)
        return paragraph;
    auto found = parse_inline(text, paragraph, m_images, m_labels, m_definitions, m_footnotes);
    m_losses.note(link_titles, found.link_titles);
    m_losses.note(inline_html, found.raw_html, Kept::ByMarkup);
    return paragraph;
}

void Reader::add_paragraph(Paragraph paragraph, std::optional<std::uint32_t> number) {
    // Runs are large and a grown list is up to half room: a long text holds its runs only.
    paragraph.runs.shrink_to_fit();
    if (m_in_note) {
        m_labels.push(std::move(paragraph));
        return;
    }
    // The source's number is named where the model's count would show another;
    // after a paragraph outside the list the next item's own number holds.
    auto& list = paragraph.format.list;
    if (!list && !continued_level(paragraph.format))
        m_numbers.clear();
    if (list && list->kind == ListKind::Numbered && number) {
        auto counted = m_shown;
        if (counted.next(list) != *number)
            list->start = *number;
    }
    m_shown.next(list);
    add_block(std::move(paragraph));
}

std::optional<std::uint32_t> Reader::source_number(const ListMarker& marker, std::size_t level) {
    m_numbers.resize(level + 1);
    auto& [sign, number] = m_numbers[level];
    // Another sign begins another list, as CommonMark has it.
    if (marker.kind == ListKind::Numbered && sign == marker.sign)
        number = number == UINT32_MAX ? number : number + 1;
    else
        number = marker.number;
    sign = marker.sign;
    return marker.kind == ListKind::Numbered ? std::optional(number) : std::nullopt;
}

void Reader::end_lists() {
    m_list_quoted = false;
    m_list_stack.clear();
    m_content.clear();
    m_numbers.clear();
}

void Reader::flush() {
    ParagraphFormat format = std::move(m_format);
    m_format = {};
    auto number = std::exchange(m_item_number, std::nullopt);
    auto first = std::exchange(m_first, std::nullopt);
    if (m_lines.empty()) {
        // An empty item ("-" alone) is an item all the same.
        if (std::exchange(m_item_open, false) && format.list) {
            Paragraph empty;
            empty.format = std::move(format);
            add_paragraph(std::move(empty), number);
            if (first)
                record(*first, m_last);
        }
        return;
    }
    m_item_open = false;
    std::size_t taken = format.role.is(Role::Kind::Normal) || format.role.is(Role::Kind::Quote) ? definitions() : 0;
    if (taken == m_lines.size()) {
        m_lines.clear();
        m_sources.clear();
        return;
    }
    if (taken > 0)
        first = m_sources[taken];
    // Line breaks stay for the inline reader, which tells hard ones from soft ones.
    std::string text;
    for (std::size_t i = taken; i < m_lines.size(); ++i) {
        if (i > taken)
            text += '\n';
        text += i + 1 == m_lines.size() ? trim_end(m_lines[i]) : std::string_view(m_lines[i]);
    }
    m_lines.clear();
    m_sources.clear();
    add_paragraph(parse(text, std::move(format)), number);
    if (first)
        record(*first, m_last);
}

bool Reader::heading_definitions() {
    if (!m_format.role.is(Role::Kind::Normal) || m_format.list)
        return false;
    const std::size_t taken = definitions();
    if (taken == 0)
        return false;
    m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(taken));
    m_sources.erase(m_sources.begin(), m_sources.begin() + static_cast<std::ptrdiff_t>(taken));
    if (m_lines.empty()) {
        m_first.reset();
        return true;
    }
    m_first = m_sources.front();
    return false;
}

void Reader::end_empty_quote() {
    auto [first, last] = *std::exchange(m_empty_quote, std::nullopt);
    Paragraph quote;
    quote.format.role = Role::quote();
    end_lists();
    add_paragraph(std::move(quote));
    record(first, last);
}

void Reader::add_line(std::string_view text) {
    m_lines.emplace_back(text);
    m_sources.push_back(m_raw);
}

std::size_t Reader::definitions() {
    // Cheap refusal first: a definition's line begins with "[".
    if (m_lines.empty() || !trim_start(m_lines[0]).starts_with('['))
        return 0;
    std::string joined;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += m_lines[i];
    }
    std::string_view rest = joined;
    std::size_t taken = 0;
    for (ParsedDefinition& parsed : parse_definitions(rest)) {
        m_definitions.try_emplace(std::move(parsed.key), std::move(parsed.definition));
        std::string_view used = rest.substr(0, parsed.length);
        taken += static_cast<std::size_t>(std::ranges::count(used, '\n')) + (used.ends_with('\n') ? 0 : 1);
        rest.remove_prefix(parsed.length);
    }
    if (taken == 0)
        return 0;
    // They stay as written and show nothing.
    std::string xml;
    for (std::size_t i = 0; i < taken; ++i) {
        if (i > 0)
            xml += '\n';
        xml += m_sources[i];
    }
    m_numbers.clear();
    add_block(Native{std::move(xml), "", DocFormat::Markdown});
    record(m_sources[0], m_sources[taken - 1]);
    return taken;
}

std::size_t Reader::table(Lines& lines, std::size_t i) {
    Table table;
    std::vector<Align> aligns;
    if (i + 1 < lines.size())
        for (const std::string& text : split_row(lines[i + 1]))
            aligns.push_back(column_align(text));
    std::size_t j = i;
    while (j < lines.size() && !trim(lines[j]).empty() && lines[j].find('|') != std::string_view::npos) {
        if (j != i + 1) {
            Row row;
            row.header = j == i;
            for (const std::string& text : split_row(lines[j])) {
                row.cells.push_back(cell(text));
                const Align align = row.cells.size() <= aligns.size() ? aligns[row.cells.size() - 1] : Align::Left;
                for (Paragraph& paragraph : row.cells.back().paragraphs)
                    paragraph.format.align = align;
            }
            table.rows.push_back(std::move(row));
        }
        ++j;
    }
    end_lists();
    add_block(std::move(table));
    record(lines[i], lines[j - 1]);
    return j - i;
}

Cell Reader::cell(std::string_view escaped) {
    Cell cell;
    cell.paragraphs.clear();
    // "\|" is a "|" of the cell, code spans included.
    std::string unescaped;
    for (std::size_t k = 0; k < escaped.size(); ++k) {
        if (escaped[k] == '\\' && k + 1 < escaped.size()) {
            if (escaped[k + 1] != '|')
                unescaped += '\\';
            unescaped += escaped[++k];
        } else {
            unescaped += escaped[k];
        }
    }
    std::string_view text = trim(unescaped);
    if (text.empty())
        return cell;
    std::string lower = text::ascii_lower(text);
    std::size_t pos = 0;
    while (true) {
        std::size_t cut = std::string::npos;
        std::size_t length = 0;
        for (std::string_view br : {"<br>", "<br/>", "<br />"}) {
            std::size_t at = lower.find(br, pos);
            if (at < cut) {
                cut = at;
                length = br.size();
            }
        }
        if (cut == std::string::npos) {
            if (pos < text.size() || cell.paragraphs.empty())
                cell.paragraphs.push_back(parse(trim(text.substr(pos))));
            break;
        }
        cell.paragraphs.push_back(parse(trim(text.substr(pos, cut - pos))));
        pos = cut + length;
    }
    return cell;
}

// A raw HTML block stays as written, up to its end; other formats get its text.
// `i` is past its first line.
bool Reader::html_block(Lines& lines, std::size_t& i) {
    std::string_view first = lines[i - 1];
    auto start = html_block_start(trim(first));
    if (!start || (!m_lines.empty() && !start->interrupts))
        return false;
    const std::string* end = &start->end;
    flush();
    // One indented under an item stands in the item: its lists go on after it.
    if (m_list_stack.empty() || m_in_note || !continued(blank_width(first)))
        end_lists();
    std::string html(first);
    std::string_view last = first;
    auto ends = [&](std::string_view line) {
        if (end->empty())
            return trim(line).empty();
        const std::string lower = text::ascii_lower(line);
        if (*end == "</")
            return std::ranges::any_of(raw_text_ends, [&](std::string_view e) { return lower.find(e) != std::string::npos; });
        return lower.find(*end) != std::string::npos;
    };
    if (end->empty() || !ends(first)) {
        while (i < lines.size()) {
            std::string_view next = lines[i];
            if (end->empty() && ends(next))
                break;
            html += '\n';
            html += next;
            last = next;
            ++i;
            if (ends(next))
                break;
        }
    }
    std::string shown = html_block_text(html);
    m_losses.note(html_blocks, 1, Kept::ByMarkup);
    add_block(Native{std::move(html), std::move(shown), DocFormat::Markdown});
    record(first, last);
    return true;
}

void Reader::line(Lines& lines, std::size_t& i) {
    std::string_view raw = lines[i];
    std::string_view trimmed = trim(raw);
    m_raw = raw;
    ++i;
    const bool quoted = trim_start(raw).starts_with('>');
    m_after_quote = std::exchange(m_quoted, quoted);
    m_line_quotes = 0;
    if (m_empty_quote && !quoted)
        end_empty_quote();
    // Indented code an item begins with runs on while its lines stand four columns past the item's text.
    if (m_code && m_code->fence.empty()) {
        if (trimmed.empty() || blank_width(raw) >= m_code->strip) {
            m_code->lines.push_back(trimmed.empty() ? std::string() : strip_columns(raw, m_code->strip));
            if (!trimmed.empty())
                m_code->last_line = raw;
            return;
        }
        finish_code();
    }
    if (m_code) {
        std::string_view text = raw;
        bool inside = true;
        if (m_code->quotes > 0) {
            // A line outside the quote ends the quote and its code.
            auto body = behind_quotes(raw, m_code->quotes);
            inside = body.has_value();
            if (inside)
                text = *body;
            else
                finish_code();
        }
        if (inside) {
            std::string_view bare = trim(text);
            const char mark = m_code->fence[0];
            // The dialect closes a fence at a line that begins with one as long, whatever follows.
            if (bare.size() >= m_code->fence.size() && bare.find_first_not_of(mark) >= m_code->fence.size()
                && blank_width(text) < m_code->strip + 4) {
                m_code->last_line = raw;
                finish_code();
                return;
            }
            m_code->lines.push_back(strip_columns(text, m_code->strip));
            m_code->last_line = raw;
            return;
        }
        trimmed = trim(raw);
    }
    if (trimmed.empty()) {
        // An item that is still empty at a blank line stays empty: what follows is not its text.
        const bool empty_item = m_item_open && m_lines.empty();
        flush();
        if (empty_item && !m_content.empty())
            m_content.back() = SIZE_MAX / 2;
        return;
    }
    const std::size_t indent = blank_width(raw);
    if (m_in_note && m_lines.empty() && indent < 4) {
        m_in_note = false;
        follow_blocks();
        end_note();
    }
    // An empty item's first line four columns past its text: code, the item's first block.
    if (m_item_open && m_lines.empty() && !m_in_note && !m_content.empty() && indent >= m_content.back() + 4) {
        m_item_open = false;
        std::string_view first = m_first.value_or(raw);
        m_first.reset();
        m_code = Code{"", m_content.back() + 4, 0, {strip_columns(raw, m_content.back() + 4)}, "",
                      std::exchange(m_format, {}), std::exchange(m_item_number, std::nullopt), first, raw};
        return;
    }
    // Four columns in, outside every item: code, and the lists end.
    if (m_lines.empty() && !m_in_note && !m_item_open && !deepest_level(indent) && indent >= 4) {
        indented_code(lines, i, 4, {});
        return;
    }
    // A footnote's text stands four columns in: four more make its code.
    if (m_lines.empty() && m_in_note && indent >= 8) {
        indented_code(lines, i, 8, {});
        return;
    }
    // Four columns past an item's text: code of the item.
    if (m_lines.empty() && !m_in_note && !m_item_open && !m_content.empty()) {
        auto deepest = deepest_level(indent);
        if (deepest && indent >= m_content[*deepest] + 4) {
            const std::size_t column = m_content[*deepest];
            auto level = continued(indent);
            ParagraphFormat format;
            format.indent_left = list_text_indent(*level);
            indented_code(lines, i, column + 4, std::move(format));
            return;
        }
    }
    // Four columns past where a block could begin, a line only goes on with the paragraph.
    if (!m_lines.empty() && indented_past(indent)) {
        text_line(raw, indent, false);
        return;
    }
    if (auto label = footnote_label(raw)) {
        flush();
        end_lists();
        end_note();
        m_labels.define(*label);
        m_in_note = true;
        follow_blocks();
        m_note = std::pair{m_recorder.offset(raw), m_recorder.offset(raw) + raw.size()};
        std::string_view rest = trim(trimmed.substr(trimmed.find("]:", 2) + 2));
        if (!rest.empty()) {
            add_line(rest);
            take(raw);
        }
        return;
    }
    if (auto fence = fence_opening(trimmed)) {
        // A fence that starts an item's text is the item's; one indented
        // under an item continues it.
        ParagraphFormat format;
        std::size_t strip = indent;
        if (m_item_open && m_lines.empty()) {
            format = m_format;
            m_item_open = false;
        } else if (auto level = m_list_stack.empty() || m_in_note ? std::nullopt : continued(indent)) {
            flush();
            format.indent_left = list_text_indent(*level);
        } else {
            flush();
            end_lists();
        }
        std::optional<std::uint32_t> number;
        if (format.list) {
            strip = m_content.empty() ? indent : m_content.back();
            m_format = {};
            number = std::exchange(m_item_number, std::nullopt);
        }
        // A fence that begins an item takes the item's line.
        std::string_view opening = format.list && m_first ? *m_first : raw;
        m_first.reset();
        m_code = Code{std::string(*fence), strip, 0, {}, std::string(trim(trimmed.substr(fence->size()))),
                      std::move(format), number, opening, raw};
        return;
    }
    if (trimmed == "\\pagebreak" || (trimmed.starts_with("<div") && trimmed.find("page-break") != std::string_view::npos)) {
        flush();
        m_numbers.clear();
        add_block(PageBreak{});
        record(raw, raw);
        return;
    }
    if (indent < 4 && html_block(lines, i))
        return;
    // A line outside the quote that a quote's paragraph runs on into underlines no heading.
    if (!m_lines.empty() && !m_format.role.is(Role::Kind::Quote)
        && (!m_format.list || (!m_content.empty() && indent >= m_content.back()))
        && (all_of_char(trimmed, '=') || all_of_char(trimmed, '-')) && !heading_definitions()) {
        m_format.role = Role::heading(trimmed[0] == '=' ? 1 : 2);
        take(raw);
        flush();
        return;
    }
    if (is_rule(trimmed)) {
        flush();
        m_numbers.clear();
        add_block(Rule{});
        record(raw, raw);
        return;
    }
    if (auto heading = atx_heading(trimmed)) {
        flush();
        end_lists();
        if (heading->second > 3)
            m_losses.note(deep_headings);
        take(raw);
        add_line(heading->first);
        m_format.role = Role::heading(static_cast<std::uint8_t>(std::min<std::size_t>(heading->second, 3)));
        flush();
        return;
    }
    if (i < lines.size() && lines[i].find('|') != std::string_view::npos && raw.find('|') != std::string_view::npos) {
        auto cells = split_row(lines[i]);
        if (std::ranges::all_of(cells, [](const std::string& c) { return is_alignment_cell(c); })) {
            flush();
            if (!m_list_stack.empty() && indent > 0)
                m_losses.note(list_tables);
            i += table(lines, i - 1) - 1;
            return;
        }
    }
    if (trimmed.starts_with('>') && (m_in_note || !indented_past(indent))) {
        quote_line(lines, i, raw, indent);
        return;
    }
    text_line(raw, indent, false);
}

void Reader::quote_line(Lines& lines, std::size_t& i, std::string_view raw, std::size_t indent) {
    auto [body, depth] = quote_body(raw);
    m_line_quotes = depth;
    if (trim(body).empty()) {
        // A quote of nothing but its markers is a quote all the same.
        const bool quote_pending = !m_lines.empty() && m_format.role.is(Role::Kind::Quote);
        if (!quote_pending && (m_empty_quote || !m_after_quote) && !m_in_note && !deepest_level(indent))
            m_empty_quote = std::pair{m_empty_quote ? m_empty_quote->first : raw, raw};
        flush();
        return;
    }
    m_empty_quote.reset();
    // A deeper quote begins where a quote's paragraph was; a shallower line goes on with it.
    if (!m_lines.empty() && (!m_format.role.is(Role::Kind::Quote) || depth > quotes_around(m_format)))
        flush();
    if (depth > 1)
        m_losses.note_once(nested_quotes);
    // Four columns past the quote's text, or past the text of an item in it: code.
    if (m_lines.empty() && !m_item_open) {
        auto quoted = quoted_text(raw, depth);
        const std::size_t body_indent = quoted ? quoted->indent() : blank_width(body);
        auto level = deepest_level(body_indent);
        const std::size_t columns = (level ? m_content[*level] : 0) + 4;
        if (body_indent >= columns) {
            ParagraphFormat format;
            if (level)
                format.indent_left = list_text_indent(*continued(body_indent));
            format.quote_depth = depth_byte(depth);
            m_losses.note(quoted_code, 1, Kept::ByMarkup);
            indented_code(lines, i, columns, std::move(format), depth);
            return;
        }
    }
    std::string_view text = trim(body);
    if (auto fence = fence_opening(text)) {
        flush();
        m_losses.note(quoted_code, 1, Kept::ByMarkup);
        ParagraphFormat format;
        // A quote at an item's text holds code of the item, as it holds a heading.
        if (auto level = m_list_stack.empty() || m_in_note ? std::nullopt : continued(indent))
            format.indent_left = list_text_indent(*level);
        else if (indent == 0 || !m_in_note)
            end_lists();
        format.quote_depth = depth_byte(depth);
        m_code = Code{std::string(*fence), blank_width(body), depth, {}, std::string(trim(text.substr(fence->size()))),
                      std::move(format), {}, raw, raw};
        return;
    }
    if (auto heading = atx_heading(text)) {
        flush();
        m_losses.note(quoted_headings, 1, Kept::ByMarkup);
        if (heading->second > 3)
            m_losses.note(deep_headings);
        if (auto level = m_list_stack.empty() || m_in_note ? std::nullopt : continued(indent))
            m_format.indent_left = list_text_indent(*level);
        else if (indent == 0 || !m_in_note)
            end_lists();
        take(raw);
        add_line(heading->first);
        m_format.role = Role::heading(static_cast<std::uint8_t>(std::min<std::size_t>(heading->second, 3)));
        m_format.quote_depth = depth_byte(depth);
        flush();
        return;
    }
    text_line(body, indent, true);
}

// Items that begin at `column`, the first with `marker` at the start of
// `content`; an item whose text begins with a list marker or a quote holds
// that block (one line may open many items, one inside the other).
void Reader::open_items(ListMarker marker, std::string_view content, std::size_t column, bool quote) {
    // Where the line's last stretch of one rule character and blanks begins:
    // only a text inside it can be a rule, found without reading the line
    // again for each item it opens.
    std::size_t tail = content.size();
    char tail_mark = 0;
    while (tail > 0) {
        char c = content[tail - 1];
        if (c != ' ' && c != '\t' && !(c == tail_mark || (!tail_mark && (c == '-' || c == '*' || c == '_'))))
            break;
        if (c != ' ' && c != '\t')
            tail_mark = c;
        --tail;
    }
    const char* const tail_start = content.data() + tail;
    auto rule = [&](std::string_view text) { return text.data() >= tail_start && is_rule(text); };
    while (true) {
        flush();
        if (quote) {
            m_format.role = Role::quote();
            m_format.quote_depth = m_line_quotes > 1 ? depth_byte(m_line_quotes) : 0;
        }
        // An item nests under one whose text begins at or before its marker
        // (the columns open are ascending).
        const std::size_t keep = static_cast<std::size_t>(std::ranges::upper_bound(m_content, column) - m_content.begin());
        m_list_stack.resize(keep);
        m_content.resize(keep);
        if (keep == 0)
            m_list_quoted = quote;
        ListItem item;
        item.kind = marker.kind;
        item.level = static_cast<std::uint8_t>(std::min<std::size_t>(m_list_stack.size(), 255));
        m_item_number = source_number(marker, m_list_stack.size());
        m_list_stack.push_back(column);
        // The item's text begins after the marker and its blanks (one, when
        // more than four follow or none: the rest is then the text's own).
        std::size_t width = 0;
        while (width < content.size() && content[width] != ' ' && content[width] != '\t')
            ++width;
        const std::size_t blanks_written = blank_columns(content.substr(width), column + width);
        const bool text_follows = blanks_written >= 1 && blanks_written <= 4 && !marker.rest.empty();
        const std::size_t text_column = column + width + (text_follows ? blanks_written : 1);
        m_content.push_back(text_column);
        m_format.list = item;
        take(m_raw);
        std::string_view rest = marker.rest;
        // Five columns of blanks or more after the marker: the item begins with indented code.
        if (!text_follows && !rest.empty() && !quote && blank_width(m_raw) == column) {
            const std::size_t after_marker = column + width;
            std::string first = strip_columns(content.substr(width), text_column + 4 - after_marker, after_marker);
            m_code = Code{"", text_column + 4, 0, {std::move(first)}, "", std::exchange(m_format, {}),
                          std::exchange(m_item_number, std::nullopt), m_raw, m_raw};
            m_first.reset();
            return;
        }
        // A heading may be the item's text.
        if (auto heading = text_follows ? atx_heading(trim(rest)) : std::nullopt) {
            if (heading->second > 3)
                m_losses.note(deep_headings);
            add_line(heading->first);
            m_format.role = Role::heading(static_cast<std::uint8_t>(std::min<std::size_t>(heading->second, 3)));
            flush();
            return;
        }
        // A fence may begin the item: the code is the item's.
        if (auto fence = fence_opening(trim(rest))) {
            std::string info(trim(trim(rest).substr(fence->size())));
            m_code = Code{std::string(*fence), m_content.back(), quote ? 1u : 0u, {}, std::move(info), std::exchange(m_format, {}),
                          std::exchange(m_item_number, std::nullopt), m_raw, m_raw};
            m_first.reset();
            return;
        }
        std::size_t inner_column = text_column;
        if (text_follows && rest.starts_with('>')) {
            // A quote in the item: the model holds it as the item's quoted text.
            std::size_t depth = 0;
            while (rest.starts_with('>')) {
                rest.remove_prefix(1);
                inner_column += 1;
                if (rest.starts_with(' ')) {
                    rest.remove_prefix(1);
                    inner_column += 1;
                }
                ++depth;
                inner_column += blank_width(rest);
                rest = trim_start(rest);
            }
            if (depth > 1)
                m_losses.note_once(nested_quotes);
            quote = true;
            m_format.role = Role::quote();
            m_format.quote_depth = depth > 1 ? depth_byte(depth) : 0;
        }
        if (text_follows && !rule(rest)) {
            if (auto inner = list_marker(rest)) {
                // The item's first block is a list: the item itself is empty.
                m_item_open = true;
                flush();
                marker = *inner;
                content = rest;
                column = inner_column;
                continue;
            }
        }
        if (!rest.empty())
            add_line(rest);
        else
            m_item_open = true;
        return;
    }
}

// A line of paragraph text or a list item: `body` is the line, or a quote
// line's text; `indent` the line's own indentation.
void Reader::text_line(std::string_view body, std::size_t indent, bool quote) {
    const std::size_t level_indent = quote ? blank_width(body) : indent;
    std::string_view content = trim_start(body);
    auto marker = list_marker(content);
    if (marker && !m_in_note && indented_past(level_indent))
        marker.reset();
    if (marker) {
        // Only a bullet or a "1." with text interrupts a paragraph: "2004." at
        // the start of a wrapped line is text.
        // An item of a list already open may: its count goes on.
        bool plain_pending = !m_lines.empty() && !m_format.list
                          && std::ranges::none_of(m_numbers, [&](const auto& n) { return n.first == marker->sign; });
        bool interrupts = !marker->rest.empty() && (marker->kind == ListKind::Bullet || marker->number == 1);
        if (!plain_pending || interrupts) {
            open_items(*marker, content, level_indent, quote);
            return;
        }
    }
    if (m_item_open && m_lines.empty() && !m_content.empty() && indent < m_content.back() && !quote)
        flush();
    if (m_lines.empty() && !m_format.list) {
        // A list begun in a quote counts its columns from the quote's text.
        const std::size_t item_indent = quote && m_list_quoted ? level_indent : indent;
        if (auto level = m_list_stack.empty() || m_in_note ? std::nullopt : continued(item_indent)) {
            m_format.indent_left = list_text_indent(*level);
        } else if (indent == 0 || !m_in_note) {
            // Text that begins before every open item's text ends their lists.
            end_lists();
        }
    }
    if (quote) {
        if (m_lines.empty())
            m_format.quote_depth = m_line_quotes > 1 ? depth_byte(m_line_quotes) : 0;
        m_format.role = Role::quote();
    }
    m_item_open = false;
    take(m_raw);
    add_line(content);
}

void Reader::read_lines(std::string_view text) {
    Lines scan(text);
    for (std::size_t at = 0; at < scan.size(); ++at)
        if (auto note = footnote_label(scan[at]))
            m_footnotes.insert(std::string(*note));
    Lines lines(text);
    std::size_t i = 0;
    while (i < lines.size()) {
        make_room(m_blocks, i, lines.size());
        line(lines, i);
    }
    if (m_code)
        finish_code();
    flush();
    if (m_empty_quote)
        end_empty_quote();
    end_note();
}

Definitions Reader::collect(std::string_view text) {
    m_collecting = true;
    read_lines(text);
    return std::move(m_definitions);
}

Document Reader::read(std::string_view text) {
    read_lines(text);
    m_labels.keep_labels();
    Document document = std::move(m_labels).document(std::move(m_blocks), std::move(m_images));
    document.read_losses = m_losses.take();
    std::move(m_recorder).finish(document);
    return document;
}

} // namespace

std::vector<std::string> split_row(std::string_view line) {
    line = trim(line);
    if (line.starts_with('|'))
        line.remove_prefix(1);
    if (line.ends_with('|') && !(line.size() >= 2 && line[line.size() - 2] == '\\'))
        line.remove_suffix(1);
    std::vector<std::string> cells;
    std::string current;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            current += line[i];
            current += line[++i];
        } else if (line[i] == '|') {
            cells.emplace_back(trim(current));
            current.clear();
        } else {
            current += line[i];
        }
    }
    cells.emplace_back(trim(current));
    return cells;
}

Document read(std::string_view text) {
    // Controls other than tab and line feed carry nothing a document can show.
    // Most texts have none, and then no copy is made.
    const auto shown = [](char c) { return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n'; };
    std::string clean;
    if (!std::ranges::all_of(text, shown)) {
        clean.reserve(text.size());
        for (char c : text)
            if (shown(c))
                clean += c;
        text = clean;
    }
    // A link may name a definition further down: the definitions are found first.
    Definitions definitions = Reader(text, {}).collect(text);
    return Reader(text, std::move(definitions)).read(text);
}

} // namespace core::document::markdown
