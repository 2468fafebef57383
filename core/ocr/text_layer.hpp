// Whether a PDF page's own text layer can stand in for recognition under the
// selected OCR languages: usable text that, when long, shows a letter only
// the selected Uzbek or Karakalpak data would produce.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace core::ocr {

// The telling letters of the selected codes (exact, case-sensitive), in table order, each row once.
std::u32string special_letters(std::span<const std::string> languages);
bool text_layer_fits(std::string_view text, std::span<const std::string> languages);

} // namespace core::ocr
