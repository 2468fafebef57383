/*
 * Builds the ad options menu in two steps: menu_entries() turns an ad's data into an ordered list,
 * and menu_contents() draws that list and hands back the action of the clicked entry. No state is
 * kept between frames, so the list can be rebuilt for each one.
 */
#include "app/widgets/ad_attribution.hpp"

#include <string>

#include <imgui.h>

#include "app/widgets/region.hpp"

namespace app::widgets::ad_attribution {
namespace {

// A menu item that records its probe; true when clicked.
bool item(ui::Ui& ui, std::string_view id, const std::string& text) {
    const bool clicked = ImGui::MenuItem(text.c_str());
    ui.probes().record({std::string(id), ui::Role::Button, text, item_rect()});
    return clicked;
}

} // namespace

std::vector<AdMenuEntry> menu_entries(const core::account::AdInfo& ad) {
    std::vector<AdMenuEntry> entries;
    const auto add = [&entries](AdMenuAction action, std::string_view key) {
        AdMenuEntry entry;
        // The key is kept as a view; the callers below pass string literals, which outlive the
        // entry.
        entry.value.emplace<AdMenuEntry::Item>(std::move(action), key);
        entries.push_back(std::move(entry));
    };
    if (!ad.attribution.info_url.empty())
        add(AdMenuAction{AdMenuAction::Open{ad.attribution.info_url}}, "ads.about");
    if (core::orsival::is_ad_key(ad.ad_key))
        add(AdMenuAction{AdMenuAction::Hide{}}, "ads.hide");
    if (!ad.impression_token.empty())
        entries.emplace_back().value.emplace<AdMenuEntry::ReportMenu>();
    if (!ad.attribution.advertise_url.empty())
        add(AdMenuAction{AdMenuAction::Open{ad.attribution.advertise_url}}, "ads.advertise");
    return entries;
}

// The entries are taken by value, so the chosen action can be moved out of its entry.
std::optional<AdMenuAction> menu_contents(ui::Ui& ui, const i18n::I18n& i18n, std::vector<AdMenuEntry> entries) {
    std::optional<AdMenuAction> chosen;
    for (AdMenuEntry& entry : entries) {
        if (auto* choice = std::get_if<AdMenuEntry::Item>(&entry.value)) {
            // substr(4) drops the "ads." prefix: "ads.hide" is recorded as "ad_menu.hide". A key
            // shorter than four characters would throw.
            if (item(ui, std::string("ad_menu.") + std::string(choice->key.substr(4)),
                     std::string(i18n.t(choice->key))))
                chosen = std::move(choice->action);
            continue;
        }
        const std::string report(i18n.t("ads.report"));
        const bool open = ImGui::BeginMenu(report.c_str());
        // Recorded before the open check, so the report row has its probe while the submenu is
        // closed too. EndMenu may follow only a BeginMenu that returned true.
        ui.probes().record({"ad_menu.report", ui::Role::Button, report, item_rect()});
        if (!open)
            continue;
        for (AdReportReason reason : report_reasons) {
            const std::string_view key = reason_key(reason);
            if (item(ui, std::string("ad_menu.") + std::string(key.substr(4)), std::string(i18n.t(key))))
                chosen = AdMenuAction{AdMenuAction::Report{reason}};
        }
        ImGui::EndMenu();
    }
    // MenuItem closes its own popup; a choice in the submenu closes the options popup too.
    if (chosen)
        ImGui::CloseCurrentPopup();
    return chosen;
}

} // namespace app::widgets::ad_attribution
