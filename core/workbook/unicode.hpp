// The Unicode facts the workbook needs, over UTF-8 text through ICU: code
// points, properties, and full case mapping in the root locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core::workbook::unicode {

// The code point at byte `i`, moving `i` past it; malformed bytes give U+FFFD.
char32_t next(std::string_view text, std::size_t& i);
void append(std::string& out, char32_t c);
std::size_t count(std::string_view text);

bool is_alphabetic(char32_t c);
bool is_alphanumeric(char32_t c);
bool is_white_space(char32_t c);
// Without Unicode white space at either end.
std::string_view trim(std::string_view text);

// Full mappings: one character may become several ("ß" upper is "SS").
std::string lower(std::string_view text);
std::string upper(std::string_view text);

} // namespace core::workbook::unicode
