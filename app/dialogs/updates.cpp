/*
 * Draws the updates dialog and the unsupported-version notice afresh each frame and hands back
 * what was pressed in that frame; opening links, updating models and quitting are left to the
 * caller. update_dialog puts program_card and the list of models into a modal, and its controls
 * write to one choice that starts as None, so a later control overrides an earlier one. The notice
 * comes as a centred page or as a strip; both fill in the same RequiredText, but only the page
 * offers to quit.
 */
#include "app/dialogs/updates.hpp"

#include <cmath>

#include "app/dialogs/dialog.hpp"
#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/brand.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/region.hpp"

namespace app::dialogs {
namespace {

// A code point from Unicode's private use area, so it shows as a picture only with a font that
// maps it.
constexpr std::string_view download_glyph = "\uE20C";

void coloured(ui::Ui& ui, std::string_view id, std::string_view text, ui::Premultiplied colour) {
    ui::text_block(ui, id, text, {.colour = widgets::packed(colour)});
}

// The card's height is known only once its contents are laid out, yet its background must lie
// beneath them. So the contents go to channel 1 first, the background to channel 0 afterwards, and
// the merge puts 0 below 1.
void program_card(ui::Ui& ui, const i18n::I18n& i18n, const core::release::AppRelease& offer, UpdateChoice& choice) {
    const auto& v = ui.visuals();
    const float pad = ui.px(18);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + pad, origin.y + pad));
    // The group makes GetItemRectMax, after EndGroup, report the bounds of everything inside
    // rather than of the last item.
    ImGui::BeginGroup();
    {
        widgets::RightEdge edge(origin.x + width - pad);
        coloured(ui, "updates.app", i18n.tf("updates.app_available", {{"version", offer.version}}), v.strong_text);
        if (offer.size)
            coloured(ui, "updates.app_size", files::human_size(i18n, *offer.size), v.weak_text);
        space(ui, 12);
        if (widgets::icon_button(ui, "updates.download", download_glyph, i18n.t("updates.download")))
            choice = {UpdateChoice::Kind::OpenLink, offer.url};
    }
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y + pad;
    draw->ChannelsSetCurrent(0);
    draw->AddRectFilled(origin, ImVec2(origin.x + width, bottom), widgets::packed(v.window_fill), ui.px(10));
    draw->AddRect(origin, ImVec2(origin.x + width, bottom), widgets::packed(v.noninteractive.border.colour), ui.px(10),
                  0, std::max(1.0f, v.noninteractive.border.width));
    draw->ChannelsMerge();
    // Steps past the bottom padding. The empty item then makes ImGui count the moved cursor into
    // the content size.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, bottom));
    ImGui::Dummy(ImVec2(width, 0));
}

} // namespace

UpdateChoice update_dialog(ui::Ui& ui, const i18n::I18n& i18n, const core::updates::UpdateReport& report) {
    UpdateChoice choice;
    const auto& v = ui.visuals();
    ui.modals().begin(ui, "updates", 520);
    title(ui, "updates.title", i18n.t("updates.title"));
    if (report.app) {
        space(ui, 12);
        program_card(ui, i18n, *report.app, choice);
    }
    if (!report.models.empty()) {
        space(ui, 12);
        coloured(ui, "updates.models", i18n.t("updates.models"), v.strong_text);
        for (std::size_t n = 0; n < report.models.size(); ++n) {
            const auto& check = report.models[n];
            // The index keeps ids distinct even when two models share a name.
            const std::string id = "updates.model." + std::to_string(n);
            std::string sizes = files::human_size(i18n, check.local_size);
            if (check.remote.size)
                sizes += " \u2192 " + files::human_size(i18n, *check.remote.size);
            // Taken before the group, which moves the cursor; the sizes and the next row are
            // placed from these.
            const float left = ImGui::GetCursorScreenPos().x;
            const float right = left + ImGui::GetContentRegionAvail().x;
            const float top = ImGui::GetCursorScreenPos().y;
            ImGui::BeginGroup();
            ui::label(ui, id + ".name", check.name);
            coloured(ui, id + ".code", check.code, v.weak_text);
            ImGui::EndGroup();
            const float bottom = ImGui::GetItemRectMax().y;
            // Right-aligned on the name's line: with the edge at 600 and text 90 wide, it starts
            // at 510.
            ImGui::SetCursorScreenPos(ImVec2(right - ImGui::CalcTextSize(sizes.c_str()).x, top));
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(widgets::packed(v.weak_text)));
            ui::label(ui, id + ".sizes", sizes);
            ImGui::PopStyleColor();
            // The next row starts below the taller column: if the code line ends at 140 and the
            // sizes at 118, it starts at 140.
            ImGui::SetCursorScreenPos(ImVec2(left, std::max(bottom, ImGui::GetItemRectMax().y)));
            ImGui::Dummy(ImVec2(0, 0));
        }
    }
    space(ui, 24);
    // SameLine belongs to this branch, so without models Later begins the row itself.
    if (!report.models.empty()) {
        if (widgets::primary_button(ui, "updates.update_all", i18n.t("updates.update_all")))
            choice = {UpdateChoice::Kind::UpdateModels, {}};
        ImGui::SameLine();
    }
    if (ui::button(ui, "updates.later", i18n.t("common.later")))
        choice = {UpdateChoice::Kind::Later, {}};
    ImGui::SameLine();
    // SameLine comes first so that the space left on this row can be measured. With 80 left and a
    // button 110 wide, NewLine sends Dismiss to the next row.
    if (ImGui::GetContentRegionAvail().x < ui::button_size(ui, i18n.t("updates.dismiss")).x)
        ImGui::NewLine();
    if (ui::button(ui, "updates.dismiss", i18n.t("updates.dismiss")))
        choice = {UpdateChoice::Kind::Dismiss, {}};
    // A dialog closed by other means becomes Later, but a button pressed in the same frame keeps
    // its own choice.
    if (ui.modals().end(ui) && choice.kind == UpdateChoice::Kind::None)
        choice = {UpdateChoice::Kind::Later, {}};
    return choice;
}

RequiredChoice update_required(ui::Ui& ui, const i18n::I18n& i18n, const RequiredText& text,
                               std::optional<ImTextureID> mark) {
    RequiredChoice choice;
    const auto& v = ui.visuals();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // Starts a quarter of the way down, rounded to 1/32 of a pixel: a height of 700.3 gives
    // 175.075, then 175.0625.
    ImGui::Dummy(ImVec2(0, std::round(avail.y / 4 * 32) / 32));
    // The column is centred and never wider than the window: with 1200 available and px(520)
    // giving 520, it starts 340 in.
    const float width = std::min(avail.x, ui.px(520));
    const float left = ImGui::GetCursorScreenPos().x + (avail.x - width) / 2;
    // Sets the cursor's x for each line, because ImGui returns it to the left margin after an
    // item. The spec is a copy, so width and alignment can be overwritten here.
    const auto centred = [&](std::string_view id, std::string_view line, ui::TextBlockSpec spec) {
        ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
        spec.width = width;
        spec.align = ui::TextAlign::Centre;
        ui::text_block(ui, id, line, spec);
    };
    const float mark_size = ui.px(brand::mark_points);
    ImGui::SetCursorScreenPos(ImVec2(left + (width - mark_size) / 2, ImGui::GetCursorScreenPos().y));
    // Without a texture an empty item of the same size holds the place, so the text below does not
    // move.
    if (mark)
        ImGui::Image(*mark, ImVec2(mark_size, mark_size));
    else
        ImGui::Dummy(ImVec2(mark_size, mark_size));
    space(ui, 12);
    centred("required.title", i18n.t("updates.required_title"), {.family = ui::Family::Strong, .points = 24});
    centred("required.body",
            i18n.tf("updates.required_body", {{"version", text.required}, {"current", text.current}}), {});
    if (text.message)
        centred("required.message", *text.message, {.colour = widgets::packed(v.weak_text)});
    space(ui, 12);
    const std::string update(i18n.t("updates.required_update"));
    const std::string quit(i18n.t("updates.required_quit"));
    // An estimate of the button row: the update label, an allowance of 120 for the rest of that
    // button and the gap, and the quit button. A row wider than the column starts at its left
    // edge, not outside it.
    const float row = ImGui::CalcTextSize(update.c_str()).x + ui.px(120) + ui::button_size(ui, quit).x;
    ImGui::SetCursorScreenPos(ImVec2(left + std::max(0.0f, (width - row) / 2), ImGui::GetCursorScreenPos().y));
    choice.download = widgets::primary_button(ui, "required.update", update);
    ImGui::SameLine();
    choice.quit = ui::button(ui, "required.quit", quit);
    return choice;
}

// Has no quit button, so `quit` stays false in the returned choice.
RequiredChoice update_required_banner(ui::Ui& ui, const i18n::I18n& i18n, const RequiredText& text) {
    RequiredChoice choice;
    const auto& v = ui.visuals();
    space(ui, 6);
    ui::text_block(ui, "required.banner.title", i18n.t("updates.required_title"),
                   {.family = ui::Family::Strong, .colour = widgets::packed(v.strong_text)});
    ui::text_block(ui, "required.banner.body",
                   i18n.tf("updates.required_body", {{"version", text.required}, {"current", text.current}}),
                   {.colour = widgets::packed(v.weak_text)});
    if (text.message)
        coloured(ui, "required.banner.message", *text.message, v.weak_text);
    choice.download = widgets::icon_button(ui, "required.banner.update", download_glyph, i18n.t("updates.required_update"));
    space(ui, 6);
    return choice;
}

} // namespace app::dialogs
