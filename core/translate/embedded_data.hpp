// The TOML documents linked into the program.
#pragma once

#include <string_view>

namespace core::translate {

std::string_view embedded_language_catalog();
std::string_view embedded_endonyms();

} // namespace core::translate
