#include "core/config/toml_value.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "core/text/utf8.hpp"

namespace core::config {
namespace {

std::size_t count_chars(std::string_view text) { return text::utf8::count_leads(text); }

// Byte offsets of line starts, to turn toml++'s line/column places into spans.
class LineIndex {
public:
    explicit LineIndex(std::string_view text) : m_text(text) {
        // toml++ skips a byte-order mark; columns on the first line start after it.
        m_starts.push_back(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n')
                m_starts.push_back(i + 1);
    }

    std::string_view line(std::size_t line) const {
        if (line == 0 || line > m_starts.size())
            return {};
        std::size_t begin = m_starts[line - 1];
        std::size_t end = line < m_starts.size() ? m_starts[line] - 1 : m_text.size();
        std::string_view out = m_text.substr(begin, end - begin);
        if (!out.empty() && out.back() == '\r')
            out.remove_suffix(1);
        return out;
    }

    // Line (from 1) and column (from 1, in characters) of a byte offset.
    std::pair<std::size_t, std::size_t> place(std::size_t offset) const {
        auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
        std::size_t line = after == m_starts.begin() ? 1 : static_cast<std::size_t>(after - m_starts.begin());
        std::size_t begin = std::min(m_starts[line - 1], offset);
        return {line, count_chars(m_text.substr(begin, offset - begin)) + 1};
    }

    // Byte offset of a character column (from 1) on a line (from 1), clamped to the text.
    std::size_t offset(std::size_t line, std::size_t column) const {
        if (line == 0 || line > m_starts.size())
            return m_text.size();
        std::size_t at = m_starts[line - 1];
        for (std::size_t c = 1; c < column && at < m_text.size(); ++c) {
            ++at;
            while (at < m_text.size() && text::utf8::is_continuation(m_text[at]))
                ++at;
        }
        return at;
    }

private:
    std::string_view m_text;
    std::vector<std::size_t> m_starts;
};

class Converter {
public:
    Converter(std::string_view text, Spans spans) : m_text(text), m_index(text), m_spans(spans) {}

    Table table(const toml::table& source) const {
        Table out;
        for (const auto& [key, node] : source)
            out.emplace(std::string(key.str()), value(node));
        return out;
    }

private:
    Value value(const toml::node& node) const {
        Span span = span_of(node.source());
        Value out;
        if (const auto* t = node.as_table())
            out.data = table(*t);
        else if (const auto* a = node.as_array()) {
            Array items;
            for (const auto& item : *a)
                items.push_back(value(item));
            out.data = std::move(items);
        } else if (const auto* s = node.as_string())
            out.data = s->get();
        else if (const auto* i = node.as_integer())
            out.data = i->get();
        else if (const auto* f = node.as_floating_point())
            out.data = f->get();
        else if (const auto* b = node.as_boolean())
            out.data = b->get();
        else
            out.data = DateTime{std::string(m_text.substr(span.begin, span.end - span.begin))};
        if (m_spans == Spans::Keep)
            out.span = span;
        return out;
    }

    Span span_of(const toml::source_region& region) const {
        std::size_t begin = m_index.offset(region.begin.line, region.begin.column);
        std::size_t end = m_index.offset(region.end.line, region.end.column);
        return {begin, std::max(begin, end)};
    }

    std::string_view m_text;
    LineIndex m_index;
    Spans m_spans;
};

bool is_literal_char(char c) {
    return c != ' ' && c != '\t' && c != ',' && c != '[' && c != '{' && c != '=' && c != ']' && c != '}';
}

// toml++ reports a number it cannot hold one past its end; the span is the
// literal, returned without its sign and digit separators.
std::string locate_literal(SyntaxError& error, std::string_view line) {
    std::size_t end = std::min(LineIndex(line).offset(1, error.column), line.size());
    std::size_t begin = end;
    while (begin > 0 && is_literal_char(line[begin - 1]))
        --begin;
    error.column = count_chars(line.substr(0, begin)) + 1;
    error.width = std::max<std::size_t>(1, count_chars(line.substr(begin, end - begin)));
    std::string digits;
    for (char c : line.substr(begin, end - begin))
        if (c != '_' && c != '+')
            digits += c;
    return digits;
}

// Integer literals up to the unsigned 64-bit maximum are told apart from
// larger ones; a float literal beyond the 64-bit range has its own words.
std::string overflow_message(std::string_view digits) {
    std::string_view magnitude = digits.starts_with('-') ? digits.substr(1) : digits;
    bool radix = magnitude.size() > 1 && magnitude[0] == '0' && std::isalpha(static_cast<unsigned char>(magnitude[1]));
    if (!radix && magnitude.find_first_of(".eE") != std::string_view::npos)
        return "floating-point number overflowed";
    std::uint64_t parsed = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    bool fits_u64 = ec == std::errc() && ptr == digits.data() + digits.size();
    return fits_u64 ? "u64 value was too large" : "integer number overflowed";
}

// toml++ points past the key of a repeated key-value pair, or at the start of a
// repeated table header; the span is the key as written.
void locate_duplicate(SyntaxError& error, std::string_view line) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return;
    std::size_t begin = first;
    std::size_t end = 0;
    if (line[first] == '[') {
        begin = line.find_first_not_of("[ \t", first);
        end = line.find(']', begin == std::string_view::npos ? first : begin);
    } else {
        end = line.find('=', first);
    }
    if (begin == std::string_view::npos || end == std::string_view::npos || end <= begin)
        return;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    error.column = count_chars(line.substr(0, begin)) + 1;
    error.width = count_chars(line.substr(begin, end - begin));
}

SyntaxError syntax_error(const toml::parse_error& failure, std::string_view text) {
    SyntaxError error;
    std::string_view description = failure.description();
    // toml++ leads with "Error while parsing <what>: "; the rest is the reason.
    std::size_t colon = description.find(": ");
    error.message = std::string(colon == std::string_view::npos ? description : description.substr(colon + 2));
    error.line = std::max<std::size_t>(1, failure.source().begin.line);
    error.column = std::max<std::size_t>(1, failure.source().begin.column);
    std::string_view line = LineIndex(text).line(error.line);
    error.line_text = std::string(line);
    if (error.message.find("cannot redefine existing") != std::string::npos) {
        error.message = "duplicate key";
        locate_duplicate(error, line);
    } else if (error.message.find("is not representable in 64 bits") != std::string::npos) {
        error.message = overflow_message(locate_literal(error, line));
    } else if (error.message.find("could not be interpreted as a value") != std::string::npos) {
        // toml++'s words, in this build, for a float literal beyond the 64-bit range.
        locate_literal(error, line);
        error.message = "floating-point number overflowed";
    }
    return error;
}

} // namespace

std::variant<Table, SyntaxError> parse_document(std::string_view text, Spans spans) {
    try {
        toml::table root = toml::parse(text);
        return Converter(text, spans).table(root);
    } catch (const toml::parse_error& failure) {
        return syntax_error(failure, text);
    }
}

Place place_of(std::string_view text, std::size_t offset) {
    LineIndex index(text);
    auto [line, column] = index.place(std::min(offset, text.size()));
    return {line, column, index.line(line)};
}

std::string snippet(std::size_t line, std::size_t column, std::size_t width, std::string_view line_text) {
    std::string gutter(fmt::formatted_size("{}", line) + 1, ' ');
    // Carets stop at the end of the line, but there is always one.
    std::size_t room = count_chars(line_text) + 1 > column ? count_chars(line_text) + 1 - column : 1;
    std::size_t carets = std::clamp<std::size_t>(width, 1, std::max<std::size_t>(1, room));
    return fmt::format("{}|\n{} | {}\n{}|{}{}\n", gutter, line, line_text, gutter, std::string(column, ' '),
                       std::string(carets, '^'));
}

std::string SyntaxError::text() const {
    return fmt::format("TOML parse error at line {}, column {}\n{}{}\n", line, column,
                       snippet(line, column, width, line_text), message);
}

} // namespace core::config
