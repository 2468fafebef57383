// One-line labels in a colour of their own, for the pack and model screens.
#pragma once

#include <string_view>

#include <imgui.h>

#include "app/ui/widgets.hpp"

namespace app::screens {

inline void coloured_label(ui::Ui& ui, std::string_view id, std::string_view text, ImU32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ui::label(ui, id, text);
    ImGui::PopStyleColor();
}

inline void weak_label(ui::Ui& ui, std::string_view id, std::string_view text) {
    coloured_label(ui, id, text, ImGui::GetColorU32(ImGuiCol_TextDisabled));
}

} // namespace app::screens
