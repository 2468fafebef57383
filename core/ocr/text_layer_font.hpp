// The generated font of the invisible text layer: a 332-byte TrueType program
// whose one real glyph is a box half an em wide, used as a CID font with an
// identity ToUnicode map, so copied text is the recognised text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core::ocr {

std::vector<std::uint8_t> text_layer_truetype();
// The ToUnicode CMap text (5759 bytes).
std::string identity_to_unicode();
// Every UTF-16 code unit as four upper-case hexadecimal digits.
std::string utf16_hex(std::string_view text);
// 16-bit values, most significant byte first.
std::vector<std::uint8_t> big_endian(std::span<const std::uint16_t> values);

} // namespace core::ocr
