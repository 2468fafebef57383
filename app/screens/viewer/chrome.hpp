// What the viewer paints around its pages: one page (shadow, white paper,
// then its texture turned by the view rotation, or a spinner while it has
// none) and the status bar.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <imgui.h>

#include "app/i18n/i18n.hpp"
#include "app/screens/viewer/layout.hpp"
#include "app/screens/viewer/renderer.hpp"
#include "app/ui/ui.hpp"

namespace app::viewer::chrome {

enum class PageLook : std::uint8_t { Page, Thumbnail };

void page_shadow(ui::Ui& ui, ImDrawList& list, ImVec2 min, ImVec2 max, PageLook look);
// `texture` holds the unrotated page; it is drawn turned so that it covers the rectangle.
void paint_page(ui::Ui& ui, ImDrawList& list, const CachedTexture* texture, ImVec2 min, ImVec2 max,
                Rotation rotation, PageLook look);

struct StatusInfo {
    std::optional<std::filesystem::path> path;
    std::size_t page = 0;
    std::size_t page_count = 0;
    float zoom = 1;
    bool view_only = false;
};

// "125%": the zoom times 100 without decimals.
std::string zoom_label(float zoom);
void status_bar(ui::Ui& ui, const i18n::I18n& i18n, const StatusInfo& info);

} // namespace app::viewer::chrome
