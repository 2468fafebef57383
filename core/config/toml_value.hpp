// The parsed form of a settings document: TOML values with the byte span of
// each in the text they came from. Parsing is toml++'s; the syntax-error text
// and its caret layout are ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace core::config {

// Byte range [begin, end) in a document's text.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

struct Value;
// Keys in ascending byte order, which is the order the readers visit them in.
using Table = std::map<std::string, Value, std::less<>>;
using Array = std::vector<Value>;

// A date-time kept as the characters it was written with.
struct DateTime {
    std::string text;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct Value {
    std::variant<std::string, std::int64_t, double, bool, DateTime, Array, Table> data;
    std::optional<Span> span;

    const Table* table() const { return std::get_if<Table>(&data); }
    Table* table() { return std::get_if<Table>(&data); }
    const Array* array() const { return std::get_if<Array>(&data); }

    friend bool operator==(const Value&, const Value&) = default;
};

// A text that is not valid TOML: where, and the reader's message.
struct SyntaxError {
    std::string message;
    std::size_t line = 1;   // from 1
    std::size_t column = 1; // from 1, in characters
    std::size_t width = 1;  // carets, in characters
    std::string line_text;

    // "TOML parse error at line …", the echoed line with carets, the message;
    // every line ends with a line feed.
    std::string text() const;
};

enum class Spans : std::uint8_t { Keep, Drop };

// Parses a whole document into its root table. With Spans::Drop no value
// carries a span (used for the built-in text, which the user never sees).
std::variant<Table, SyntaxError> parse_document(std::string_view text, Spans spans = Spans::Keep);

// Line (from 1), column (from 1, in characters) and the whole line of a byte offset.
struct Place {
    std::size_t line = 1;
    std::size_t column = 1;
    std::string_view line_text;
};
Place place_of(std::string_view text, std::size_t offset);

// The gutter, echoed line and carets shared by every error display.
std::string snippet(std::size_t line, std::size_t column, std::size_t width, std::string_view line_text);

} // namespace core::config
