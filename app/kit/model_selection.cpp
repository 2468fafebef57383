/*
 * Picks offline packs in two passes: manifest codes that share a base language with a configured
 * default, then requested codes.
 */
#include <algorithm>

#include "app/kit/kit.hpp"
#include "core/text/ascii.hpp"
#include "core/translate/language_catalog.hpp"

namespace app::kit {

namespace {

std::string base_of(std::string_view code) { return core::text::ascii_lower(core::translate::base_language(code)); }

} // namespace

std::vector<std::string> Kit::model_selection(const core::offline::ModelManifest& manifest,
                                              const std::vector<std::string>& requested) const {
    std::vector<std::string> chosen;
    const auto& defaults = settings.offline.default_languages;
    // Both sides are reduced to a lower-cased base language, so a default "DE" selects the pack
    // "de".
    for (const std::string& code : manifest.codes())
        if (std::ranges::any_of(defaults, [&](const std::string& d) { return base_of(d) == base_of(code); }))
            chosen.push_back(code);
    // Requested codes must match a pack exactly; one already chosen is skipped.
    for (const std::string& code : requested)
        if (manifest.pack(code) && std::ranges::find(chosen, code) == chosen.end())
            chosen.push_back(code);
    return chosen;
}

} // namespace app::kit
