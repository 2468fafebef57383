/*
 * Finds display names for offline language codes and words model gaps with them. The two language
 * name functions try the base language first and fall back to pack_name, which looks up the exact
 * code. gap_text goes straight to pack_name for a missing language.
 */
#include "app/offline_models/labels.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/offline/model_manifest.hpp"
#include "core/text/ascii.hpp"
#include "core/translate/language_catalog.hpp"

namespace app::offline_models {

std::string language_label(const i18n::I18n& i18n, std::string_view code) {
    // Lower-cased because the base becomes part of the translation key. The last fallback gets the
    // full code instead, so it can still find a row of its own.
    const std::string base = core::text::ascii_lower(core::translate::base_language(code));
    if (const auto text = i18n.get(fmt::format("language_names.{}", base))) return std::string(*text);
    if (const auto name = core::translate::base_language_name(base)) return std::string(*name);
    return pack_name(code);
}

std::string offline_language_name(std::string_view code) {
    if (const auto name = core::translate::base_language_name(core::translate::base_language(code)))
        return std::string(*name);
    return pack_name(code);
}

std::string pack_name(std::string_view code) {
    // Catalog rows are keyed by catalog codes, so a model code is converted first. Without a
    // matching row the converted code is returned, not the one passed in.
    const std::string_view catalog_code = core::offline::model_to_catalog(code);
    const auto catalog = core::translate::language_catalog();
    const auto row = std::ranges::find(catalog, catalog_code, &core::translate::Language::code);
    return row != catalog.end() ? row->name : std::string(catalog_code);
}

std::string gap_text(const i18n::I18n& i18n, const core::ModelGap& gap) {
    struct Visitor {
        const i18n::I18n& i18n;
        std::string operator()(const core::ModelGap::Core&) const { return std::string(i18n.t("offline_model.missing")); }
        std::string operator()(const core::ModelGap::Language& l) const {
            // Names the exact pack that is missing, which may say more than the base language's
            // name.
            return i18n.tf("offline_model.language_missing", {{"name", pack_name(l.code)}});
        }
        std::string operator()(const core::ModelGap::Unavailable& u) const {
            return i18n.tf("offline_model.unavailable", {{"status", fmt::to_string(u.status)}});
        }
        std::string operator()(const core::ModelGap::AppOutdated& a) const { return app_required_text(i18n, a.required); }
    };
    return std::visit(Visitor{i18n}, gap.value);
}

std::string app_required_text(const i18n::I18n& i18n, std::string_view version) {
    return i18n.tf("offline_model.app_required", {{"version", version}});
}

} // namespace app::offline_models
