// The HTML tags Markdown lets through as they are, for the block and the inline reader alike.
#pragma once

#include <optional>
#include <string_view>

namespace core::document::markdown {

// Where a complete open tag ("<name", attributes, an optional "/", ">") or
// closing tag ("</name>") at the start of `text` ends, past its ">"; an
// attribute's quoted value may hold any character but its quote. Blanks
// between attributes may be line breaks.
template <class Char>
std::optional<std::size_t> tag_end(std::basic_string_view<Char> text) {
    auto letter = [](Char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](Char c) { return c >= '0' && c <= '9'; };
    auto blank = [](Char c) { return c == ' ' || c == '\t' || c == '\n'; };
    auto name_char = [&](Char c) { return letter(c) || digit(c) || c == '-'; };
    auto attribute_char = [&](Char c) { return letter(c) || digit(c) || c == '_' || c == '.' || c == ':' || c == '-'; };
    auto unquoted_stop = [&](Char c) {
        return blank(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' || c == '`';
    };
    const bool closing = text.size() >= 2 && text[0] == '<' && text[1] == '/';
    std::size_t pos = closing ? 2 : 1;
    if (text.empty() || text[0] != '<' || pos >= text.size() || !letter(text[pos]))
        return std::nullopt;
    while (pos < text.size() && name_char(text[pos]))
        ++pos;
    auto skip_blanks = [&] {
        std::size_t from = pos;
        while (pos < text.size() && blank(text[pos]))
            ++pos;
        return pos > from;
    };
    if (closing) {
        skip_blanks();
        return pos < text.size() && text[pos] == '>' ? std::optional(pos + 1) : std::nullopt;
    }
    while (true) {
        const bool spaced = skip_blanks();
        if (pos >= text.size())
            return std::nullopt;
        if (text[pos] == '>')
            return pos + 1;
        if (text[pos] == '/')
            return pos + 1 < text.size() && text[pos + 1] == '>' ? std::optional(pos + 2) : std::nullopt;
        const Char c = text[pos];
        if (!spaced || !(letter(c) || c == '_' || c == ':'))
            return std::nullopt;
        while (pos < text.size() && attribute_char(text[pos]))
            ++pos;
        const std::size_t after_name = pos;
        skip_blanks();
        if (pos >= text.size() || text[pos] != '=') {
            pos = after_name;
            continue;
        }
        ++pos;
        skip_blanks();
        if (pos >= text.size())
            return std::nullopt;
        if (text[pos] == '"' || text[pos] == '\'') {
            std::size_t close = text.find(text[pos], pos + 1);
            if (close == std::basic_string_view<Char>::npos)
                return std::nullopt;
            pos = close + 1;
        } else {
            const std::size_t from = pos;
            while (pos < text.size() && !unquoted_stop(text[pos]))
                ++pos;
            if (pos == from)
                return std::nullopt;
        }
    }
}

} // namespace core::document::markdown
