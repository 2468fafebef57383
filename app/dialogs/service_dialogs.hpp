// The dialogs the shell opens for the context and its centres: the first-run
// welcome, the fair-use limit, a missing external tool and a critical
// notice. Each is drawn while its state holds and returns the user's choice;
// closing is done by the caller clearing that state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/centres/feeds.hpp"
#include "app/context/notices.hpp"
#include "app/i18n/i18n.hpp"
#include "app/offline_models/offline_models.hpp"
#include "app/route/route.hpp"
#include "app/ui/ui.hpp"
#include "core/error/core_error.hpp"

namespace app::dialogs {

struct WelcomeChoice {
    std::optional<i18n::Locale> locale; // switch the interface now; the dialog stays
    std::optional<route::Route> route;  // the first destination; the dialog is done
};
// Escape and backdrop clicks are ignored.
WelcomeChoice welcome_dialog(ui::Ui& ui, const i18n::I18n& i18n);

struct ButtonOrClose {
    bool action = false; // the dialog's main button
    bool close = false;  // its close button, Escape or a backdrop click
};
ButtonOrClose fair_dialog(ui::Ui& ui, const i18n::I18n& i18n, core::FairLimit limit);

// "libreoffice" or "djvulibre": the tool's catalog keys are "tool.<word>_<part>".
std::string_view tool_word(context::ToolDialog tool);
std::string tool_key(context::ToolDialog tool, std::string_view part);
ButtonOrClose tool_dialog(ui::Ui& ui, const i18n::I18n& i18n, context::ToolDialog tool);

struct ModelChoice {
    std::optional<offline_models::ModelAction> action;
    bool close = false; // "common.later", "offline_model.background", Escape or a backdrop click
};
// The offline model's prompt: download, update, or the app update it needs;
// while the install runs, its progress.
ModelChoice model_dialog(ui::Ui& ui, const i18n::I18n& i18n, const offline_models::OfflineModels& models);


} // namespace app::dialogs
