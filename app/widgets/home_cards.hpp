// The cards of the home screen, reused by list-like screens: a clickable
// surface, an icon badge, the responsive grid of quick-action tiles, the
// file row with its icon buttons, text clamped to a few rows with "…", and
// how old a file is in words. Sizes in points, colours premultiplied.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/ui/colour.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"

namespace app::i18n {
struct I18n;
}

namespace app::widgets::home_cards {

using ui::Premultiplied;
using ui::Ui;

struct Tile {
    std::string icon, title, hint;
    Premultiplied color;
};

struct RowButton {
    std::string icon, label;
    bool enabled = true;
};

struct ListRow {
    std::string icon;
    Premultiplied color;
    std::string name, folder, meta;
    bool enabled = true;
};

struct SurfaceStyle {
    theme::Stroke stroke, hover_stroke;
    Premultiplied fill, hover_fill;
    float left = 0, right = 0, top = 0, bottom = 0; // inner margin
};

struct SurfaceResponse {
    bool hovered = false;
    bool clicked = false;
};

// A card that senses clicks; `content` draws inside its margin.
SurfaceResponse surface(Ui& ui, std::string_view id, const SurfaceStyle& style, const std::function<void()>& content);
void badge(Ui& ui, std::string_view id, std::string_view glyph, Premultiplied glyph_colour, Premultiplied fill, float size);

// floor(width / 200) kept within 1..4.
int tile_columns(float width_points);
// The index of the tile clicked this frame.
std::optional<std::size_t> tile_grid(Ui& ui, std::string_view id, const std::vector<Tile>& tiles);

struct RowResponse {
    std::optional<std::size_t> button; // clicked this frame
    bool clicked = false;
};
RowResponse list_row(Ui& ui, std::string_view id, const ListRow& row, const std::vector<RowButton>& buttons);

// Text wrapped at `width` pixels, at most `max_rows` rows, the overflow
// replaced by "…"; one row breaks inside words.
struct Clamped {
    std::vector<std::string> rows;
    ImFont* font = nullptr;
    ImU32 colour = 0;
    ImVec2 size;
    bool clamped = false;
    void draw(ImVec2 at) const;
};
Clamped clamped(std::string_view text, ImFont* font, ImU32 colour, float width, std::size_t max_rows);

// Mixed towards white by 0.3 in the dark theme.
Premultiplied tint(Premultiplied colour, bool dark);

struct Age {
    enum class Unit : std::uint8_t { Now, Minutes, Hours, Days, Months, Years };
    Unit unit = Unit::Now;
    std::uint64_t n = 0;
    bool operator==(const Age&) const = default;

    static Age of(std::uint64_t elapsed_seconds);
    std::string text(const i18n::I18n& i18n) const;
};

} // namespace app::widgets::home_cards
