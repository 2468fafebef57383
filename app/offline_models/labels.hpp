// The names of offline languages and packs, and the user's text of a missing
// or unusable offline model. Stateless; each call returns a new text.
#pragma once

#include <string>
#include <string_view>

#include "app/i18n/i18n.hpp"
#include "core/error/core_error.hpp"

namespace app::offline_models {

// The interface's name of the code's base language, else the catalog's name
// of it, else pack_name.
std::string language_label(const i18n::I18n& i18n, std::string_view code);
// The catalog's name of the code's base language, else pack_name.
std::string offline_language_name(std::string_view code);
// The catalog name of exactly this (model) code, else the code itself.
std::string pack_name(std::string_view code);
std::string gap_text(const i18n::I18n& i18n, const core::ModelGap& gap);
std::string app_required_text(const i18n::I18n& i18n, std::string_view version);

} // namespace app::offline_models
