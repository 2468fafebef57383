// The frame of every full-page screen: a vertical scroll area over the
// whole central area holding one centred column of at most 920 pt, with
// 24 pt above and below. The content function runs once per frame inside the
// column and its value comes back to the caller.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

#include <imgui.h>

#include "app/ui/probe.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::page {

inline constexpr float max_column = 920; // points

struct Column {
    float width = 0;  // pixels
    float margin = 0; // pixels on each side
};
// The column in an area `available` pixels wide.
inline Column column_for(const ui::Ui& ui, float available) {
    float width = std::min(available, ui.px(max_column));
    float margin = std::max(0.0f, std::round((available - width) / 2 * 32.0f) / 32.0f);
    return {width, margin};
}

template <typename Content>
auto page(ui::Ui& ui, Content&& content) -> std::invoke_result_t<Content&, ui::Ui&> {
    ImGui::BeginChild("page", ImVec2(0, 0), false, ImGuiWindowFlags_None);
    Column column = column_for(ui, ImGui::GetContentRegionAvail().x);
    ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x + column.margin, start.y));
    ImGui::BeginGroup();
    std::optional<RightEdge> edge;
    edge.emplace(start.x + column.margin + column.width);
    ImGui::Dummy(ImVec2(column.width, ui.px(24)));
    auto finish = [&] {
        ImGui::Dummy(ImVec2(column.width, ui.px(24)));
        edge.reset();
        ImGui::EndGroup();
        ui.probes().record({"page.column", ui::Role::Panel, {}, item_rect()});
        ImGui::EndChild();
    };
    if constexpr (std::is_void_v<std::invoke_result_t<Content&, ui::Ui&>>) {
        content(ui);
        finish();
    } else {
        auto value = content(ui);
        finish();
        return value;
    }
}

} // namespace app::widgets::page
