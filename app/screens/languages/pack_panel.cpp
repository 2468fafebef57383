/*
 * Draws the two import buttons and opens the native dialog within the same call as the click, so
 * the path comes back as the function's result and no state is kept between frames.
 */
#include "app/screens/languages/pack_panel.hpp"

#include <imgui.h>

#include "app/platform/platform.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::pack_panel {

std::optional<std::filesystem::path> import_buttons(ui::Ui& ui, const i18n::I18n& i18n) {
    std::optional<std::filesystem::path> chosen;
    const std::string zip = widgets::glyph(0xE958) + "  " + std::string(i18n.t("packs.import_zip"));
    const std::string folder = widgets::glyph(0xE256) + "  " + std::string(i18n.t("packs.import_folder"));
    if (ui::button(ui, "packs.import-zip", zip)) {
        platform::DialogSpec spec;
        spec.filters.push_back({std::string(i18n.t("packs.archive")), {"zip"}});
        chosen = ui.platform().dialogs().pick_file(spec);
    }
    // Wraps onto the next line when both do not fit.
    const float folder_width = ui::button_size(ui, folder).x;
    // After the ZIP button the cursor is on a new line, so the available width is the full one.
    // With 400 available, a ZIP button of 180 and a spacing of 8, 212 remain: a folder button of
    // 200 stays beside it, one of 220 wraps.
    if (ImGui::GetContentRegionAvail().x - ImGui::GetItemRectSize().x - ImGui::GetStyle().ItemSpacing.x >= folder_width)
        ImGui::SameLine();
    if (ui::button(ui, "packs.import-folder", folder))
        chosen = ui.platform().dialogs().pick_folder({});
    return chosen;
}

} // namespace app::widgets::pack_panel
