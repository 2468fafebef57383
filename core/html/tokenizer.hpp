// HTML source cut into text, start tags and end tags. Tolerant of any input:
// an unterminated tag, quote or comment runs to the end, a stray "<" is text.
// Text tokens and raw tag slices borrow from the source.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace core::document::html {

struct Tag {
    std::string name;  // ASCII lower case, never empty
    std::vector<std::pair<std::string, std::string>> attrs;  // names lower-cased, values decoded
    std::string_view raw;  // "<" through ">" (or the end of the source)

    // The value of the first attribute of exactly that name.
    std::optional<std::string_view> attr(std::string_view name) const;
};

struct TextToken {
    std::string_view text;  // as written: references not decoded
};
struct StartToken {
    Tag tag;
};
struct EndToken {
    std::string name;
};
using Token = std::variant<TextToken, StartToken, EndToken>;

class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : m_text(text) {}
    std::optional<Token> next();
    // How far into the text the tokens given reach.
    std::size_t position() const { return m_pos; }
    // The content of the last raw-text element (script, style, ...), which
    // gives no text token.
    std::string_view raw_content() const { return m_raw_content; }

private:
    // Past the "</name" that ends a raw-text element, or to the end.
    void skip_raw(std::string_view name);
    std::size_t scan_attributes(std::size_t pos, Tag* tag);

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::optional<std::string> m_raw_close;
    std::string_view m_raw_content;
};

inline bool is_html_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
// An element that has no end tag (br, img, input, meta...).
bool is_void_element(std::string_view name);

} // namespace core::document::html
