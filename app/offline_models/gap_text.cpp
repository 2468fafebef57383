/*
 * Words a model gap for the user by visiting its variant: each alternative has its own overload
 * that picks one translated text, so a new alternative does not compile until it gets one.
 */
#include "app/offline_models/gap_text.hpp"

#include <fmt/format.h>

#include "core/translate/language_catalog.hpp"

namespace app::offline_models {

std::string gap_text(const i18n::I18n& i18n, const core::ModelGap& gap) {
    struct Visitor {
        const i18n::I18n& i18n;
        std::string operator()(const core::ModelGap::Core&) const { return std::string(i18n.t("offline_model.missing")); }
        std::string operator()(const core::ModelGap::Language& l) const {
            // Without a catalog name the text shows the code as given, not its base language.
            const std::string_view name = core::translate::base_language_name(l.code).value_or(l.code);
            return i18n.tf("offline_model.language_missing", {{"name", name}});
        }
        std::string operator()(const core::ModelGap::Unavailable& u) const {
            return i18n.tf("offline_model.unavailable", {{"status", fmt::to_string(u.status)}});
        }
        std::string operator()(const core::ModelGap::AppOutdated& a) const {
            return i18n.tf("offline_model.app_required", {{"version", a.required}});
        }
    };
    return std::visit(Visitor{i18n}, gap.value);
}

} // namespace app::offline_models
