// The four interface languages, in the order the language choosers list them,
// and the codes the settings file keeps.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace app::i18n {

enum class Locale : std::uint8_t { Uz, Kaa, Ru, En };

inline constexpr std::array<Locale, 4> all_locales{Locale::Uz, Locale::Kaa, Locale::Ru, Locale::En};

// "uz", "kaa", "ru" or "en".
std::string_view locale_code(Locale locale);

// Exact, case-sensitive match of a code.
std::optional<Locale> locale_from_code(std::string_view code);

// The language to start with before any settings exist, from the system's
// primary language subtag. English is never chosen on its own.
Locale initial_locale(std::optional<std::string_view> system_language);

} // namespace app::i18n
