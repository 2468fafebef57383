// The built-in list of translation languages (catalog codes such as "uzn_Latn"
// with English names), languages' own names, and the reduction of a code to
// its base language. Lookups answer "nothing" rather than failing.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/translate/translation_engine.hpp"

namespace core::translate {

// 205 rows in catalog order, read once; valid for the life of the process.
std::span<const Language> language_catalog();

// The part before the first "_", with uzn and uzb → uz, rus → ru, eng → en
// (case-sensitive). Borrows from `code` or from static text.
std::string_view base_language(std::string_view code);

// The English name of the first catalog row with the same base language,
// compared ASCII case-insensitively.
std::optional<std::string_view> base_language_name(std::string_view code);

// The language's name in that language, for the ASCII-lower-cased base language.
std::optional<std::string_view> native_name(std::string_view code);

} // namespace core::translate
