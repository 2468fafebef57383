/*
 * Exposes the two linked-in TOML documents as views whose length is the distance between start and
 * end symbols, so no terminating zero is looked for.
 */
#include "core/translate/embedded_data.hpp"

extern "C" {
extern const char ravilo_language_catalog[];
extern const char ravilo_language_catalog_end[];
extern const char ravilo_endonyms[];
extern const char ravilo_endonyms_end[];
}

namespace core::translate {

std::string_view embedded_language_catalog() {
    return {ravilo_language_catalog, static_cast<std::size_t>(ravilo_language_catalog_end - ravilo_language_catalog)};
}

std::string_view embedded_endonyms() {
    return {ravilo_endonyms, static_cast<std::size_t>(ravilo_endonyms_end - ravilo_endonyms)};
}

} // namespace core::translate
