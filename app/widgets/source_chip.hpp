// The chip beside a translation that names the engine that served it:
// online, offline, or offline with the model's label.
#pragma once

#include <string>
#include <string_view>

#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"
#include "core/offline/hybrid_engine.hpp"

namespace app::widgets {

// "Online", "Offline" or "Offline · {model}" from the catalog.
std::string source_text(const i18n::I18n& i18n, const core::hybrid::Source& source);
// Accent text on an accent tint, rounded; compact shows the icon alone and
// the text as hover text. The probe's label is the full text either way.
void source_chip(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, const core::hybrid::Source& source,
                 bool compact);

} // namespace app::widgets
