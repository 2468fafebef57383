/*
 * Maps each locale to its catalog text, which is linked into the program as a pair of symbols
 * marking start and end.
 */
#include "app/i18n/i18n.hpp"

extern "C" {
// The length comes from the end symbol, so the text needs no terminating zero.
extern const char ravilo_catalog_uz[], ravilo_catalog_uz_end[];
extern const char ravilo_catalog_kaa[], ravilo_catalog_kaa_end[];
extern const char ravilo_catalog_ru[], ravilo_catalog_ru_end[];
extern const char ravilo_catalog_en[], ravilo_catalog_en_end[];
}

namespace app::i18n {

std::string_view builtin_catalog(Locale locale) {
    switch (locale) {
    case Locale::Uz: return {ravilo_catalog_uz, ravilo_catalog_uz_end};
    case Locale::Kaa: return {ravilo_catalog_kaa, ravilo_catalog_kaa_end};
    case Locale::Ru: return {ravilo_catalog_ru, ravilo_catalog_ru_end};
    case Locale::En: return {ravilo_catalog_en, ravilo_catalog_en_end};
    }
    return {};
}

} // namespace app::i18n
