// Small drawing helpers the settings cards share.
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>

#include "app/ui/ui.hpp"

namespace app::screens::settings {

inline void space(ui::Ui& ui, float points) { ImGui::Dummy(ImVec2(0, ui.px(points))); }

// The glyph, two spaces and the text.
inline std::string icon_text(std::string_view icon, std::string_view text) {
    std::string out(icon);
    out += "  ";
    out += text;
    return out;
}

} // namespace app::screens::settings
