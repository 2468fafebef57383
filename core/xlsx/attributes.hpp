// The lexer for the attributes of one start tag as written: it keeps raw
// values, tolerates repeated names and skips what does not read as an
// attribute, so tags can be re-rendered without an XML parser. Internal.
#pragma once

#include <string_view>

namespace core::workbook::attributes {

// The part of a start tag after its element name, brackets removed: a view
// into `tag`.
inline std::string_view of_tag(std::string_view tag) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    while (i < tag.size() && tag[i] == '<')
        ++i;
    while (i < tag.size() && !is_space(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i;
    std::string_view rest = tag.substr(i);
    while (!rest.empty() && (rest.back() == '>' || rest.back() == '/'))
        rest.remove_suffix(1);
    return rest;
}

// Calls `each(name, raw value)` for every attribute of `text`, the tag text
// after its element name (without brackets).
template <typename Each>
void for_each(std::string_view text, Each each) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && is_space(text[i]))
            ++i;
        if (i >= n)
            break;
        std::size_t name_start = i;
        while (i < n && !is_space(text[i]) && text[i] != '=' && text[i] != '"' && text[i] != '\'')
            ++i;
        std::string_view name = text.substr(name_start, i - name_start);
        while (i < n && is_space(text[i]))
            ++i;
        if (i >= n || text[i] != '=' || name.empty()) {
            // Not an attribute: move on by one character at least.
            if (i == name_start)
                ++i;
            continue;
        }
        ++i;
        while (i < n && is_space(text[i]))
            ++i;
        if (i >= n)
            break;
        char quote = text[i];
        if (quote != '"' && quote != '\'')
            continue;
        std::size_t close = text.find(quote, i + 1);
        if (close == std::string_view::npos)
            break;
        each(name, text.substr(i + 1, close - i - 1));
        i = close + 1;
    }
}

} // namespace core::workbook::attributes
