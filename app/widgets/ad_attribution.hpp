// The ad options menu: which entries fit an ad (about, hide, report with its
// reasons, advertise) and the menu itself inside the options popup. The
// choice changes nothing here; it travels up as an AdMenuAction.
#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "app/centres/ads.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"

namespace app::widgets::ad_attribution {

struct AdMenuEntry {
    struct Item {
        AdMenuAction action;
        std::string_view key; // the entry's catalog text
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct ReportMenu {
        friend bool operator==(const ReportMenu&, const ReportMenu&) = default;
    };
    std::variant<Item, ReportMenu> value;
    friend bool operator==(const AdMenuEntry&, const AdMenuEntry&) = default;
};

// About (with an infoUrl), Hide (with a well-formed key), Report (with an
// impression token), Advertise (with an advertiseUrl), in that order.
std::vector<AdMenuEntry> menu_entries(const core::account::AdInfo& ad);
// Inside the open options popup; the action chosen this frame closes the menu.
std::optional<AdMenuAction> menu_contents(ui::Ui& ui, const i18n::I18n& i18n, std::vector<AdMenuEntry> entries);

} // namespace app::widgets::ad_attribution
