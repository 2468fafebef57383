// Whether a PDF page's extracted text can stand in for recognition: text from
// broken font encodings shows up as Latin-1 symbols, private-use characters and U+FFFD.
#pragma once

#include <string_view>

namespace core::pdf {

// Empty text is not usable; otherwise the suspicious characters must be at
// most 0.4 of the counted ones (letters outside U+0080..U+00FF count as good).
bool is_usable_text(std::string_view text);

} // namespace core::pdf
