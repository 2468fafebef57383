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
    enum class Kind : std::uint8_t { OpenUrl, OpenNotifications, Collapse, OpenAd, AdMenu };
    Kind kind = Kind::Collapse;
    std::string url; // OpenUrl and OpenAd
    std::optional<widgets::ad_attribution::AdMenuAction> menu; // AdMenu
};

std::optional<PanelAction> side_panel(ui::Ui& ui, context::AppCtx& ctx);
// The side ad inside the slot's box: writes the slot's width, whether the card
// is in view and whether the waiting replacement may be shown into the ad
// centre; a card action replaces `action`.
void ad_slot(ui::Ui& ui, context::AppCtx& ctx, std::optional<PanelAction>& action);
// True when the expand button was clicked.
bool collapsed_panel(ui::Ui& ui, context::AppCtx& ctx);

} // namespace app::shell
