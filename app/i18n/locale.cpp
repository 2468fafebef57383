/*
 * Converts between locales and their codes and picks the first language from the system's.
 */
#include "app/i18n/locale.hpp"

namespace app::i18n {

std::string_view locale_code(Locale locale) {
    switch (locale) {
    case Locale::Uz: return "uz";
    case Locale::Kaa: return "kaa";
    case Locale::Ru: return "ru";
    case Locale::En: return "en";
    }
    return "uz";
}

std::optional<Locale> locale_from_code(std::string_view code) {
    for (Locale locale : all_locales)
        if (locale_code(locale) == code)
            return locale;
    return std::nullopt;
}

// An absent language equals neither code, so it ends at Uzbek like "en" or any other language.
Locale initial_locale(std::optional<std::string_view> system_language) {
    if (system_language == "kaa")
        return Locale::Kaa;
    if (system_language == "ru")
        return Locale::Ru;
    return Locale::Uz;
}

} // namespace app::i18n
