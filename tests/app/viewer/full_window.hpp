// Test-only: a frame's drawing inside one undecorated window filling the harness's display.
#pragma once

#include <imgui.h>

namespace app::viewer::testing {

template <typename Draw>
void in_full_window(const char* name, Draw draw) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1240, 820));
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration);
    draw();
    ImGui::End();
}

} // namespace app::viewer::testing
