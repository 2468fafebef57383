// The two places that tell of new versions: the updates-available dialog
// over a finished check's report, and the notice that the running version is
// no longer supported. That notice blocks the window only while nothing is
// unsaved; otherwise it is a banner above the screens so that work can still
// be saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "core/updates/updates.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"

namespace app::dialogs {

struct UpdateChoice {
    enum class Kind : std::uint8_t { None, OpenLink, UpdateModels, Later, Dismiss };
    Kind kind = Kind::None;
    std::string url; // OpenLink only
};
// Escape and a backdrop click count as Later.
UpdateChoice update_dialog(ui::Ui& ui, const i18n::I18n& i18n, const core::updates::UpdateReport& report);

struct RequiredText {
    std::string required; // the minimum asked for, trimmed
    std::string current;  // the running version
    std::optional<std::string> message; // the service's own words, when it sent any
};
struct RequiredChoice {
    bool download = false;
    bool quit = false;
};
// The whole window's content; `mark` is the brand mark's texture (none in tests).
RequiredChoice update_required(ui::Ui& ui, const i18n::I18n& i18n, const RequiredText& text,
                               std::optional<ImTextureID> mark);
// The same notice as a strip above the screens, with its download button.
RequiredChoice update_required_banner(ui::Ui& ui, const i18n::I18n& i18n, const RequiredText& text);

} // namespace app::dialogs
