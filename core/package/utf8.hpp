// UTF-8 checks the XML code shares (internal to the module).
#pragma once

#include <cstddef>
#include <string_view>

namespace core::document::xml {

// Length of the valid UTF-8 sequence at the start of `rest` (not empty) and
// its scalar value; 0 when the bytes do not form one.
std::size_t utf8_sequence(std::string_view rest, char32_t& scalar);
bool is_valid_utf8(std::string_view text);

} // namespace core::document::xml
