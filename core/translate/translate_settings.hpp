// The translation settings the client and the online engine read: the
// [translate] table of the settings file.
#pragma once

#include "core/config/settings.hpp"
#include "core/config/translate_settings.hpp"

namespace core::translate {

using TranslateSettings = config::TranslateSettings;

// The built-in [translate] defaults (chunk_chars 1800, parallel_requests 4, …).
inline TranslateSettings default_translate_settings() { return config::Settings::defaults().translate; }

} // namespace core::translate
