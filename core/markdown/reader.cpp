#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/document/edit.hpp"
#include "core/document/kept.hpp"
#include "core/document/room.hpp"
#include "core/html/note_labels.hpp"
#include "core/markdown/inline.hpp"
#include "core/markdown/markdown.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::markdown {
namespace {

namespace utf8 = text::utf8;

std::string_view trim(std::string_view text) { return utf8::trim_white_space(text); }

// Leading blanks: a space counts 1, a tab 4.
std::size_t indentation(std::string_view text) {
    std::size_t width = 0;
    for (char c : text) {
        if (c == ' ')
            width += 1;
        else if (c == '\t')
            width += 4;
        else
            break;
    }
    return width;
}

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
        while (end < content.size() && content[end] >= '0' && content[end] <= '9') {
            number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(content[end] - '0'), UINT32_MAX);
            ++end;
        }
        if (end == 0 || end >= content.size() || (content[end] != '.' && content[end] != ')'))
            return std::nullopt;
        ++end;
        kind = ListKind::Numbered;
    }
    if (end < content.size() && content[end] != ' ' && content[end] != '\t')
        return std::nullopt;
    return ListMarker{kind, trim_start(content.substr(end)), content[end - 1], static_cast<std::uint32_t>(number)};
}

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The lower-cased label of a reference definition line ("[label]: target"),
// which cannot be a footnote's.
std::optional<std::string> definition_label(std::string_view raw) {
    if (indentation(raw) >= 4)
        return std::nullopt;
    std::string_view line = trim(raw);
    if (!line.starts_with('[') || line.starts_with("[^"))
        return std::nullopt;
    std::size_t close = line.find("]:");
    if (close == std::string_view::npos || close < 2)
        return std::nullopt;
    std::string_view label = trim(line.substr(1, close - 1));
    if (label.empty() || label.find_first_of("[]") != std::string_view::npos || trim(line.substr(close + 2)).empty())
        return std::nullopt;
    return text::ascii_lower(label);
}

constexpr std::string_view html_block_names[] = {
    "address", "article", "aside",    "blockquote", "body",   "caption", "center", "col",      "colgroup", "dd",
    "details", "dialog",  "dir",      "div",        "dl",     "dt",      "fieldset", "figcaption", "figure", "footer",
    "form",    "frame",   "frameset", "h1",         "h2",     "h3",      "h4",     "h5",       "h6",       "head",
    "header",  "hr",      "html",     "iframe",     "legend", "li",      "link",   "main",     "menu",     "nav",
    "noframes", "ol",     "optgroup", "option",     "p",      "param",   "section", "summary", "table",    "tbody",
    "td",      "tfoot",   "th",       "thead",      "title",  "tr",      "ul",     "script",   "pre",      "style",
    "textarea"};

// The end a raw HTML block that `line` begins waits for: "" for a blank
// line, else a text that ends it on the line holding it. None when the line
// begins no HTML block.
std::optional<std::string> html_block_end(std::string_view line) {
    if (line.starts_with("<!--"))
        return "-->";
    if (!line.starts_with('<'))
        return std::nullopt;
    std::size_t pos = line.size() > 1 && line[1] == '/' ? 2 : 1;
    std::size_t end = pos;
    while (end < line.size() && is_ascii_alnum(line[end]))
        ++end;
    if (end == pos || (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '>' && line[end] != '/'))
        return std::nullopt;
    std::string name = text::ascii_lower(line.substr(pos, end - pos));
    if (std::ranges::find(html_block_names, name) == std::end(html_block_names))
        return std::nullopt;
    if (pos == 1 && (name == "script" || name == "pre" || name == "style" || name == "textarea"))
        return "</" + name + ">";
    return "";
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
            std::size_t close = html.find('>', i);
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
    explicit Reader(std::string_view text) : m_recorder(DocFormat::Markdown, text) {}
    Document read(std::string_view text);

private:
    // The line belongs to the block being built.
    void take(std::string_view line);
    // The blocks added since the last unit came from the lines from `first` to `last`.
    void record(std::string_view first, std::string_view last);
    void end_note();
    bool definition(std::string_view raw);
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
    html::NoteLabels m_labels;
    ParagraphFormat m_format;
    bool m_in_note = false;
    std::optional<std::string> m_fence;
    std::optional<std::string> m_fence_info;  // the fence's language, for its first line
    std::vector<ReadLoss> m_read_losses;
    References m_references;
    bool m_in_definitions = false;  // the last line was a reference definition
    bool m_dropped = false;
    bool m_block_dropped = false;  // the block being built lost something
    BlockRecorder m_recorder;
    std::optional<std::string_view> m_first;  // the first and last lines of the block being built
    std::string_view m_last;
    std::optional<std::string_view> m_fence_line;  // the opening line of the fence being read
    std::optional<std::pair<std::size_t, std::size_t>> m_note;  // the footnote definition being read
};

void Reader::take(std::string_view line) {
    if (!m_first)
        m_first = line;
    m_last = line;
    if (m_in_note && m_note)
        m_note->second = m_recorder.offset(line) + line.size();
}

void Reader::record(std::string_view first, std::string_view last) {
    if (std::exchange(m_block_dropped, false) && !m_blocks.empty())
        m_read_losses.push_back({&unnamed_source_content, 1, m_blocks.size() - 1});
    m_recorder.unit(m_recorder.offset(first), m_recorder.offset(last) + last.size(), m_blocks.size());
}

void Reader::end_note() {
    if (auto note = std::exchange(m_note, std::nullopt))
        m_recorder.note_range(note->first, note->second);
}

Paragraph Reader::parse(std::string_view text, ParagraphFormat format) {
    Paragraph paragraph;
    paragraph.format = std::move(format);
    bool dropped = parse_inline(text, paragraph, m_images, m_labels, m_references);
    // Outside notes a loss is tied to its block, which a save that keeps the block's text puts back.
    if (m_in_note && dropped)
        m_read_losses.push_back({&unnamed_source_content, 1, std::nullopt});
    else
        m_block_dropped |= dropped;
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
    if (!list)
        m_numbers.clear();
    if (list && list->kind == ListKind::Numbered && number) {
        auto counted = m_shown;
        if (counted.next(list) != *number)
            list->start = *number;
    }
    m_shown.next(list);
    m_blocks.emplace_back(std::move(paragraph));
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
    m_list_stack.clear();
    m_numbers.clear();
}

void Reader::flush() {
    ParagraphFormat format = std::move(m_format);
    m_format = {};
    auto number = std::exchange(m_item_number, std::nullopt);
    auto first = std::exchange(m_first, std::nullopt);
    if (m_lines.empty())
        return;
    std::string text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view line = m_lines[i];
        if (i + 1 == m_lines.size()) {
            text += trim_end(line);
            break;
        }
        std::size_t backslashes = 0;
        while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 1) {
            text += line.substr(0, line.size() - 1);
            text += "\xE2\x80\xA8";
        } else if (line.ends_with("  ")) {
            text += trim_end(line);
            text += "\xE2\x80\xA8";
        } else {
            text += trim_end(line);
            text += ' ';
        }
    }
    m_lines.clear();
    add_paragraph(parse(text, std::move(format)), number);
    if (first)
        record(*first, m_last);
}

std::size_t Reader::table(Lines& lines, std::size_t i) {
    Table table;
    std::size_t j = i;
    while (j < lines.size() && !trim(lines[j]).empty() && lines[j].find('|') != std::string_view::npos) {
        if (j != i + 1) {
            Row row;
            for (const std::string& text : split_row(lines[j]))
                row.cells.push_back(cell(text));
            table.rows.push_back(std::move(row));
        }
        ++j;
    }
    end_lists();
    m_blocks.emplace_back(std::move(table));
    record(lines[i], lines[j - 1]);
    return j - i;
}

Cell Reader::cell(std::string_view text) {
    Cell cell;
    cell.paragraphs.clear();
    text = trim(text);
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

// Definitions stay as written, one block for the lines that follow each other;
// they show nothing.
bool Reader::definition(std::string_view raw) {
    if (m_references.empty() || !definition_label(raw))
        return false;
    flush();
    m_numbers.clear();
    auto* kept = m_in_definitions && !m_blocks.empty() ? std::get_if<Native>(&m_blocks.back()) : nullptr;
    if (kept) {
        kept->xml += '\n';
        kept->xml += raw;
        m_recorder.extend(m_recorder.offset(raw) + raw.size());
    } else {
        m_blocks.emplace_back(Native{std::string(raw), "", DocFormat::Markdown});
        record(raw, raw);
    }
    m_in_definitions = true;
    return true;
}

// A raw HTML block stays as written, up to its end; other formats get its text.
// `i` is past its first line.
bool Reader::html_block(Lines& lines, std::size_t& i) {
    std::string_view first = lines[i - 1];
    auto end = html_block_end(trim(first));
    if (!end)
        return false;
    flush();
    end_lists();
    std::string html(first);
    std::string_view last = first;
    auto ends = [&](std::string_view line) {
        return end->empty() ? trim(line).empty() : text::ascii_lower(line).find(*end) != std::string::npos;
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
    m_blocks.emplace_back(Native{std::move(html), std::move(shown), DocFormat::Markdown});
    record(first, last);
    return true;
}

void Reader::line(Lines& lines, std::size_t& i) {
    std::string_view raw = lines[i];
    std::string_view trimmed = trim(raw);
    ++i;
    if (m_fence) {
        if (trimmed.starts_with(*m_fence)) {
            m_fence.reset();
            if (auto opening = std::exchange(m_fence_line, std::nullopt))
                record(*opening, raw);
            return;
        }
        Paragraph code;
        code.format.role = Role::code();
        if (m_fence_info)
            code.native = Native{*std::exchange(m_fence_info, std::nullopt), "", DocFormat::Markdown};
        if (!raw.empty())
            code.runs.push_back(Run::plain(raw));
        add_paragraph(std::move(code));
        return;
    }
    if (trimmed.empty()) {
        m_in_definitions = false;
        flush();
        return;
    }
    const std::size_t indent = indentation(raw);
    if (m_in_note && m_lines.empty() && indent < 4) {
        m_in_note = false;
        end_note();
    }
    if (m_lines.empty() && !m_in_note && definition(raw))
        return;
    m_in_definitions = false;
    if (indent < 4 && trimmed.starts_with("[^")) {
        std::size_t close = trimmed.find("]:", 2);
        if (close != std::string_view::npos && close > 2 && !has_white_space(trimmed.substr(2, close - 2))) {
            flush();
            end_note();
            m_labels.define(trimmed.substr(2, close - 2));
            m_in_note = true;
            m_note = std::pair{m_recorder.offset(raw), m_recorder.offset(raw) + raw.size()};
            std::string_view rest = trim(trimmed.substr(close + 2));
            if (!rest.empty()) {
                m_lines.emplace_back(rest);
                take(raw);
            }
            return;
        }
    }
    if (trimmed.size() > 2 && (trimmed.starts_with("```") || trimmed.starts_with("~~~"))) {
        flush();
        m_fence = std::string(trimmed.substr(0, 3));
        m_fence_line = raw;
        std::string_view info = trim(trimmed.substr(std::min(trimmed.find_first_not_of(trimmed[0]), trimmed.size())));
        m_fence_info.reset();
        if (!info.empty())
            m_fence_info = std::string(info);
        return;
    }
    if (trimmed == "\\pagebreak" || (trimmed.starts_with("<div") && trimmed.find("page-break") != std::string_view::npos)) {
        flush();
        m_numbers.clear();
        m_blocks.emplace_back(PageBreak{});
        record(raw, raw);
        return;
    }
    if (m_lines.empty() && indent < 4 && html_block(lines, i))
        return;
    if (!m_lines.empty() && !m_format.list && (all_of_char(trimmed, '=') || all_of_char(trimmed, '-'))) {
        m_format.role = Role::heading(trimmed[0] == '=' ? 1 : 2);
        take(raw);
        flush();
        return;
    }
    if (std::string bare = without_white_space(trimmed);
        bare.size() >= 3 && (all_of_char(bare, '-') || all_of_char(bare, '*') || all_of_char(bare, '_'))) {
        flush();
        m_numbers.clear();
        m_blocks.emplace_back(Rule{});
        record(raw, raw);
        return;
    }
    if (trimmed.starts_with('#')) {
        std::size_t hashes = 0;
        while (hashes < trimmed.size() && trimmed[hashes] == '#')
            ++hashes;
        if (hashes <= 6 && (hashes == trimmed.size() || trimmed[hashes] == ' ' || trimmed[hashes] == '\t')) {
            std::string_view heading = trim(trimmed.substr(hashes));
            std::size_t closing = heading.size();
            while (closing > 0 && heading[closing - 1] == '#')
                --closing;
            if (closing == 0)
                heading = {};
            else if (closing < heading.size() && (heading[closing - 1] == ' ' || heading[closing - 1] == '\t'))
                heading = trim_end(heading.substr(0, closing));
            flush();
            end_lists();
            take(raw);
            m_lines.emplace_back(heading);
            m_format.role = Role::heading(static_cast<std::uint8_t>(std::min<std::size_t>(hashes, 3)));
            flush();
            return;
        }
    }
    if (i < lines.size() && lines[i].find('|') != std::string_view::npos && raw.find('|') != std::string_view::npos) {
        auto cells = split_row(lines[i]);
        if (std::ranges::all_of(cells, [](const std::string& c) { return is_alignment_cell(c); })) {
            flush();
            i += table(lines, i - 1) - 1;
            return;
        }
    }
    std::string_view body = raw;
    bool quote = false;
    if (trimmed.starts_with('>')) {
        body = trimmed.substr(1);
        if (body.starts_with(' '))
            body.remove_prefix(1);
        if (trim(body).empty()) {
            flush();
            return;
        }
        if (!m_lines.empty() && !m_format.role.is(Role::Kind::Quote))
            flush();
        quote = true;
    }
    const std::size_t level_indent = indentation(body);
    std::string_view content = trim_start(body);
    if (auto marker = list_marker(content)) {
        flush();
        if (quote)
            m_format.role = Role::quote();
        auto first = std::ranges::find_if(m_list_stack, [&](std::size_t w) { return w >= level_indent; });
        m_list_stack.erase(first, m_list_stack.end());
        ListItem item;
        item.kind = marker->kind;
        item.level = static_cast<std::uint8_t>(std::min<std::size_t>(m_list_stack.size(), 255));
        m_item_number = source_number(*marker, m_list_stack.size());
        m_list_stack.push_back(level_indent);
        m_format.list = item;
        take(raw);
        if (!marker->rest.empty())
            m_lines.emplace_back(marker->rest);
        return;
    }
    if (m_lines.empty() && level_indent == 0)
        end_lists();
    if (quote)
        m_format.role = Role::quote();
    take(raw);
    m_lines.emplace_back(content);
}

Document Reader::read(std::string_view text) {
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
        m_recorder = BlockRecorder(DocFormat::Markdown, text);
    }
    Lines scan(text);
    for (std::size_t at = 0; at < scan.size(); ++at)
        if (auto label = definition_label(scan[at]))
            m_references.insert(std::move(*label));
    Lines lines(text);
    std::size_t i = 0;
    while (i < lines.size()) {
        make_room(m_blocks, i, lines.size());
        line(lines, i);
    }
    flush();
    if (auto opening = std::exchange(m_fence_line, std::nullopt))
        record(*opening, lines[lines.size() - 1]);
    end_note();
    m_labels.keep_labels();
    Document document = std::move(m_labels).document(std::move(m_blocks), std::move(m_images));
    document.dropped = m_dropped || !m_read_losses.empty();
    document.read_losses = std::move(m_read_losses);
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

Document read(std::string_view text) { return Reader(text).read(text); }

} // namespace core::document::markdown
