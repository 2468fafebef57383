/*
 * Draws pages and the status row at computed screen positions and keeps no state of its own
 * between frames. paint_page lays down shadow, white paper and texture in that order, and
 * corners_of turns the page merely by choosing texture coordinates, so no pixels are rotated.
 * status_bar builds one string for each end of its row, draws both and records them as probes with
 * the rectangles they occupy.
 */
#include "app/screens/viewer/chrome.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/widgets/region.hpp"

namespace app::viewer::chrome {
namespace {

// Texture corners for the screen corners top-left, top-right, bottom-right, bottom-left.
std::array<ImVec2, 4> corners_of(Rotation rotation) {
    // With Deg90 the screen's top-left corner samples (0, 1), the texture's bottom-left, and the
    // top-right corner samples (0, 0), so the page appears turned a quarter clockwise.
    switch (rotation) {
    case Rotation::Deg90:
        return {ImVec2(0, 1), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1)};
    case Rotation::Deg180:
        return {ImVec2(1, 1), ImVec2(0, 1), ImVec2(0, 0), ImVec2(1, 0)};
    case Rotation::Deg270:
        return {ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1), ImVec2(0, 0)};
    case Rotation::Deg0:
        break;
    }
    return {ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1)};
}

} // namespace

void page_shadow(ui::Ui& ui, ImDrawList& list, ImVec2 min, ImVec2 max, PageLook look) {
    bool thumbnail = look == PageLook::Thumbnail;
    // Alpha is 110 on a dark theme and 38 on a light one, because a faint black shadow would
    // vanish against a dark background.
    ImU32 colour = IM_COL32(0, 0, 0, ui.visuals().dark ? 110 : 38);
    ui::shadow(list, min, max, ImVec2(0, ui.px(thumbnail ? 1.0f : 3.0f)), ui.px(thumbnail ? 4.0f : 14.0f), 0, colour,
               ui.px(2));
}

void paint_page(ui::Ui& ui, ImDrawList& list, const CachedTexture* texture, ImVec2 min, ImVec2 max,
                Rotation rotation, PageLook look) {
    page_shadow(ui, list, min, max, look);
    list.AddRectFilled(min, max, IM_COL32(255, 255, 255, 255));
    if (!texture || !texture->texture) {
        ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
        // The spinner is placed through the layout cursor, unlike the paper and the texture, so
        // the caller's cursor position is saved here and put back afterwards.
        ImVec2 saved = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(centre.x - ui.px(12), centre.y - ui.px(12)));
        ui::spinner(ui, 12, ImGui::GetColorU32(ImGuiCol_Text));
        ImGui::SetCursorScreenPos(saved);
        return;
    }
    auto uv = corners_of(rotation);
    // The screen corners run clockwise from the top-left, the same order as in corners_of; pairing
    // them differently would mirror or twist the page.
    list.AddImageQuad(texture->texture.id(), min, ImVec2(max.x, min.y), max, ImVec2(min.x, max.y), uv[0], uv[1], uv[2],
                      uv[3]);
}

std::string zoom_label(float zoom) {
    return fmt::format("{:.0f}%", static_cast<double>(zoom) * 100.0);
}

void status_bar(ui::Ui& ui, const i18n::I18n& i18n, const StatusInfo& info) {
    ImFont* font = widgets::font_at(ui, ui::Family::Proportional, ui::text_size::small);
    ImU32 weak = widgets::packed(ui.visuals().weak_text);
    float height = ImGui::GetFrameHeight();
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float width = ImGui::GetContentRegionAvail().x;
    float text_y = origin.y + (height - font->FontSize) / 2;
    std::string name = info.path ? files::file_name(*info.path) : std::string();
    std::string left = fmt::format("\uE702  {}", name);
    if (info.view_only)
        left += fmt::format("    \uE220  {}", i18n.t("viewer.view_only"));
    // info.page counts from zero, so the first of 12 pages is shown as 1 with a total of 12.
    std::string page = i18n.tf("viewer.status_page", {{"current", std::to_string(info.page + 1)},
                                                      {"total", std::to_string(info.page_count)}});
    std::string right = fmt::format("{}  \u00B7  {}", page, zoom_label(info.zoom));
    ui.fonts().add_text(left);
    ui.fonts().add_text(right);
    widgets::draw_text(font, ImVec2(origin.x, text_y), weak, left);
    ImVec2 right_size = widgets::text_size(font, right);
    ImVec2 right_at(origin.x + width - right_size.x, text_y);
    widgets::draw_text(font, right_at, weak, right);
    ui.probes().record({"viewer-status-file", ui::Role::Text, left,
                        widgets::rect_of(ImVec2(origin.x, text_y), ImVec2(origin.x + widgets::text_size(font, left).x,
                                                                          text_y + font->FontSize))});
    ui.probes().record({"viewer-status-page", ui::Role::Text, right,
                        widgets::rect_of(right_at, ImVec2(right_at.x + right_size.x, right_at.y + right_size.y))});
    // The texts are placed by position alone; this item claims the full width and one frame height
    // for the layout.
    ImGui::Dummy(ImVec2(width, height));
}

} // namespace app::viewer::chrome
