// UTF-8 and UTF-16 conversions for PDFium's wide strings. Malformed input
// becomes U+FFFD instead of failing.
#pragma once

#include <string>
#include <string_view>

namespace core::pdf {

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
// Code points of UTF-8 text, malformed bytes as U+FFFD.
std::u32string utf8_to_utf32(std::string_view text);

} // namespace core::pdf
