/*
 * Gives the dialogs one look: the text helpers all go through ui::text_block and differ only in
 * family, size and colour, while space adds an empty item of no width and scaled height.
 */
#include "app/dialogs/dialog.hpp"

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/widgets.hpp"

namespace app::dialogs {

void title(ui::Ui& ui, std::string_view id, std::string_view text, float points) {
    ui::text_block(ui, id, text, {.family = ui::Family::Strong, .points = points});
}

void weak_text(ui::Ui& ui, std::string_view id, std::string_view text) {
    ui::text_block(ui, id, text, {.colour = widgets::packed(ui.visuals().weak_text)});
}

void body_text(ui::Ui& ui, std::string_view id, std::string_view text) { ui::text_block(ui, id, text); }

void space(ui::Ui& ui, float points) { ImGui::Dummy(ImVec2(0, ui.px(points))); }

} // namespace app::dialogs
