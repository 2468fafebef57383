/*
 * Draws the shell's service dialogs, each as one modal between begin and end. The functions keep
 * no state: they read what they are given, and return the buttons pressed in this frame for the
 * caller to act on. The tool dialog builds its catalog keys with tool_key, and the model dialog
 * picks its texts from the state of the offline models.
 */
#include "app/dialogs/service_dialogs.hpp"

#include <imgui.h>

#include "app/dialogs/dialog.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/job_view.hpp"
#include "app/widgets/form.hpp"
#include "app/ui/widgets.hpp"

namespace app::dialogs {
namespace {

constexpr std::string_view download_glyph = "\uE20C";
constexpr std::string_view languages_glyph = "\uEBB6";

} // namespace

WelcomeChoice welcome_dialog(ui::Ui& ui, const i18n::I18n& i18n) {
    WelcomeChoice choice;
    ui.modals().begin(ui, "welcome", 520);
    title(ui, "welcome.title", i18n.t("welcome.title"), 24);
    body_text(ui, "welcome.body", i18n.t("welcome.body"));
    space(ui, 12);
    ui::text_block(ui, "welcome.language", i18n.t("settings.language"),
                   {.colour = widgets::packed(ui.visuals().strong_text)});
    // The right edge in screen coordinates, taken before the first button because the space still
    // available depends on where the cursor stands.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    for (std::size_t n = 0; n < i18n::all_locales.size(); ++n) {
        const i18n::Locale locale = i18n::all_locales[n];
        const std::string_view name = i18n.native_name(locale);
        const std::string id = "welcome.locale." + std::string(i18n::locale_code(locale));
        if (n > 0) {
            // Wraps to a new row when the next button would pass the edge.
            ImGui::SameLine();
            // SameLine has put the cursor where the next button would start. With the edge at 500,
            // a start at 440 and a width of 80, the button would end at 520, so it moves to a new
            // row; at a width of 60 it ends exactly at 500 and stays.
            if (ImGui::GetCursorScreenPos().x + ui::button_size(ui, name).x > right)
                ImGui::NewLine();
        }
        // Worked out once and used for both the push and the pop, so the colour stack stays
        // balanced whatever the button does.
        const bool current = locale == i18n.locale;
        if (current)
            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (ui::button(ui, id, name))
            choice.locale = locale;
        if (current)
            ImGui::PopStyleColor();
    }
    space(ui, 12);
    weak_text(ui, "welcome.offline", i18n.t("welcome.offline"));
    space(ui, 24);
    if (widgets::primary_button(ui, "welcome.start", i18n.t("welcome.start")))
        choice.route = route::Route::Home;
    ImGui::SameLine();
    if (widgets::icon_button(ui, "welcome.ocr_languages", languages_glyph, i18n.t("welcome.ocr_languages")))
        choice.route = route::Route::Models;
    (void)ui.modals().end(ui);
    return choice;
}

ButtonOrClose fair_dialog(ui::Ui& ui, const i18n::I18n& i18n, core::FairLimit limit) {
    ButtonOrClose choice;
    ui.modals().begin(ui, "fair", 460);
    title(ui, "fair.title", i18n.t("fair.title"));
    // Any limit other than Minute gets the text for the day.
    weak_text(ui, "fair.body", i18n.t(limit == core::FairLimit::Minute ? "fair.minute" : "fair.day"));
    space(ui, 12);
    choice.action = widgets::primary_button(ui, "fair.api", i18n.t("fair.api"));
    ImGui::SameLine();
    choice.close = ui::button(ui, "fair.close", i18n.t("common.close"));
    // end stands on the left of the || so that it runs in every frame. On the right, a press of
    // the close button would skip it and leave the modal begun but not ended.
    choice.close = ui.modals().end(ui) || choice.close;
    return choice;
}

// Any tool other than LibreOffice gets the DjVuLibre word, so a third tool needs its own case
// here.
std::string_view tool_word(context::ToolDialog tool) {
    return tool == context::ToolDialog::LibreOffice ? "libreoffice" : "djvulibre";
}

// For LibreOffice and "title" this gives "tool.libreoffice_title". A new part needs a catalog
// entry for each tool.
std::string tool_key(context::ToolDialog tool, std::string_view part) {
    return "tool." + std::string(tool_word(tool)) + "_" + std::string(part);
}

ButtonOrClose tool_dialog(ui::Ui& ui, const i18n::I18n& i18n, context::ToolDialog tool) {
    ButtonOrClose choice;
    ui.modals().begin(ui, "tool", 460);
    title(ui, "tool.title", i18n.t(tool_key(tool, "title")));
    weak_text(ui, "tool.hint", i18n.t(tool_key(tool, "hint")));
    space(ui, 12);
    const std::string download = std::string(download_glyph) + "  " + std::string(i18n.t(tool_key(tool, "download")));
    choice.action = widgets::primary_button(ui, "tool.download", download);
    ImGui::SameLine();
    choice.close = ui::button(ui, "tool.close", i18n.t("common.close"));
    choice.close = ui.modals().end(ui) || choice.close;
    return choice;
}

ModelChoice model_dialog(ui::Ui& ui, const i18n::I18n& i18n, const offline_models::OfflineModels& models) {
    ModelChoice choice;
    const bool app_required = models.app_required().has_value();
    // A required app update outranks an available model update, and the plain prompt comes last.
    // The stem serves both texts: with an update available they are "offline_model.update_title"
    // and "offline_model.update_body".
    const std::string_view stem = app_required                ? "offline_model.app_required"
                                  : models.update_available() ? "offline_model.update"
                                                              : "offline_model.prompt";
    ui.modals().begin(ui, "model", 460);
    title(ui, "model.title", i18n.t(std::string(stem) + "_title"));
    weak_text(ui, "model.body", i18n.t(std::string(stem) + "_body"));
    space(ui, 12);
    // The progress line reads install_job without a test of its own, so installing() may be true
    // only while install_job is set.
    if (models.installing()) {
        widgets::job_view::progress(ui, "model.progress", i18n, models.install_job->handle);
        // This link only closes the dialog; nothing here stops the install.
        if (widgets::form::small_link(ui, "model.background", i18n.t("offline_model.background")))
            choice.close = true;
    } else {
        // The label tests the same conditions in the same order as the stem above, so that the
        // button matches the title.
        const std::string download = std::string(download_glyph) + "  " +
                                     std::string(i18n.t(app_required ? "offline_model.update_app"
                                                        : models.update_available() ? "offline_model.update"
                                                                                    : "offline_model.download"));
        // The action depends on app_required alone: a first download and a model update both
        // return Download.
        if (widgets::primary_button(ui, "model.download", download)) {
            if (app_required)
                choice.action = offline_models::ModelAction{offline_models::ModelAction::UpdateApp{}};
            else
                choice.action = offline_models::ModelAction{offline_models::ModelAction::Download{}};
        }
        ImGui::SameLine();
        choice.close = ui::button(ui, "model.later", i18n.t("common.later"));
    }
    // As in fair_dialog, end comes first so that it is never skipped.
    choice.close = ui.modals().end(ui) || choice.close;
    return choice;
}

} // namespace app::dialogs
