// Windows code pages and RTF font character sets as text encodings.
#pragma once

#include <cstdint>
#include <optional>

#include "core/text/encoding.hpp"

namespace core::document::rtf {

// 866, 874, 1250-1258, 932, 936, 949, 950, 10000, 10007, 20866, 21866, 28595, 65001.
std::optional<core::text::Encoding> codepage_encoding(std::int32_t codepage);
// The code page of an "fcharset" number; none for 0, 1 and unlisted sets.
std::optional<std::int32_t> charset_codepage(std::int32_t charset);

} // namespace core::document::rtf
