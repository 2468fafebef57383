/*
 * Draws a banner that names the configured AI provider, with an optional note and a link that
 * share its row where they fit. Whether the provider runs on this machine is decided once, and
 * that answer steers the name, the icon and the note. Texts are measured before they are drawn, so
 * each one can join the row or start a new one. Nothing is kept between frames: a click goes
 * straight back to the caller.
 */
#include "app/widgets/ai_status.hpp"

#include <algorithm>
#include <cfloat>
#include <string>

#include <imgui.h>

#include "app/i18n/i18n.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/region.hpp"
#include "core/ai/provider.hpp"

namespace app::widgets::ai_status {
namespace {

constexpr char32_t local_glyph = 0xE560; // a desktop computer

ImU32 accent(const ui::Ui& ui) {
    return ui.visuals().dark ? IM_COL32(0x60, 0x9C, 0xFA, 255) : IM_COL32(0x25, 0x63, 0xEB, 255);
}

// Keeps the next item, `width` pixels wide, on this row when it fits in what is left of it.
void next_on_row(ui::Ui& ui, float width) {
    // The region's edge is relative to the window and the item's rectangle to the screen, hence
    // the window position. With 100 pixels of room at scale 1, an item of 87 stays on the row and
    // one of 88 wraps.
    const float room = ImGui::GetContentRegionMax().x - (ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x);
    if (width + ui.px(12) < room)
        ImGui::SameLine(0, ui.px(10));
}

} // namespace

float line_width(ui::Ui& ui, std::string_view text, ui::Family family, float points) {
    ImFont* font = ui.font(family, points);
    // Without a loaded font the current ImGui font gives the measure.
    if (!font)
        return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, text.data(), text.data() + text.size()).x + 1;
}

std::string_view provider_key(std::string_view provider) {
    if (provider == "anthropic")
        return "ai.provider_anthropic";
    if (provider == "openai_compatible")
        return "ai.provider_openai";
    if (provider == "local")
        return "ai.provider_local";
    return "ai.provider_unknown";
}

bool runs_here(const core::config::AiSettings& settings) {
    return settings.provider == "local" && core::ai::is_local_url(settings.local_base_url);
}

void open_panel(ui::Ui& ui, std::string_view id) {
    const auto& v = ui.visuals();
    ui::begin_card(ui, id, {.margin = 18, .rounding = 10, .fill = packed(v.window_fill),
                            .stroke = packed(v.noninteractive.border.colour),
                            .stroke_width = v.noninteractive.border.width});
}

bool banner(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, const core::config::AiSettings& settings,
            std::string_view page_glyph) {
    const std::string base(id);
    const bool here = runs_here(settings);
    // A "local" server elsewhere is shown for what it is: a service on another machine.
    const std::string_view key =
        settings.provider == "local" && !here ? std::string_view("ai.provider_openai") : provider_key(settings.provider);
    const auto& v = ui.visuals();
    open_panel(ui, base);
    const std::string icon = here ? glyph(local_glyph) : std::string(page_glyph);
    ui::text_block(ui, base + ".icon", icon, {.width = ui.px(24), .points = 20, .colour = accent(ui)});
    ImGui::SameLine(0, ui.px(10));
    const std::string name(i18n.t(key));
    const float body = ui::text_size::body;
    ui::text_block(ui, base + ".name", name,
                   {.width = line_width(ui, name, ui::Family::Strong, body), .family = ui::Family::Strong});
    if (here) {
        const std::string note(i18n.t("ai.local_note"));
        const float width = line_width(ui, note, ui::Family::Proportional, body);
        next_on_row(ui, width);
        // A note wider than a whole row is held to the width that is left.
        ui::text_block(ui, base + ".note", note,
                       {.width = std::min(width, ImGui::GetContentRegionAvail().x), .colour = packed(v.weak_text)});
    }
    const std::string change(i18n.t("ai.change_provider"));
    next_on_row(ui, line_width(ui, change, ui::Family::Proportional, ui::text_size::small));
    // The click is only remembered here, because the card still has to be closed before returning.
    const bool clicked = form::small_link(ui, base + ".change", change);
    ui::end_card(ui);
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    return clicked;
}

} // namespace app::widgets::ai_status
