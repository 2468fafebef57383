// The user's text of a missing or unusable offline model.
#pragma once

#include <string>

#include "app/i18n/i18n.hpp"
#include "core/error/core_error.hpp"

namespace app::offline_models {

// The language-missing text names the language in English when the catalog
// knows it, else by its code.
std::string gap_text(const i18n::I18n& i18n, const core::ModelGap& gap);

} // namespace app::offline_models
