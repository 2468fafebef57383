#include "core/markdown/edit_in_place.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/document/kept.hpp"
#include "core/text/utf8.hpp"

namespace core::document::markdown {
namespace {

namespace utf8 = text::utf8;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Each line without up to `columns` columns of leading blanks.
std::string dedent(std::string_view text, std::size_t columns) {
    std::string out;
    while (true) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        std::size_t pos = 0, width = 0;
        while (pos < line.size() && is_blank(line[pos]) && width + (line[pos] == '\t' ? 4 : 1) <= columns)
            width += line[pos++] == '\t' ? 4 : 1;
        out += line.substr(pos);
        if (end == std::string_view::npos)
            return out;
        out += '\n';
        text.remove_prefix(end + 1);
    }
}

// Text runs and kept Markdown markup alone: pictures, notes and fields have no text to follow.
bool followable(const Paragraph& paragraph) {
    return std::ranges::all_of(paragraph.runs, [](const Run& run) {
        if (run.image || run.note || run.field || run.comment || run.revision || run.wrapper)
            return false;
        if (run.native)
            return run.native->format == DocFormat::Markdown;
        return run.text.find(atom_text) == std::string::npos;
    });
}

// The paragraph's characters, its kept markup as written.
std::u32string chars_of(const Paragraph& paragraph) {
    std::u32string out;
    for (const Run& run : paragraph.runs)
        out += utf8::decode(run.native ? std::string_view(run.native->xml) : std::string_view(run.text));
    return out;
}

// Text runs of one style joined, as the reader gives them.
std::vector<Run> joined(const std::vector<Run>& runs) {
    std::vector<Run> out;
    for (const Run& run : runs) {
        if (run.text.empty() && !run.native)
            continue;
        if (!out.empty() && !out.back().native && !run.native && out.back().style == run.style)
            out.back().text += run.text;
        else
            out.push_back(run);
    }
    return out;
}

// The paragraph a block's text reads as on its own (with the file's
// reference definitions after it), where it is one.
std::optional<Paragraph> read_alone(std::string_view text, std::string_view definitions) {
    std::size_t first_end = text.find('\n');
    std::string alone = dedent(text, blank_width(text.substr(0, first_end)));
    if (!definitions.empty()) {
        alone += "\n\n";
        alone += definitions;
    }
    // What follows the blank line after the block is no part of it, whatever it reads as.
    Document document = read(alone);
    if (document.blocks.empty() || !document.notes.empty() || (definitions.empty() && document.blocks.size() != 1))
        return std::nullopt;
    const auto* paragraph = std::get_if<Paragraph>(&document.blocks[0]);
    if (!paragraph || paragraph->format.role.is(Role::Kind::Code))
        return std::nullopt;
    return *paragraph;
}

// Where the first line's text begins, past its block's marks.
std::size_t content_begin(std::string_view source) {
    std::string_view line = source.substr(0, source.find('\n'));
    if (auto shape = item_shape(line))
        return shape->indent.size() + shape->marker.size() + shape->gap.size();
    std::size_t pos = 0;
    while (pos < line.size() && is_blank(line[pos]))
        ++pos;
    if (pos < line.size() && line[pos] == '#') {
        while (pos < line.size() && line[pos] == '#')
            ++pos;
    } else {
        while (pos < line.size() && line[pos] == '>') {
            ++pos;
            if (pos < line.size() && line[pos] == ' ')
                ++pos;
        }
    }
    while (pos < line.size() && is_blank(line[pos]))
        ++pos;
    return pos;
}

// The bytes at `at` that stand for character c: itself, or a line break for a space or a break.
std::size_t stands_for(std::string_view source, std::size_t at, char32_t c) {
    if (at >= source.size())
        return 0;
    if ((c == U' ' || c == U'\u2028') && source[at] == '\n')
        return 1;
    std::string bytes;
    utf8::append(bytes, c);
    return source.substr(at).starts_with(bytes) ? bytes.size() : 0;
}

// Where each of `chars` stands in source[from, to), first to last; none where one is missing.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> forward(std::string_view source, std::size_t from, std::size_t to,
                                                                        std::u32string_view chars) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t at = from;
    for (char32_t c : chars) {
        std::size_t length = 0;
        while (at < to && (length = stands_for(source.substr(0, to), at, c)) == 0)
            ++at;
        if (length == 0)
            return std::nullopt;
        out.emplace_back(at, at + length);
        at += length;
    }
    return out;
}

// Where the first of `chars` stands when they are found backwards from `to`.
std::optional<std::size_t> backward(std::string_view source, std::size_t from, std::size_t to, std::u32string_view chars) {
    std::size_t end = to;
    for (std::size_t k = chars.size(); k-- > 0;) {
        bool found = false;
        while (end > from) {
            --end;
            std::size_t length = stands_for(source.substr(0, to), end, chars[k]);
            if (length > 0 && end + length <= to) {
                found = true;
                break;
            }
        }
        if (!found)
            return std::nullopt;
        to = end;
    }
    return end;
}

bool is_ascii_punct(char32_t c) { return c < 0x80 && c > 0x20 && !std::isalnum(static_cast<int>(c)) && c != 0x7f; }
bool is_word(char32_t c) { return c >= 0x80 ? !utf8::is_white_space(c) : std::isalnum(static_cast<int>(c)) != 0; }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Where new words stand: in a paragraph (a heading's, where "#" is markup too) or in a pipe table's cell.
struct Escaping {
    bool heading = false;
    bool table = false;
    const Holds& holds;
    std::string_view break_prefix; // after a line break's "\\" and LF, outside a table
};

// New words between `before` and `after` (0 at the paragraph's or cell's
// edges), each escaped only where it would otherwise read as markup here.
std::string escaped(std::u32string_view chars, char32_t before, char32_t after, bool line_start, const Escaping& where) {
    const Holds& holds = where.holds;
    std::string out;
    bool start = line_start;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        const char32_t previous = i > 0 ? chars[i - 1] : before;
        const char32_t next = i + 1 < chars.size() ? chars[i + 1] : after;
        if (c == U'\u2028') {
            if (where.table) {
                out += "<br>";
                continue;
            }
            out += "\\\n";
            out += where.break_prefix;
            start = true;
            continue;
        }
        bool escape = false;
        if (utf8::is_white_space(c)) {
            // The reader trims white space at a line's edges, and at a cell's.
            if (start || next == 0 || next == U'\n' || next == U'\u2028' || (where.table && previous == 0)) {
                out += fmt::format("&#{};", static_cast<std::uint32_t>(c));
                continue;
            }
        } else {
            switch (c) {
            case U'*': case U'`': case U'[': case U']': case U'~': escape = true; break;
            case U'\\': escape = next == 0 || next == U'\n' || next == U'\u2028' || is_ascii_punct(next); break;
            case U'_': escape = !(is_word(previous) && is_word(next)); break;
            case U'<': escape = next == U'/' || next == U'!' || next == U'?' || (next < 0x80 && std::isalpha(static_cast<int>(next))); break;
            case U'&': escape = next == U'#' || is_word(next); break;
            case U'(': escape = previous == U']'; break;
            case U'!': escape = next == U'['; break;
            case U'#': escape = start || where.heading; break;
            case U':': escape = start || previous == U']'; break;
            case U'|': escape = start || where.table; break;
            case U'>': case U'-': case U'+': case U'=': escape = start; break;
            case U'.': case U')': {
                std::size_t j = i;
                while (j > 0 && is_digit(chars[j - 1]))
                    --j;
                escape = j < i && j == 0 && line_start;
                break;
            }
            default: break;
            }
        }
        start = false;
        if (escape) {
            out += '\\';
            utf8::append(out, c);
        } else if (c >= 0x80 && holds && !holds(c)) {
            out += fmt::format("&#{};", static_cast<std::uint32_t>(c));
        } else {
            utf8::append(out, c);
        }
    }
    return out;
}

char32_t last_char(std::string_view text) {
    if (text.empty())
        return 0;
    std::size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    std::size_t pos = at;
    return utf8::next(text, pos);
}

char32_t first_char(std::string_view text) {
    if (text.empty())
        return 0;
    std::size_t pos = 0;
    return utf8::next(text, pos);
}

// Whether `at` begins a line's text: only blanks and quote marks since the line's start.
bool at_line_start(std::string_view text, std::size_t at, std::size_t begin) {
    if (at == begin)
        return true;
    while (at > 0 && (is_blank(text[at - 1]) || text[at - 1] == '>'))
        --at;
    return at == 0 || text[at - 1] == '\n';
}

} // namespace

std::size_t blank_width(std::string_view text) {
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

std::optional<ItemShape> item_shape(std::string_view line) {
    ItemShape shape;
    std::size_t pos = 0;
    while (pos < line.size() && is_blank(line[pos]))
        ++pos;
    shape.indent = line.substr(0, pos);
    if (pos == line.size())
        return std::nullopt;
    std::size_t end = pos;
    if (line[pos] == '-' || line[pos] == '*' || line[pos] == '+') {
        end = pos + 1;
    } else {
        while (end < line.size() && end - pos < 9 && is_digit(static_cast<unsigned char>(line[end])))
            ++end;
        if (end == pos || end >= line.size() || (line[end] != '.' && line[end] != ')'))
            return std::nullopt;
        ++end;
        shape.kind = ListKind::Numbered;
    }
    if (end < line.size() && !is_blank(line[end]))
        return std::nullopt;
    shape.marker = line.substr(pos, end - pos);
    std::size_t text = end;
    while (text < line.size() && is_blank(line[text]))
        ++text;
    shape.gap = line.substr(end, text - end);
    // More than four blanks, or none before the line's end: the text begins one after the marker.
    std::size_t blanks = blank_width(shape.gap);
    if (blanks == 0 || blanks > 4 || text == line.size())
        shape.gap = " ";
    shape.content = blank_width(shape.indent) + shape.marker.size() + blank_width(shape.gap);
    shape.continuation = shape.content;
    shape.from_source = true;
    return shape;
}

std::string reference_definitions(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        std::string_view bare = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
        if (blank_width(line) < 4 && bare.starts_with('[') && !bare.starts_with("[^") && bare.find("]:") != std::string_view::npos) {
            // Apart, so that one that defines nothing does not take the next as its destination.
            out += line;
            out += "\n\n";
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

namespace {

// How many elements the two sequences begin with alike, and then end with alike.
template <class Sequence>
std::pair<std::size_t, std::size_t> common_ends(const Sequence& was, const Sequence& now) {
    std::size_t head = 0;
    while (head < was.size() && head < now.size() && was[head] == now[head])
        ++head;
    std::size_t tail = 0;
    while (tail < was.size() - head && tail < now.size() - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    return {head, tail};
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (true) {
        std::size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return out;
        text.remove_prefix(end + 1);
    }
}

// The code a Markdown text reads as on its own, lines apart by "\n", where it is one code block.
std::optional<std::string> code_alone(std::string_view text, std::size_t columns) {
    Document document = read(dedent(text, columns));
    const auto* paragraph = document.blocks.size() == 1 ? std::get_if<Paragraph>(&document.blocks[0]) : nullptr;
    if (!paragraph || !paragraph->format.role.is(Role::Kind::Code) || !document.notes.empty())
        return std::nullopt;
    std::string out;
    for (const Run& run : paragraph->runs) {
        if (run.native || run.image || run.note)
            return std::nullopt;
        out += run.text;
    }
    for (std::size_t at = out.find("\u2028"); at != std::string::npos; at = out.find("\u2028", at + 1))
        out.replace(at, 3, "\n");
    return out;
}

std::string_view trimmed_end(std::string_view text) {
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// code_in_place with the source read as if its lines stood `columns` further left.
std::optional<std::string> code_in_place(std::string_view source, std::string_view now, std::size_t columns) {
    auto was = code_alone(source, columns);
    if (!was || was->empty() || *was == now)
        return std::nullopt;
    const auto source_lines = split_lines(source), old_lines = split_lines(*was), new_lines = split_lines(now);
    // Its code lines: all of an indented block's, a fenced one's between the fences (the closing one may be missing).
    std::size_t first = 0;
    if (source_lines.size() == old_lines.size() + 1 || source_lines.size() == old_lines.size() + 2)
        first = 1;
    else if (source_lines.size() != old_lines.size())
        return std::nullopt;
    // What each line has before its code: its quote markers and indentation.
    std::vector<std::string_view> marks;
    std::optional<std::string_view> common;
    for (std::size_t k = 0; k < old_lines.size(); ++k) {
        std::string_view line = source_lines[first + k];
        if (!line.ends_with(old_lines[k]))
            return std::nullopt;
        marks.push_back(line.substr(0, line.size() - old_lines[k].size()));
        if (!common && !old_lines[k].empty())
            common = marks.back();
    }
    if (!common)
        return std::nullopt;
    const auto [head, tail] = common_ends(old_lines, new_lines);
    const bool one_for_one = old_lines.size() == new_lines.size();
    std::vector<std::string> written;
    for (std::size_t k = 0; k < first + head; ++k)
        written.emplace_back(source_lines[k]);
    for (std::size_t j = head; j < new_lines.size() - tail; ++j) {
        std::string_view mark = one_for_one && !old_lines[j].empty() ? marks[j] : *common;
        written.push_back(new_lines[j].empty() ? std::string(trimmed_end(mark)) : std::string(mark) + std::string(new_lines[j]));
    }
    for (std::size_t k = first + old_lines.size() - tail; k < source_lines.size(); ++k)
        written.emplace_back(source_lines[k]);
    std::string out;
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (k > 0)
            out += '\n';
        out += written[k];
    }
    if (code_alone(out, columns) != std::optional<std::string>(now))
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> code_in_place(std::string_view source, std::string_view now) {
    if (source.size() > 65536)
        return std::nullopt;
    // Indented code reads as code where it stands; a list item's code once its item's columns are gone.
    if (auto out = code_in_place(source, now, 0))
        return out;
    const std::size_t columns = blank_width(source.substr(0, source.find('\n')));
    return columns > 0 ? code_in_place(source, now, columns) : std::nullopt;
}

namespace {

// Where a pipe-table line's cell texts stand, without their blanks, split as split_row splits it.
std::vector<std::pair<std::size_t, std::size_t>> cell_ranges(std::string_view line) {
    std::size_t begin = 0, end = line.size();
    while (begin < end && is_blank(line[begin]))
        ++begin;
    while (end > begin && is_blank(line[end - 1]))
        --end;
    if (begin < end && line[begin] == '|')
        ++begin;
    if (end > begin && line[end - 1] == '|' && !(end - begin >= 2 && line[end - 2] == '\\'))
        --end;
    std::vector<std::pair<std::size_t, std::size_t>> out;
    auto push = [&](std::size_t from, std::size_t to) {
        while (from < to && is_blank(line[from]))
            ++from;
        while (to > from && is_blank(line[to - 1]))
            --to;
        out.emplace_back(from, to);
    };
    std::size_t start = begin;
    for (std::size_t i = begin; i < end; ++i) {
        if (line[i] == '\\' && i + 1 < end) {
            ++i;
        } else if (line[i] == '|') {
            push(start, i);
            start = i + 1;
        }
    }
    push(start, end);
    return out;
}

// The table with each cell's neighbouring runs that differ in text alone as one run: a note
// reference made text stands apart from the text around it, which the reader gives as one run.
Table joined_runs(Table table) {
    for (Row& row : table.rows)
        for (Cell& cell : row.cells)
            for (Paragraph& paragraph : cell.paragraphs) {
                std::vector<Run> runs;
                for (Run& run : paragraph.runs) {
                    if (!runs.empty()) {
                        Run a = runs.back(), b = run;
                        a.text.clear();
                        b.text.clear();
                        if (a == b) {
                            runs.back().text += run.text;
                            continue;
                        }
                    }
                    runs.push_back(std::move(run));
                }
                paragraph.runs = std::move(runs);
            }
    return table;
}

std::optional<Table> table_alone(std::string_view text) {
    Document document = read(dedent(text, blank_width(text.substr(0, text.find('\n')))));
    const auto* table = document.blocks.size() == 1 ? std::get_if<Table>(&document.blocks[0]) : nullptr;
    if (!table || !document.images.empty() || !document.notes.empty())
        return std::nullopt;
    return joined_runs(*table);
}

std::optional<Paragraph> notes_as_text(const Paragraph& paragraph, const NoteNames& names);

// Whether a text written for a block or a cell reads back as the user's.
using ReadsAsNow = std::function<bool(const std::string&)>;

// `source`, whose text from `begin` on reads as `old_chars`, with the
// characters that changed in `new_chars` replaced: the bytes before and
// after them as written, kept markup among the old ones at one of its seams,
// the new ones escaped only where they would read as markup; the first such
// text `reads_as_now` accepts, else none.
std::optional<std::string> splice(std::string_view source, std::size_t begin, std::u32string_view old_chars,
                                  std::u32string_view new_chars, const Escaping& where, const ReadsAsNow& reads_as_now);

// A pipe-table cell's text `source`, which reads as `was`, changed by splice to read as `now`.
std::optional<std::string> cell_in_place(std::string_view source, const Cell& was, const Cell& now, const Holds& holds,
                                         const ReadsAsNow& reads_as_now);

} // namespace

std::optional<std::string> table_in_place(std::string_view source, const Table& typed, const NoteNames& names,
                                          const Holds& holds, const std::function<std::string(const Cell&)>& cell_text) {
    if (source.size() > 262144)
        return std::nullopt;
    // Note references as the labels a table read alone shows.
    Table now = typed;
    for (Row& row : now.rows)
        for (Cell& cell : row.cells)
            for (Paragraph& paragraph : cell.paragraphs) {
                auto as_text = notes_as_text(paragraph, names);
                if (!as_text)
                    return std::nullopt;
                paragraph = std::move(*as_text);
            }
    now = joined_runs(std::move(now));
    auto was = table_alone(source);
    const auto lines = split_lines(source);
    if (!was || was->rows.size() != now.rows.size() || lines.size() != was->rows.size() + 1 || *was == now)
        return std::nullopt;
    std::string out;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (l > 0)
            out += '\n';
        // The header row, the delimiter row, then the body's rows.
        if (l == 1) {
            out += lines[l];
            continue;
        }
        const Row& before = was->rows[l == 0 ? 0 : l - 1];
        const Row& after = now.rows[l == 0 ? 0 : l - 1];
        const auto ranges = cell_ranges(lines[l]);
        if (before.cells.size() != after.cells.size() || ranges.size() != before.cells.size())
            return std::nullopt;
        std::size_t at = 0;
        for (std::size_t c = 0; c < ranges.size(); ++c) {
            if (before.cells[c] == after.cells[c])
                continue;
            auto [begin, end] = ranges[c];
            // The cell's words changed in its text as written, where that reads
            // as the cell: checked on its row alone below the header and the
            // delimiter row, which is all a cell's reading depends on.
            auto reads_as_now = [&, begin = begin, end = end](const std::string& text) {
                std::string row = std::string(lines[l].substr(0, begin)) + text + std::string(lines[l].substr(end));
                std::string alone = l == 0 ? row + "\n" + std::string(lines[1])
                                           : std::string(lines[0]) + "\n" + std::string(lines[1]) + "\n" + row;
                auto table = table_alone(alone);
                const std::size_t r = l == 0 ? 0 : 1;
                return table && table->rows.size() == r + 1 && table->rows[r].cells.size() == after.cells.size() &&
                       table->rows[r].cells[c] == after.cells[c];
            };
            auto spliced = cell_in_place(lines[l].substr(begin, end - begin), before.cells[c], after.cells[c], holds,
                                         reads_as_now);
            out += lines[l].substr(at, begin - at);
            out += spliced ? *spliced : cell_text(typed.rows[l == 0 ? 0 : l - 1].cells[c]);
            at = end;
        }
        out += lines[l].substr(at);
    }
    if (table_alone(out) != std::optional<Table>(now))
        return std::nullopt;
    return out;
}

namespace {

// The paragraph with its note references as the text "[^label]" that a
// block read alone, without the notes' definitions, shows them as: in the
// style of the text beside them.
std::optional<Paragraph> notes_as_text(const Paragraph& paragraph, const NoteNames& names) {
    Paragraph out = paragraph;
    for (std::size_t r = 0; r < out.runs.size(); ++r) {
        Run& run = out.runs[r];
        if (!run.note)
            continue;
        if (*run.note >= names.size() || run.image || run.native || run.field || run.comment || run.revision || run.wrapper)
            return std::nullopt;
        RunStyle style = r > 0 ? out.runs[r - 1].style : r + 1 < out.runs.size() ? out.runs[r + 1].style : RunStyle{};
        run = Run::plain("[^" + names[*run.note] + "]", style);
    }
    return out;
}

// Runs read alone with the note labels' text made note references again, as
// the reader gives them in the file.
std::vector<Run> text_as_notes(const std::vector<Run>& runs, const NoteNames& names) {
    std::vector<Run> out;
    for (const Run& run : runs) {
        if (run.native || run.note || run.text.find("[^") == std::string::npos) {
            out.push_back(run);
            continue;
        }
        std::string_view rest = run.text;
        while (!rest.empty()) {
            std::size_t at = rest.find("[^");
            std::optional<std::size_t> note;
            while (at != std::string_view::npos) {
                for (std::size_t n = 0; n < names.size() && !note; ++n)
                    if (rest.substr(at + 2).starts_with(names[n] + "]"))
                        note = n;
                if (note)
                    break;
                at = rest.find("[^", at + 1);
            }
            if (!note) {
                Run piece = run;
                piece.text = std::string(rest);
                out.push_back(std::move(piece));
                break;
            }
            if (at > 0) {
                Run piece = run;
                piece.text = std::string(rest.substr(0, at));
                out.push_back(std::move(piece));
            }
            out.push_back(Run::note_atom(*note));
            rest.remove_prefix(at + names[*note].size() + 3);
        }
    }
    return out;
}

} // namespace

std::optional<std::string> edit_in_place(std::string_view source, const Paragraph& typed, std::uint64_t then,
                                         const Holds& holds, std::string_view break_prefix, std::string_view definitions,
                                         const NoteNames& names) {
    // Note references are followed as the labels written in the text.
    const bool notes = std::ranges::any_of(typed.runs, [](const Run& run) { return run.note.has_value(); });
    std::optional<Paragraph> as_text = notes ? notes_as_text(typed, names) : std::nullopt;
    if (notes && !as_text)
        return std::nullopt;
    const Paragraph& now = notes ? *as_text : typed;
    // Long stretches are matched by scanning: a paragraph of a few lines is what this is for.
    if (source.size() > 16384 || !followable(now) || now.runs.empty())
        return std::nullopt;
    // Only a text with brackets can name a reference.
    if (source.find('[') == std::string_view::npos)
        definitions = {};
    auto was = read_alone(source, definitions);
    if (!was || !followable(*was))
        return std::nullopt;
    // The block as read but for its words: the format did not change, and reading alone gave its runs.
    if (fingerprint(Paragraph{notes ? text_as_notes(was->runs, names) : was->runs, now.format, now.native}, {}) != then)
        return std::nullopt;
    const std::u32string old_chars = chars_of(*was), new_chars = chars_of(now);
    if (old_chars == new_chars)
        return std::nullopt;
    const auto [head, tail] = common_ends(old_chars, new_chars);
    // A reference typed anew would be written as its label's text.
    if (notes && std::u32string_view(new_chars).substr(head, new_chars.size() - head - tail).find(U"[^") != std::u32string_view::npos)
        return std::nullopt;
    const bool heading = now.format.role.is(Role::Kind::Heading) || now.format.role.is(Role::Kind::Title);
    return splice(source, content_begin(source), old_chars, new_chars, {heading, false, holds, break_prefix},
                  [&](const std::string& text) {
                      auto again = read_alone(text, definitions);
                      return again && again->format == was->format && joined(again->runs) == joined(now.runs);
                  });
}

namespace {

std::optional<std::string> splice(std::string_view source, std::size_t begin, std::u32string_view old_chars,
                                  std::u32string_view new_chars, const Escaping& where, const ReadsAsNow& reads_as_now) {
    const auto [head, tail] = common_ends(old_chars, new_chars);
    const std::u32string_view old_middle = old_chars.substr(head, old_chars.size() - head - tail);
    const std::u32string_view new_middle = new_chars.substr(head, new_chars.size() - head - tail);
    auto before = forward(source, begin, source.size(), old_chars.substr(0, head));
    if (!before)
        return std::nullopt;
    const std::size_t from = before->empty() ? begin : before->back().second;
    auto after = backward(source, from, source.size(), old_chars.substr(old_chars.size() - tail));
    if (!after)
        return std::nullopt;
    const std::size_t to = tail == 0 ? source.size() : *after;
    // The old words in the stretch between go; the markup among them stays, the new words at one of its seams.
    std::string markup;
    std::vector<std::size_t> seams{0};
    if (auto old = forward(source, from, to, old_middle)) {
        std::size_t at = from;
        for (auto [word_begin, word_end] : *old) {
            markup.append(source.substr(at, word_begin - at));
            if (seams.back() != markup.size())
                seams.push_back(markup.size());
            at = word_end;
        }
        markup.append(source.substr(at, to - at));
        if (seams.back() != markup.size())
            seams.push_back(markup.size());
        // Where the old words began first: a replaced word takes its place.
        if (seams.size() > 1 && !old->empty() && old->front().first > from)
            std::swap(seams[0], seams[1]);
    }
    const std::string_view kept_before = source.substr(0, from);
    const std::string_view kept_after = source.substr(to);
    std::vector<std::pair<std::string, std::string>> candidates;  // the markup before and after the new words
    for (std::size_t seam : seams)
        candidates.emplace_back(markup.substr(0, seam), markup.substr(seam));
    candidates.emplace_back(std::string(), std::string());
    for (const auto& [lead, trail] : candidates) {
        std::string text(kept_before);
        text += lead;
        const std::string rest = trail + std::string(kept_after);
        // A cell's text is inline text: no line of it begins a block.
        const bool line_start = !where.table && at_line_start(text, text.size(), begin);
        text += escaped(new_middle, last_char(text), first_char(rest), line_start, where);
        text += rest;
        if (reads_as_now(text))
            return text;
    }
    return std::nullopt;
}

std::optional<std::string> cell_in_place(std::string_view source, const Cell& was, const Cell& now, const Holds& holds,
                                         const ReadsAsNow& reads_as_now) {
    if (source.size() > 16384 || was.paragraphs.size() != 1 || now.paragraphs.size() != 1)
        return std::nullopt;
    const Paragraph& old_paragraph = was.paragraphs.front();
    const Paragraph& new_paragraph = now.paragraphs.front();
    if (!followable(old_paragraph) || !followable(new_paragraph) || new_paragraph.runs.empty())
        return std::nullopt;
    const std::u32string old_chars = chars_of(old_paragraph), new_chars = chars_of(new_paragraph);
    if (old_chars == new_chars)
        return std::nullopt;
    return splice(source, 0, old_chars, new_chars, {false, true, holds, {}}, reads_as_now);
}

} // namespace

} // namespace core::document::markdown
