/*
 * Draws the offline model card from the pack manager's current state and turns clicks into at most
 * one ModelAction, which the caller has to carry out. panel is the entry: it shows the status line
 * and a hint, then hands over to progress while an install runs, or else offers a download or a
 * check, the check's state, the installed packs and the picker for missing ones. Nothing is kept
 * between frames, so what is drawn follows the manager at once.
 */
#include "app/screens/languages/offline_model_card.hpp"

#include <imgui.h>

#include "app/files/files.hpp"
#include "app/offline_models/labels.hpp"
#include "app/screens/languages/tinted.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::offline_model {

namespace {

constexpr ImU32 error_red = IM_COL32(220, 38, 38, 255);

} // namespace

// Both the installed list and the picker take their text from here, so a pack reads the same in
// either place.
std::string pack_label(const i18n::I18n& i18n, const core::offline::Pack& pack) {
    return i18n.tf("offline_model.pack",
                   {{"name", offline_models::pack_name(pack.code)}, {"size", files::human_size(i18n, pack.size)}});
}

std::optional<ModelAction> download_button(ui::Ui& ui, const CardHost& host) {
    const i18n::I18n& i18n = host.i18n();
    const auto& models = host.offline_models();
    // The app update comes first and ends the function, so no model download is offered while the
    // release needs a newer app.
    if (models.app_required()) {
        if (widgets::primary_button(ui, "offline-model.update-app", i18n.t("offline_model.update_app")))
            return ModelAction{ModelAction::UpdateApp{}};
        return std::nullopt;
    }
    const bool update = models.update_available();
    const auto size = host.download_size();
    // Two yes-or-no facts pick one of four texts: update or first download, with or without a
    // size. An update whose size is unknown, for example, uses "offline_model.update" and no size
    // argument.
    const std::string label =
        size ? i18n.tf(update ? "offline_model.update_sized" : "offline_model.download_sized",
                       {{"size", files::human_size(i18n, *size)}})
             : std::string(i18n.t(update ? "offline_model.update" : "offline_model.download"));
    if (widgets::primary_button(ui, "offline-model.download", label))
        return ModelAction{ModelAction::Download{}};
    return std::nullopt;
}

std::optional<ModelAction> check_state(ui::Ui& ui, const CardHost& host) {
    const i18n::I18n& i18n = host.i18n();
    const auto& models = host.offline_models();
    // A running check returns before the error is looked at, so an error left from an earlier
    // check is not shown next to the spinner.
    if (models.checking()) {
        ui::spinner(ui, ui.px(7), ImGui::GetColorU32(ImGuiCol_Text));
        ImGui::SameLine();
        screens::weak_label(ui, "offline-model.checking", i18n.t("offline_model.checking"));
        return std::nullopt;
    }
    if (!models.check_error)
        return std::nullopt;
    screens::coloured_label(ui, "offline-model.check-error", host.error_text(*models.check_error), error_red);
    ImGui::SameLine();
    if (widgets::form::small_link(ui, "offline-model.retry", i18n.t("common.retry")))
        return ModelAction{ModelAction::Check{}};
    return std::nullopt;
}

// Draws the running install. Until a report with a total arrives, the text stays at "preparing"
// and the bar at 0; a report of 30 done out of 120 gives 0.25.
std::optional<ModelAction> progress(ui::Ui& ui, const CardHost& host) {
    const i18n::I18n& i18n = host.i18n();
    const auto& models = host.offline_models();
    std::string text(i18n.t("offline_model.preparing"));
    float fraction = 0;
    if (models.install_job) {
        // The test for a total of zero also guards the division below.
        if (const auto& report = models.install_job->handle.progress(); report && report->total != 0) {
            text = i18n.tf("offline_model.progress", {{"done", files::human_size(i18n, report->done)},
                                                      {"total", files::human_size(i18n, report->total)}});
            fraction = static_cast<float>(report->done) / static_cast<float>(report->total);
        }
    }
    // While cancelling, only the text is replaced; the bar keeps its fraction. The button below is
    // disabled for that time, so Cancel is not returned a second time.
    const bool cancelling = models.is_cancelling();
    if (cancelling)
        text = i18n.t("job.cancelling");
    screens::weak_label(ui, "offline-model.progress", text);
    widgets::usage_bar(ui, "offline-model.bar", ImGui::GetContentRegionAvail().x, fraction,
                       theme::accent(ui.visuals().dark));
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    if (ui::button(ui, "offline-model.cancel", i18n.t("job.cancel"), cancelling ? ui::Enabled::No : ui::Enabled::Yes))
        return ModelAction{ModelAction::Cancel{}};
    return std::nullopt;
}

// Builds the whole card from top to bottom. Several parts can offer an action, and the first one
// found is kept: the download or check link, then Retry, then the picker.
std::optional<ModelAction> panel(ui::Ui& ui, const CardHost& host) {
    const i18n::I18n& i18n = host.i18n();
    const auto& models = host.offline_models();
    ImGui::PushFont(ui.font(ui::Family::Strong, ui::text_size::body));
    ui::label(ui, "offline-model.status",
              models.status ? i18n.tf("offline_model.installed", {{"size", files::human_size(i18n, models.status->size())}})
                            : std::string(i18n.t("offline_model.not_installed")));
    ImGui::PopFont();
    // True only when both the installed status and the remote manifest are known and name the same
    // core. Without a manifest it is false, so "current" is not claimed before a check has
    // answered.
    const bool same_release = models.status && models.remote && models.status->core_id == models.remote->manifest.core_id;
    if (const auto version = models.app_required())
        widgets::hint(ui, "offline-model.hint", offline_models::app_required_text(i18n, *version));
    else if (same_release)
        widgets::hint(ui, "offline-model.hint", i18n.t("offline_model.current"));
    else if (models.update_available())
        widgets::hint(ui, "offline-model.hint", i18n.t("offline_model.update_available"));
    // An install takes over the rest of the card: the download button, the check link and the
    // language picker are not drawn until it ends.
    if (models.installing())
        return progress(ui, host);

    std::optional<ModelAction> action;
    // The main button appears when nothing is installed or when a known manifest names another
    // core. An installed model with no manifest, or with the same core, gets the small check link
    // instead, and that link is hidden while a check runs.
    if (!models.status || (models.remote && !same_release)) {
        action = download_button(ui, host);
    } else if (!models.checking() && widgets::form::small_link(ui, "offline-model.check", i18n.t("offline_model.check"))) {
        action = ModelAction{ModelAction::Check{}};
    }
    // check_state is called even if an action is already set, because it also draws the spinner or
    // the error.
    if (auto checked = check_state(ui, host); checked && !action)
        action = std::move(checked);
    if (!models.status)
        return action;
    if (!models.status->installed.empty()) {
        widgets::section_title(ui, "offline-model.languages", i18n.t("offline_model.languages"));
        for (std::size_t i = 0; i < models.status->installed.size(); ++i) {
            const std::string label = pack_label(i18n, models.status->installed[i]);
            if (i > 0 && ImGui::GetContentRegionAvail().x - ImGui::GetItemRectSize().x > ImGui::CalcTextSize(label.c_str()).x + ui.px(12))
                ImGui::SameLine();
            screens::weak_label(ui, "offline-model.pack." + models.status->installed[i].code, label);
        }
    }
    if (!models.status->missing.empty()) {
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        // Kept apart from action until the combo is closed, so that a choice does not leave the
        // loop before EndCombo.
        std::optional<ModelAction> chosen;
        ImGui::SetNextItemWidth(ui.px(240));
        const std::string preview(i18n.t("offline_model.add_language"));
        // Applies to the next window, which is the list that opens: it may grow to 320 scaled
        // pixels in height and scrolls beyond that.
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, ui.px(320)));
        std::optional<theme::ControlOutline> outline(std::in_place, ui);
        const bool open = ImGui::BeginCombo("##offline-add-language", preview.c_str());
        outline.reset(); // not around the list that opens
        if (open) {
            for (const auto& pack : models.status->missing) {
                // ImGui hides what follows "##" but counts it in the item's identity, so two packs
                // with equal text stay separate entries.
                const std::string label = pack_label(i18n, pack) + "##" + pack.code;
                if (ImGui::Selectable(label.c_str(), false))
                    chosen = ModelAction{ModelAction::AddLanguage{pack.code}};
                ui.probes().record({"offline-model.add." + pack.code, ui::Role::Button, pack_label(i18n, pack),
                                    widgets::item_rect()});
            }
            // EndCombo may be called only when BeginCombo returned true, hence inside this branch.
            ImGui::EndCombo();
        }
        ui.probes().record({"offline-model.add-language", ui::Role::Button, preview, widgets::item_rect()});
        widgets::hint(ui, "offline-model.add-hint", i18n.t("offline_model.add_hint"));
        if (chosen && !action)
            action = std::move(chosen);
    }
    return action;
}

} // namespace app::widgets::offline_model
