// The right-hand side panel: a collapse button, the newest notifications,
// the ad slot and the notes of an offered update; collapsed, a strip with
// the expand button. The shell places it and carries out its action.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/context/app_ctx.hpp"
#include "app/ui/ui.hpp"

namespace app::shell {

struct PanelAction {
    enum class Kind : std::uint8_t { OpenUrl, OpenNotifications, Collapse };
    Kind kind = Kind::Collapse;
    std::string url; // OpenUrl only
};

std::optional<PanelAction> side_panel(ui::Ui& ui, context::AppCtx& ctx);
// True when the expand button was clicked.
bool collapsed_panel(ui::Ui& ui, context::AppCtx& ctx);

} // namespace app::shell
