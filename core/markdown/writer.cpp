#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <unordered_map>

#include "core/document/edit.hpp"
#include "core/document/kept.hpp"
#include "core/document/data_uri.hpp"
#include "core/document/links.hpp"
#include "core/markdown/edit_in_place.hpp"
#include "core/markdown/inline.hpp"
#include "core/markdown/markdown.hpp"
#include "core/text/encoding.hpp"
#include "core/text/utf8.hpp"

namespace core::document::markdown {
namespace {

namespace utf8 = text::utf8;

enum Marker : int { Strike, Bold, Italic, Underline, Super, Sub };
constexpr std::string_view opening[] = {"~~", "**", "*", "<u>", "<sup>", "<sub>"};
constexpr std::string_view closing[] = {"~~", "**", "*", "</u>", "</sup>", "</sub>"};
// Where delimiter runs would not read back as written (a run of punctuation
// against a letter), the reader's tags say the same.
constexpr std::string_view opening_tags[] = {"<del>", "<strong>", "<em>", "<u>", "<sup>", "<sub>"};
constexpr std::string_view closing_tags[] = {"</del>", "</strong>", "</em>", "</u>", "</sup>", "</sub>"};

bool has(const RunStyle& s, int marker) {
    switch (marker) {
    case Strike: return s.strike;
    case Bold: return s.bold;
    case Italic: return s.italic;
    case Underline: return s.underline;
    case Super: return s.vertical == superscript;
    case Sub: return s.vertical == subscript;
    default: return false;
    }
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A target as other readers take it too: balanced parentheses as they are,
// and one with spaces in "<" ">".
std::string link_target(std::string_view target) {
    int depth = 0;
    bool balanced = true;
    for (char c : target) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        balanced = balanced && depth >= 0;
    }
    const bool parentheses = balanced && depth == 0 && std::ranges::count(target, '(') <= 32;
    const bool spaced = target.find(' ') != std::string_view::npos;
    // Those characters go as they are, the rest as encode_target writes it.
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = 0; at <= target.size(); ++at) {
        const bool as_is = at < target.size()
                        && ((spaced && target[at] == ' ') || (parentheses && (target[at] == '(' || target[at] == ')')));
        if (at == target.size() || as_is) {
            out += encode_target(target.substr(from, at - from));
            if (as_is)
                out += target[at];
            from = at + 1;
        }
    }
    return spaced ? "<" + out + ">" : out;
}


class InlineWriter {
public:
    InlineWriter(const Paragraph& paragraph, const std::vector<Image>& images, std::string_view prefix, bool table,
                 const Holds& holds, const NoteNames* labels, bool tags = false)
        : m_paragraph(paragraph), m_images(images), m_prefix(prefix), m_table(table), m_holds(holds), m_labels(labels),
          m_opening(tags ? opening_tags : opening), m_closing(tags ? closing_tags : closing) {}

    std::string write() &&;

private:
    void close_markers() {
        while (!m_open.empty()) {
            m_out += m_closing[m_open.back()];
            m_open.pop_back();
        }
    }
    void close_link() {
        if (!m_link)
            return;
        m_out += "](" + link_target(*m_link->name()) + ")";
        m_link.reset();
    }
    void close_all() {
        close_markers();
        close_link();
    }
    void text_run(const Run& run, std::size_t begin, std::size_t end);
    // Whether the run's text can be written as a code span here.
    bool fits_code_span(const Run& run) const;
    void code_span(std::u32string_view code);
    void character(std::size_t i, std::size_t run_begin, std::size_t run_end);
    bool line_start(std::size_t i) const { return i == 0 || m_chars[i - 1] == U'\u2028'; }
    // Whether run r is a whole link showing its own address, written "<address>".
    bool autolink(std::size_t r) const;

    const Paragraph& m_paragraph;
    const std::vector<Image>& m_images;
    std::string_view m_prefix;
    bool m_table;
    const Holds& m_holds;
    const NoteNames* m_labels;
    std::u32string m_chars;
    bool m_task_box = false;  // a list item's text begins with "[ ] ", "[x] " or "[X] "
    const std::string_view* m_opening;
    const std::string_view* m_closing;

    std::string m_out;
    std::vector<int> m_open;
    std::optional<Symbol> m_link;
};

void InlineWriter::character(std::size_t i, std::size_t run_begin, std::size_t run_end) {
    const char32_t c = m_chars[i];
    const bool start = line_start(i);
    const bool before_break = i + 1 < m_chars.size() && m_chars[i + 1] == U'\u2028';
    if (c == U'\u2028') {
        if (m_table)
            m_out += "<br>";
        else
            m_out += "\\\n" + std::string(m_prefix);
        return;
    }
    if (utf8::is_white_space(c)) {
        bool edge_of_run = !m_open.empty() && (i == run_begin || i + 1 == run_end);
        // A cell is trimmed when read, so its first character counts as a line start too.
        if (start || before_break || i + 1 == m_chars.size() || edge_of_run) {
            m_out += fmt::format("&#{};", static_cast<std::uint32_t>(c));
            return;
        }
        utf8::append(m_out, c);
        return;
    }
    bool escape = false;
    switch (c) {
    case U'\\': case U'*': case U'_': case U'~': case U'`': case U'[': case U']': case U'<': case U'>': case U'&':
    case U'(': case U')':
        escape = true;
        break;
    case U'!':
        // "!" right before a link or an image would turn it into an image.
        escape = i + 1 == run_end && run_end < m_chars.size();
        break;
    case U'|': escape = m_table || start; break;
    // Anywhere in a heading a "#" could belong to its closing sequence.
    case U'#': escape = !m_table; break;
    case U'-': case U'+': case U'=': escape = !m_table && start; break;
    // "]:" after a note reference that starts a line would read as a note definition.
    case U':': escape = !m_table && (start || (i > 0 && (m_chars[i - 1] == U']' || m_chars[i - 1] == atom_char))); break;
    case U'.': {
        if (m_table || i == 0 || !is_digit(m_chars[i - 1]))
            break;
        std::size_t j = i;
        while (j > 0 && is_digit(m_chars[j - 1]))
            --j;
        escape = line_start(j);
        break;
    }
    default: break;
    }
    // A task box reads back as the same text.
    if (escape && m_task_box && i <= 2 && (c == U'[' || c == U']'))
        escape = false;
    if (escape) {
        m_out += '\\';
        utf8::append(m_out, c);
        return;
    }
    if (c >= 0x80 && m_holds && !m_holds(c)) {
        m_out += fmt::format("&#{};", static_cast<std::uint32_t>(c));
        return;
    }
    utf8::append(m_out, c);
}

void InlineWriter::text_run(const Run& run, std::size_t begin, std::size_t end) {
    std::optional<Symbol> target = run.style.link;
    if (target && !link_allowed(*target->name()))
        target.reset();
    if (target && m_link != target) {
        close_all();
        m_out += '[';
        m_link = target;
    } else if (!target && m_link) {
        close_all();
    }
    // Only the markers that change are written: the reader keeps one flag per
    // kind, and closing a marker just to open it again would put delimiters
    // side by side ("*" "**" "*") that read back as another pair.
    for (std::size_t k = m_open.size(); k-- > 0;) {
        if (!has(run.style, m_open[k])) {
            m_out += m_closing[m_open[k]];
            m_open.erase(m_open.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    // A delimiter beside a line break stands beside white space, where the
    // reader does not take it: breaks at the edges of a run are written
    // outside its markers.
    std::size_t first = begin;
    while (first < end && m_chars[first] == U'\u2028')
        character(first++, begin, end);
    std::size_t last = end;
    while (last > first && m_chars[last - 1] == U'\u2028')
        --last;
    if (first < last) {
        for (int marker = Strike; marker <= Sub; ++marker) {
            if (has(run.style, marker) && std::ranges::find(m_open, marker) == m_open.end()) {
                m_out += m_opening[marker];
                m_open.push_back(marker);
            }
        }
        if (run.style.code && fits_code_span(run)) {
            code_span(std::u32string_view(m_chars).substr(first, last - first));
        } else {
            for (std::size_t i = first; i < last; ++i)
                character(i, first, last);
        }
    }
    if (last < end) {
        close_markers();
        for (std::size_t i = last; i < end; ++i)
            character(i, last, end);
    }
}

bool InlineWriter::fits_code_span(const Run& run) const {
    // A cell's "|" and a character the encoding lacks need escapes, which a code span does not read.
    std::size_t pos = 0;
    while (pos < run.text.size()) {
        char32_t c = utf8::next(run.text, pos);
        if (c == U'\u2028' || (c >= 0x80 && m_holds && !m_holds(c)))
            return false;
    }
    return true;
}

void InlineWriter::code_span(std::u32string_view code) {
    // One backtick more than the longest run inside; a space each side where
    // the code begins or ends with a backtick, or with a space at both ends,
    // since the reader takes one such space off each side.
    std::size_t longest = 0;
    for (std::size_t i = 0; i < code.size();) {
        std::size_t n = 0;
        while (i + n < code.size() && code[i + n] == U'`')
            ++n;
        longest = std::max(longest, n);
        i += n == 0 ? 1 : n;
    }
    std::string ticks(longest + 1, '`');
    bool pad = code.front() == U'`' || code.back() == U'`' || (code.front() == U' ' && code.back() == U' ');
    m_out += ticks;
    if (pad)
        m_out += ' ';
    // A table's reader takes "\|" for "|" inside code spans too.
    for (char32_t c : code) {
        if (m_table && c == U'|')
            m_out += '\\';
        utf8::append(m_out, c);
    }
    if (pad)
        m_out += ' ';
    m_out += ticks;
}

bool InlineWriter::autolink(std::size_t r) const {
    const auto& runs = m_paragraph.runs;
    const Run& run = runs[r];
    const auto& link = run.style.link;
    const RunStyle& s = run.style;
    if (!link || !run.is_plain() || m_table || s.bold || s.italic || s.underline || s.strike || s.code || s.vertical != baseline)
        return false;
    if ((r > 0 && runs[r - 1].style.link == link) || (r + 1 < runs.size() && runs[r + 1].style.link == link))
        return false;
    const std::string& target = *link->name();
    if (run.text != target && "mailto:" + run.text != target)
        return false;
    // The reader takes "<scheme:...>" or "<name@host>" with nothing that ends or breaks it.
    if (std::ranges::any_of(run.text, [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '>' || c == '\\'; }))
        return false;
    if (m_holds && std::ranges::any_of(run.text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return false;
    if (run.text == target) {
        std::size_t colon = target.find(':');
        return colon != std::string::npos && colon >= 2 && colon <= 32 && link_allowed(target);
    }
    return run.text.find('@') != std::string::npos && run.text.find(':') == std::string::npos;
}

std::string InlineWriter::write() && {
    std::vector<std::size_t> starts;
    for (const Run& run : m_paragraph.runs) {
        starts.push_back(m_chars.size());
        m_chars += utf8::decode(run.text);
    }
    starts.push_back(m_chars.size());
    if (m_paragraph.format.list && !m_table && m_chars.size() >= 4 && m_chars[0] == U'[' && m_chars[2] == U']'
        && m_chars[3] == U' ' && (m_chars[1] == U' ' || m_chars[1] == U'x' || m_chars[1] == U'X'))
        m_task_box = true;
    for (std::size_t r = 0; r < m_paragraph.runs.size(); ++r) {
        const Run& run = m_paragraph.runs[r];
        // A picture read from the file's folder is written by the address it was named with.
        if (run.image && !(run.native && run.native->format == DocFormat::Markdown)) {
            close_all();
            const auto& target = run.style.link;
            const bool linked = target && link_allowed(*target->name()) && *run.image < m_images.size();
            if (linked)
                m_out += '[';
            if (*run.image < m_images.size()) {
                const Image& image = m_images[*run.image];
                // A picture another page named by address keeps the address and its alternative text.
                if (!image.link.empty()) {
                    std::string alt;
                    for (char c : run.native ? std::string_view(run.native->text) : std::string_view())
                        alt += c == '[' || c == ']' || c == '\\' ? std::string{'\\', c} : std::string{c};
                    m_out += "![" + alt + "](" + link_target(image.link) + ")";
                } else {
                    m_out += "![](" + data_uri(image) + ")";
                }
            }
            if (linked)
                m_out += "](" + link_target(*target->name()) + ")";
        } else if (run.native) {
            close_all();
            if (run.native->format == DocFormat::Markdown) {
                // A picture inside a link keeps the link around it.
                const auto& target = run.style.link;
                const bool linked = target && link_allowed(*target->name());
                m_out += linked ? "[" + run.native->xml + "](" + link_target(*target->name()) + ")" : run.native->xml;
            } else if (run.native->names && run.native->names->table) {
                // A table inside a table's cell: its paragraphs one a line, with their links and pictures.
                Paragraph flat;
                for (const Row& row : run.native->names->table->rows)
                    for (const Cell& cell : row.cells)
                        for (const Paragraph& inner : cell.paragraphs) {
                            if (!flat.runs.empty())
                                flat.runs.push_back(Run::plain("\u2028"));
                            flat.runs.insert(flat.runs.end(), inner.runs.begin(), inner.runs.end());
                        }
                m_out += InlineWriter(flat, m_images, m_prefix, m_table, m_holds, m_labels).write();
            } else {
                Paragraph plain;
                plain.runs.push_back(Run::plain(run.native->text));
                // Its lines break as the paragraph's do: inside a cell, with <br>.
                m_out += InlineWriter(plain, m_images, m_prefix, m_table, m_holds, m_labels).write();
            }
        } else if (run.note) {
            if (m_labels && *run.note < m_labels->size())
                m_out += "[^" + (*m_labels)[*run.note] + "]";
            else
                m_out += fmt::format("[^{}]", *run.note + 1);
        } else if (run.field || (run.comment && run.text == atom_text)) {
            // Nothing in Markdown shows a field or a comment mark; the text a comment is on stays.
        } else if (autolink(r)) {
            close_all();
            m_out += "<" + run.text + ">";
        } else {
            text_run(run, starts[r], starts[r + 1]);
        }
    }
    close_all();
    return std::move(m_out);
}

struct Chunk {
    std::string text;
    bool list_item = false;
    std::optional<std::size_t> unit;  // written as the source has it
    bool quote = false;  // a quote paragraph outside lists: quote paragraphs that follow each other are one quote
    std::optional<std::size_t> replaces;  // written after the fashion of the unit it stands in place of
};

bool has_break(const Paragraph& paragraph) {
    return std::ranges::any_of(paragraph.runs, [](const Run& run) { return run.text.find("\u2028") != std::string::npos; });
}

bool markdown_native(const Box<Native>& native) { return native && native->format == DocFormat::Markdown; }

std::string code_line(const std::vector<Run>& runs) {
    std::string out;
    for (const Run& run : runs) {
        std::size_t pos = 0;
        while (pos < run.text.size()) {
            char32_t c = utf8::next(run.text, pos);
            if (c == U'\u2028')
                out += '\n';
            else if (c != atom_char)
                utf8::append(out, c);
        }
    }
    return out;
}

// Three backticks, or three tildes when a line of the code itself begins with
// backticks and would end the block early.
std::string_view fence_for(const std::vector<std::string>& lines) {
    for (const std::string& text : lines) {
        std::string_view rest = text;
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            if (utf8::trim_white_space(rest.substr(0, end)).starts_with("```"))
                return "~~~";
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    return "```";
}

std::string write_table(const Table& table, const std::vector<Image>& images, const Holds& holds, const NoteNames* names) {
    if (table.rows.empty())
        return {};
    std::size_t columns = 0;
    for (const Row& row : table.rows) {
        std::size_t width = 0;
        for (const Cell& cell : row.cells)
            width += cell.span == 0 ? 1 : std::min(cell.span, max_table_columns);
        columns = std::max(columns, width);
    }
    std::string out;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const Row& row = table.rows[r];
        out += '|';
        for (std::size_t c = 0; c < columns; ++c) {
            out += ' ';
            if (c < row.cells.size()) {
                const auto& paragraphs = row.cells[c].paragraphs;
                for (std::size_t p = 0; p < paragraphs.size(); ++p) {
                    if (p > 0)
                        out += "<br>";
                    out += write_inline(paragraphs[p], images, {}, true, holds, names);
                }
            }
            out += " |";
        }
        out += '\n';
        if (r == 0) {
            out += '|';
            for (std::size_t c = 0; c < columns; ++c) {
                switch (table.column_align(c).value_or(Align::Left)) {
                case Align::Center: out += " :---: |"; break;
                case Align::Right: out += " ---: |"; break;
                default: out += " --- |"; break;
                }
            }
            out += '\n';
        }
    }
    out.pop_back();
    return out;
}

// The shape of an item the writer writes at `level`: its earlier sibling's
// indentation and marker, else its parent's text column, else four spaces a level.
ItemShape fitted_shape(const std::vector<ItemShape>& items, std::size_t level, ListKind kind, std::uint32_t number) {
    ItemShape shape;
    shape.kind = kind;
    shape.marker = kind == ListKind::Bullet ? "-" : std::to_string(number) + ".";
    shape.gap = " ";
    if (items.size() > level) {
        const ItemShape& sibling = items[level];
        shape.indent = sibling.indent;
        shape.from_source = sibling.from_source;
        if (sibling.kind == kind) {
            shape.gap = sibling.gap;
            shape.marker = kind == ListKind::Bullet ? sibling.marker : std::to_string(number) + sibling.marker.back();
        }
    } else if (level > 0 && items.size() == level) {
        const ItemShape& parent = items[level - 1];
        shape.indent = std::string(parent.continuation, ' ');
        shape.from_source = parent.from_source;
        if (parent.kind == kind)
            shape.marker = kind == ListKind::Bullet ? parent.marker : std::to_string(number) + parent.marker.back();
    } else if (!items.empty()) {
        // No item at the level above: a child of the deepest one open, as
        // deeper indentation would read as code.
        shape.indent = std::string(items.back().continuation, ' ');
        shape.from_source = items.back().from_source;
    }
    shape.content = blank_width(shape.indent) + shape.marker.size() + blank_width(shape.gap);
    shape.continuation = shape.from_source ? shape.content : std::max(shape.content, blank_width(shape.indent) + 4);
    return shape;
}

// An edited item's shape as read, where it still stands at its level; a
// first item takes the number the model gives it.
std::optional<ItemShape> fitting_source(ItemShape shape, const std::vector<ItemShape>& items, std::size_t level, ListKind kind,
                                        std::uint32_t number) {
    if (shape.kind != kind)
        return std::nullopt;
    const std::size_t width = blank_width(shape.indent);
    if (level == 0 ? width >= 4 || (!items.empty() && width >= items[0].content)
                   : items.size() < level || width < items[level - 1].content || width >= items[level - 1].content + 4)
        return std::nullopt;
    const bool sibling = items.size() > level && items[level].kind == kind;
    if (kind == ListKind::Numbered && !sibling) {
        shape.marker = std::to_string(number) + shape.marker.back();
        shape.content = width + shape.marker.size() + blank_width(shape.gap);
        shape.continuation = shape.content;
    }
    return shape;
}

void enter(std::vector<ItemShape>& items, std::size_t level, ItemShape shape) {
    while (items.size() < level)
        items.push_back(fitted_shape(items, items.size(), ListKind::Bullet, 1));
    items.resize(level);
    items.push_back(std::move(shape));
}

// Where a block that continues the item at `level` begins its lines.
std::size_t continuation_column(const std::vector<ItemShape>& items, std::size_t level) {
    return items.size() > level ? items[level].continuation : 4 * (level + 1);
}

Holds holds_for(const Document& document) {
    if (!document.encoding)
        return {};
    auto encoding = text::Encoding::for_label(document.encoding->charset);
    if (!encoding || encoding->is_utf8() || encoding->is_utf16())
        return {};
    auto cache = std::make_shared<std::unordered_map<char32_t, bool>>();
    return [encoding = *encoding, cache](char32_t c) {
        auto [slot, added] = cache->try_emplace(c, true);
        if (added) {
            std::string one;
            utf8::append(one, c);
            slot->second = encoding.encode(one).unmappable == 0;
        }
        return slot->second;
    };
}

} // namespace

// Each character of the paragraph's text runs with the emphasis it shows; U+FFFC for anything else.
std::vector<std::pair<char32_t, int>> emphasis_of(const Paragraph& paragraph) {
    std::vector<std::pair<char32_t, int>> out;
    for (const Run& run : paragraph.runs) {
        const int flags = (run.style.bold ? 1 : 0) | (run.style.italic ? 2 : 0) | (run.style.strike ? 4 : 0);
        if (!run.is_plain()) {
            out.emplace_back(atom_char, 0);
            continue;
        }
        std::size_t pos = 0;
        while (pos < run.text.size()) {
            // A line break shows no emphasis: the writer puts it outside the markers.
            const char32_t c = utf8::next(run.text, pos);
            out.emplace_back(c, c == U'\u2028' ? 0 : flags);
        }
    }
    return out;
}

// Whether the inline text written for the paragraph reads back with the emphasis it has.
bool emphasis_reads_back(const Paragraph& paragraph, std::string_view written, std::string_view prefix, bool table,
                         const NoteNames* labels) {
    std::string text;
    for (std::size_t pos = 0; pos < written.size();) {
        if (!table && written[pos] == '\n' && written.substr(pos + 1).starts_with(prefix)) {
            text += '\n';
            pos += 1 + prefix.size();
        } else if (table && written.substr(pos).starts_with("\\|")) {
            text += '|';
            pos += 2;
        } else {
            text += written[pos++];
        }
    }
    FootnoteLabels footnotes;
    for (const Run& run : paragraph.runs)
        if (run.note)
            footnotes.insert(labels && *run.note < labels->size() ? (*labels)[*run.note] : fmt::format("{}", *run.note + 1));
    Paragraph again;
    std::vector<Image> images;
    NoteLabels notes;
    parse_inline(text, again, images, notes, {}, footnotes);
    return emphasis_of(paragraph) == emphasis_of(again);
}

std::string write_inline(const Paragraph& paragraph, const std::vector<Image>& images, std::string_view prefix,
                         bool table, const Holds& holds, const NoteNames* labels) {
    std::string written = InlineWriter(paragraph, images, prefix, table, holds, labels).write();
    const bool emphasis = std::ranges::any_of(paragraph.runs, [](const Run& run) {
        return run.style.bold || run.style.italic || run.style.strike;
    });
    if (!emphasis || emphasis_reads_back(paragraph, written, prefix, table, labels))
        return written;
    std::string tagged = InlineWriter(paragraph, images, prefix, table, holds, labels, true).write();
    // Where neither reads back, what differs is no matter of emphasis: the usual form stays.
    return emphasis_reads_back(paragraph, tagged, prefix, table, labels) ? tagged : written;
}

namespace {

NoteNames note_names(const std::vector<Note>& notes) {
    // A label read from the source is written again while it is one and
    // unique; any other note takes the first free number from its own on.
    auto usable = [](const Note& note) {
        if (!note.native || note.native->format != DocFormat::Markdown || note.native->xml.empty())
            return false;
        const std::string& label = note.native->xml;
        return label.find(']') == std::string::npos && !has_white_space(label);
    };
    std::unordered_set<std::string> taken;
    NoteNames labels(notes.size());
    for (std::size_t n = 0; n < notes.size(); ++n)
        if (usable(notes[n]) && taken.insert(notes[n].native->xml).second)
            labels[n] = notes[n].native->xml;
    for (std::size_t n = 0, next = 1; n < notes.size(); ++n) {
        if (!labels[n].empty())
            continue;
        next = std::max(next, n + 1);
        while (taken.contains(std::to_string(next)))
            ++next;
        labels[n] = std::to_string(next);
        taken.insert(labels[n]);
    }
    return labels;
}

// `followed`, when given, gets the edited blocks written by following their text as read.
std::string write_following(const Document& document, const KeepPlan* plan, std::vector<std::size_t>* followed);

} // namespace

Losses losses(const Document& document, const KeepPlan* plan) {
    // The blocks written as read keep theirs, as do the edited ones written
    // after their text as read; of the others, what the writer cannot put back.
    std::vector<std::size_t> followed;
    if (plan && std::ranges::any_of(plan->replaces, [](const auto& r) { return r.has_value(); }))
        write_following(document, plan, &followed);
    // The writer writes a Markdown source's kept markup again; a page's linked
    // pictures losses_as counts for every format but HTML.
    const bool markup_written = !document.origin || *document.origin == DocFormat::Markdown || *document.origin == DocFormat::Html;
    Losses out = keeping_losses(document, plan, markup_written, followed);
    // A save of the file as read writes its very bytes; any other writes the
    // decoded text, where bytes it could not read are U+FFFD.
    if (!out.has(invalid_bytes) && !(plan && plan->everything_kept))
        for (const ReadLoss& loss : document.read_losses)
            if (loss.kind && loss.kind->key == invalid_bytes.key)
                out.add(invalid_bytes, loss.count);
    return out;
}

std::string write(const Document& document, const KeepPlan* plan) { return write_following(document, plan, nullptr); }

std::string write(const Document& document) {
    auto plan = keep_plan(document, DocFormat::Markdown);
    return write(document, plan ? &*plan : nullptr);
}

namespace {

// The markers of the quotes a paragraph stands in, one space after each.
std::string quote_marks(const ParagraphFormat& format) {
    std::string out;
    for (std::size_t k = quotes_around(format); k > 0; --k)
        out += "> ";
    return out;
}

// The text of the block a block replaces and its digest as read: an edit follows it where it can.
struct BlockSource {
    std::string_view text;
    std::uint64_t then = 0;
};

// Writes the blocks one chunk each: those the user did not change as the
// plan keeps them, edited ones after their text as read where that reads as
// the edit, every other in this writer's own form; then the notes.
class BlockWriter {
public:
    // `followed`, when given, gets the edited blocks written by following their text as read.
    BlockWriter(const Document& document, const KeepPlan* plan, std::vector<std::size_t>* followed)
        : m_document(document), m_plan(plan), m_followed(followed), m_holds(holds_for(document)),
          m_names(note_names(document.notes)) {
        // What the source's links may name, for an edited paragraph read again on its own.
        if (plan && std::ranges::any_of(plan->replaces, [](const auto& r) { return r.has_value(); }))
            m_definitions = reference_definitions(plan->kept->text);
    }

    std::string write() && {
        const auto& blocks = m_document.blocks;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            // Blocks the user did not change are written as they were read.
            if (m_plan && m_plan->unit_at[b]) {
                b = kept_unit(b);
                continue;
            }
            const auto* paragraph = std::get_if<Paragraph>(&blocks[b]);
            const auto was = paragraph ? source_of(b) : std::nullopt;
            if (paragraph && paragraph->format.role.is(Role::Kind::Code)) {
                b = code_block(b, was);
            } else if (paragraph && paragraph->format.list) {
                list_item(b, *paragraph, was);
            } else if (!paragraph || paragraph->runs.empty() || !continuation(b, *paragraph, was)) {
                leave_lists();
                if (paragraph)
                    m_numbering.next(std::nullopt);
                other_block(b, was);
            }
        }
        const std::size_t body_chunks = m_chunks.size();
        notes();
        return std::move(*this).joined(body_chunks);
    }

private:
    // The unit of blocks kept as read that begins at `b`; the last block it covers.
    std::size_t kept_unit(std::size_t b) {
        const auto& blocks = m_document.blocks;
        const KeptUnit& unit = m_plan->kept->units[*m_plan->unit_at[b]];
        const std::string_view text = std::string_view(m_plan->kept->text).substr(unit.begin, unit.end - unit.begin);
        for (std::size_t k = 0; k < unit.blocks; ++k) {
            // Counted as the writer's own form counts them, for the numbers of the items it writes.
            const auto* p = std::get_if<Paragraph>(&blocks[b + k]);
            if (p && !(p->format.list && p->runs.empty()))
                m_numbering.next(p->format.list);
            if (p && p->format.list) {
                const ListItem& item = *p->format.list;
                auto shape = k == 0 ? item_shape(text.substr(0, text.find('\n'))) : std::nullopt;
                if (!shape || shape->kind != item.kind)
                    shape = fitted_shape(m_items, item.level, item.kind, 1);
                enter(m_items, item.level, std::move(*shape));
                m_open_level = item.level;
            } else if (auto level = p ? continued_level(p->format) : std::nullopt) {
                continue_item(*level);
            } else {
                leave_lists();
            }
        }
        m_chunks.push_back({{}, is_list(blocks[b]) && is_list(blocks[b + unit.blocks - 1]), m_plan->unit_at[b]});
        return b + unit.blocks - 1;
    }

    std::optional<BlockSource> source_of(std::size_t b) const {
        if (!m_plan || !m_plan->replaces[b])
            return std::nullopt;
        const KeptText& kept = *m_plan->kept;
        const KeptUnit& unit = kept.units[*m_plan->replaces[b]];
        const bool holds_notes = std::ranges::any_of(
            kept.note_ranges, [&](const auto& range) { return range.first < unit.end && unit.begin < range.second; });
        if (unit.blocks != 1 || holds_notes || unit.first_block >= kept.fingerprints.size())
            return std::nullopt;
        return BlockSource{std::string_view(kept.text).substr(unit.begin, unit.end - unit.begin),
                           kept.fingerprints[unit.first_block]};
    }

    // The code block that begins at `b`; the last block it takes.
    std::size_t code_block(std::size_t b, const std::optional<BlockSource>& was) {
        const auto& blocks = m_document.blocks;
        const auto& first = std::get<Paragraph>(blocks[b]);
        const auto& format = first.format;
        std::vector<std::string> lines{code_line(first.runs)};
        const std::size_t first_block = b;
        // A block read from a file is one paragraph holding its lines; lines
        // typed one paragraph each (an editor's, another format's) are one
        // block, up to a paragraph that begins a block of its own or stands
        // apart from the one before it.
        if (!has_break(first)) {
            while (b + 1 < blocks.size()) {
                const auto* p = std::get_if<Paragraph>(&blocks[b + 1]);
                if (!p || !p->format.role.is(Role::Kind::Code) || markdown_native(p->native) || has_break(*p)
                    || p->format.space_before.value_or(0) > 0
                    || p->format.list || p->format.indent_left != format.indent_left
                    || p->format.quote_depth != format.quote_depth || (m_plan && m_plan->covered[b + 1]))
                    break;
                lines.push_back(code_line(p->runs));
                ++b;
            }
        }
        // In a list item the fence stands after the marker, in a
        // continuation at the item's indent; its lines follow at the fence's column.
        std::string lead, prefix;
        bool item = false;
        if (format.list) {
            auto n = m_numbering.next(format.list).value_or(0);
            ItemShape shape = fitted_shape(m_items, format.list->level, format.list->kind, n);
            lead = shape.indent + shape.marker + shape.gap;
            prefix = std::string(shape.content, ' ');
            enter(m_items, format.list->level, std::move(shape));
            m_open_level = format.list->level;
            item = true;
        } else if (auto level = continued_level(format); level && m_open_level >= int{*level}) {
            continue_item(*level);
            prefix = lead = std::string(continuation_column(m_items, *level), ' ');
        } else {
            m_numbering.next(std::nullopt);
            leave_lists();
        }
        // An edited block keeps its fences, quote markers and indentation as read.
        if (was)
            if (auto text = code_in_place(was->text, fmt::format("{}", fmt::join(lines, "\n")))) {
                followed_chunk(first_block, std::move(*text), item);
                return b;
            }
        const std::string info = markdown_native(first.native) ? first.native->xml : std::string();
        fenced_code(lines, format, lead, prefix, info, item);
        return b;
    }

    // Code in a quote: every line behind the quote's markers, an empty one too.
    void fenced_code(const std::vector<std::string>& lines, const ParagraphFormat& format, std::string lead,
                     std::string prefix, std::string_view info, bool item) {
        const std::string marks = quote_marks(format);
        lead.insert(0, marks);
        prefix.insert(0, marks);
        const std::string_view empty_line = utf8::trim_white_space(marks);
        std::string_view fence = fence_for(lines);
        std::string text = lead + std::string(fence) + std::string(info);
        for (const std::string& line : lines) {
            std::string_view rest = line;
            while (true) {
                std::size_t end = rest.find('\n');
                text += '\n';
                text += rest.substr(0, end).empty() ? empty_line : std::string_view(prefix);
                text += rest.substr(0, end);
                if (end == std::string_view::npos)
                    break;
                rest.remove_prefix(end + 1);
            }
        }
        text += '\n' + prefix + std::string(fence);
        // Code in a quote goes on with the quote's blocks around it, as a quoted heading does.
        m_chunks.push_back({std::move(text), item, std::nullopt, !item && !marks.empty()});
    }

    void list_item(std::size_t b, const Paragraph& paragraph, const std::optional<BlockSource>& was) {
        const ListItem& item = *paragraph.format.list;
        auto n = m_numbering.next(item).value_or(0);
        m_open_level = item.level;
        std::string quote = quote_marks(paragraph.format);
        // An edited item keeps its own indentation and marker.
        auto source = was ? item_shape(was->text.substr(0, was->text.find('\n'))) : std::nullopt;
        auto shape = source ? fitting_source(*source, m_items, item.level, item.kind, n) : std::nullopt;
        const bool as_read = shape && source && shape->marker == source->marker;
        if (!shape)
            shape = fitted_shape(m_items, item.level, item.kind, n);
        const std::string lead = quote + shape->indent + shape->marker;
        const std::string prefix = quote + std::string(shape->continuation, ' ');
        const std::string gap = shape->gap;
        enter(m_items, item.level, std::move(*shape));
        // An empty item is its marker alone.
        if (paragraph.runs.empty()) {
            m_chunks.push_back({lead, true});
            return;
        }
        if (as_read && quote.empty())
            if (auto text = edit_in_place(was->text, paragraph, was->then, m_holds, prefix, m_definitions, m_names)) {
                followed_chunk(b, std::move(*text), true);
                return;
            }
        m_chunks.push_back({lead + gap + inline_text(paragraph, prefix), true, std::nullopt, false,
                            as_read ? m_plan->replaces[b] : std::nullopt});
    }

    // A paragraph that goes on with the list item open at its level; false for any other.
    bool continuation(std::size_t b, const Paragraph& paragraph, const std::optional<BlockSource>& was) {
        auto level = continued_level(paragraph.format);
        if (!level || m_open_level < int{*level})
            return false;
        continue_item(*level);
        std::string prefix(continuation_column(m_items, *level), ' ');
        // The edited paragraph's own indent, where it still continues the item.
        bool as_read = false;
        if (was && m_items.size() > *level) {
            std::string_view lead = was->text.substr(0, was->text.find_first_not_of(" \t"));
            const std::size_t width = blank_width(lead);
            as_read = width >= m_items[*level].content && width < m_items[*level].content + 4;
            if (as_read)
                prefix = lead;
        }
        prefix += quote_marks(paragraph.format);
        if (was)
            if (auto text = edit_in_place(was->text, paragraph, was->then, m_holds, prefix, m_definitions, m_names)) {
                followed_chunk(b, std::move(*text), false);
                return true;
            }
        m_chunks.push_back({prefix + inline_text(paragraph, prefix), false, std::nullopt, false,
                            as_read ? m_plan->replaces[b] : std::nullopt});
        return true;
    }

    // A block outside the lists.
    void other_block(std::size_t b, const std::optional<BlockSource>& was) {
        const Block& block = m_document.blocks[b];
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            this->paragraph(b, *paragraph, was);
        } else if (const auto* table = std::get_if<Table>(&block)) {
            this->table(b, *table);
        } else if (std::holds_alternative<PageBreak>(block)) {
            m_chunks.push_back({"<div style=\"page-break-after: always\"></div>"});
        } else if (std::holds_alternative<Rule>(block)) {
            m_chunks.push_back({"---"});
        } else if (const auto* native = std::get_if<Native>(&block)) {
            if (native->format == DocFormat::Markdown) {
                m_chunks.push_back({native->xml});
            } else {
                Paragraph plain;
                if (!native->text.empty())
                    plain.runs.push_back(Run::plain(native->text));
                m_chunks.push_back({inline_text(plain, {})});
            }
        }
    }

    void paragraph(std::size_t b, const Paragraph& paragraph, const std::optional<BlockSource>& was) {
        if (paragraph.runs.empty()) {
            // A quote of nothing is its marker alone.
            if (paragraph.format.role.is(Role::Kind::Quote))
                m_chunks.push_back({">"});
            return;
        }
        const Role& role = paragraph.format.role;
        std::string quote = quote_marks(paragraph.format);
        if (was)
            if (auto text = edit_in_place(was->text, paragraph, was->then, m_holds, quote, m_definitions, m_names)) {
                followed_chunk(b, std::move(*text), false);
                return;
            }
        std::string marks;
        if (role.is(Role::Kind::Heading))
            marks = std::string(std::clamp<int>(role.level, 1, 3), '#') + " ";
        else if (role.is(Role::Kind::Title))
            marks = "# ";
        m_chunks.push_back({quote + marks + inline_text(paragraph, quote), false, std::nullopt, !quote.empty()});
    }

    // An edited table keeps its rows as read but for the cells whose text changed.
    void table(std::size_t b, const Table& table) {
        std::optional<std::string> kept;
        if (m_plan && m_plan->replaces[b]) {
            const KeptUnit& unit = m_plan->kept->units[*m_plan->replaces[b]];
            if (unit.blocks == 1)
                kept = table_in_place(std::string_view(m_plan->kept->text).substr(unit.begin, unit.end - unit.begin), table,
                                      m_names, m_holds, [&](const Cell& cell) { return cell_text(cell); });
        }
        if (kept)
            followed_chunk(b, std::move(*kept), false);
        else
            m_chunks.push_back({write_table(table, m_document.images, m_holds, &m_names)});
    }

    std::string cell_text(const Cell& cell) const {
        std::string text;
        for (std::size_t p = 0; p < cell.paragraphs.size(); ++p)
            text += (p > 0 ? "<br>" : "") + write_inline(cell.paragraphs[p], m_document.images, {}, true, m_holds, &m_names);
        return text;
    }

    void notes() {
        for (std::size_t n = 0; n < m_document.notes.size(); ++n) {
            std::string text = fmt::format("[^{}]:", m_names[n]);
            bool first = true;
            for (const Paragraph& p : m_document.notes[n].paragraphs) {
                if (p.format.role.is(Role::Kind::Code)) {
                    // Four columns past the note's text: its code (a fence on the label's line would be text).
                    text += "\n";
                    const std::string lines = code_line(p.runs);
                    std::string_view rest = lines;
                    while (true) {
                        std::size_t end = rest.find('\n');
                        std::string_view line = rest.substr(0, end);
                        text += '\n';
                        if (!line.empty())
                            text += "        ";
                        text += line;
                        if (end == std::string_view::npos)
                            break;
                        rest.remove_prefix(end + 1);
                    }
                } else {
                    text += first ? " " : "\n\n    ";
                    text += inline_text(p, "    ");
                }
                first = false;
            }
            while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
                text.pop_back();
            m_chunks.push_back({std::move(text)});
        }
        for (const Paragraph& p : m_document.endnote_paragraphs())
            m_chunks.push_back({inline_text(p, {})});
    }

    // The chunks joined: the body's (the first `body_chunks`) by the plan where there is one, then the notes.
    std::string joined(std::size_t body_chunks) && {
        if (m_plan) {
            std::vector<Piece> pieces;
            for (std::size_t i = 0; i < body_chunks; ++i) {
                // Quote paragraphs of its own form that follow each other are one quote.
                if (i > 0 && m_chunks[i].quote && m_chunks[i - 1].quote && !m_chunks[i].unit && !pieces.empty() &&
                    !pieces.back().unit) {
                    pieces.back().text += "\n>\n" + m_chunks[i].text;
                    continue;
                }
                pieces.push_back({m_chunks[i].unit, std::move(m_chunks[i].text), m_chunks[i].list_item, m_chunks[i].replaces});
            }
            std::vector<std::string> notes;
            for (std::size_t i = body_chunks; i < m_chunks.size(); ++i)
                notes.push_back(std::move(m_chunks[i].text));
            return assemble(*m_plan, pieces, "\n\n", "\n", fmt::format("{}", fmt::join(notes, "\n\n")));
        }
        std::string out;
        for (std::size_t i = 0; i < m_chunks.size(); ++i) {
            if (i > 0)
                out += m_chunks[i - 1].list_item && m_chunks[i].list_item ? "\n"
                       : m_chunks[i - 1].quote && m_chunks[i].quote          ? "\n>\n"
                                                                             : "\n\n";
            out += m_chunks[i].text;
        }
        if (!out.empty())
            out += '\n';
        return out;
    }

    // A block written after its text as read, in place of the unit it replaces.
    void followed_chunk(std::size_t b, std::string text, bool list_item) {
        if (m_followed)
            m_followed->push_back(b);
        m_chunks.push_back({std::move(text), list_item, std::nullopt, false, m_plan->replaces[b]});
    }

    std::string inline_text(const Paragraph& paragraph, std::string_view prefix) const {
        return write_inline(paragraph, m_document.images, prefix, false, m_holds, &m_names);
    }

    static bool is_list(const Block& block) {
        const auto* paragraph = std::get_if<Paragraph>(&block);
        return paragraph && paragraph->format.list.has_value();
    }

    // A block that leaves the lists, or continues the item at `level`.
    void leave_lists() {
        m_items.clear();
        m_open_level = -1;
    }
    void continue_item(std::uint8_t level) {
        if (m_items.size() > std::size_t{level} + 1)
            m_items.resize(std::size_t{level} + 1);
        m_open_level = level;
    }

    const Document& m_document;
    const KeepPlan* m_plan;
    std::vector<std::size_t>* m_followed;
    const Holds m_holds;
    const NoteNames m_names;
    std::string m_definitions;
    std::vector<Chunk> m_chunks;
    // Items show the numbers the model gives them; a list after a table or a
    // break begins with that number, which is the one the reader takes.
    edit::ListCounter m_numbering;
    int m_open_level = -1;            // the level of the list item a paragraph may continue
    std::vector<ItemShape> m_items;   // the items open at each level, as written
};

std::string write_following(const Document& document, const KeepPlan* plan, std::vector<std::size_t>* followed) {
    return BlockWriter(document, plan, followed).write();
}

} // namespace

} // namespace core::document::markdown
