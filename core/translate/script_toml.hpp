// The TOML form of a Transliteration: a table with the keys `language` and
// `from`, in that order, both required.
#pragma once

#include <toml++/toml.h>

#include "core/error/core_error.hpp"
#include "core/translate/script.hpp"

namespace core::translate {

toml::table transliteration_to_toml(const Transliteration& transliteration);
// A missing key or an unknown name is a Config error naming the key.
Result<Transliteration> transliteration_from_toml(const toml::table& table);

} // namespace core::translate
