// A responsive grid of large selectable cards (icon, title, description)
// from which the user picks one kind of task. The owning screen keeps the
// selection; the grid reports the card clicked in this frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/ui/ui.hpp"
#include "app/widgets/home_cards.hpp"

namespace app::widgets::task_card {

using ui::Ui;

// Texts already translated by the caller; `icon` is one glyph of the icon font.
struct CardSpec {
    std::string icon, title, description;
};

struct CardResponse {
    bool clicked = false;
    bool hovered = false;
};

struct TaskCard {
    std::string icon;
    home_cards::Clamped title, description;
    float width = 0; // pixels

    // Texts wrapped at the width left beside the 52 pt icon box.
    static TaskCard layout(Ui& ui, std::string_view icon, std::string_view title, std::string_view description,
                           float width);
    // `id` names its probe (role Card, selected as given).
    static CardResponse show(const TaskCard& card, Ui& ui, std::string_view id, float height, bool selected);
};

// floor(width / minimum), at least 1 and at most max(maximum, 1).
int columns_for(float width, float minimum, int maximum);

// Probes "ID.N" for each card. Widths in points.
std::optional<std::size_t> card_grid(Ui& ui, std::string_view id, const std::vector<CardSpec>& specs,
                                     std::optional<std::size_t> selected, float minimum_width, int maximum_columns);

} // namespace app::widgets::task_card
