/*
 * Draws a centred card that explains which tool is missing for a file, and returns the buttons
 * pressed in this frame; the caller does the download or the new check. The texts come from the
 * same tool_key as the tool dialog, and install_command decides whether a command with a copy
 * button is shown. The card's height is known only once its content is laid out, so its background
 * is drawn last but placed underneath.
 */
#include "app/dialogs/tool_missing.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "app/dialogs/service_dialogs.hpp"
#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/region.hpp"

namespace app::dialogs {
namespace {

constexpr std::string_view notice_glyph = "\uE596";
constexpr std::string_view copy_glyph = "\uE1CA";
constexpr std::string_view download_glyph = "\uE20C";
constexpr std::string_view again_glyph = "\uE036";

} // namespace

// Without a command, as for LibreOffice, tool_missing leaves out the whole install block.
std::optional<std::string_view> install_command(context::ToolDialog tool) {
    if (tool == context::ToolDialog::DjVuLibre)
        return "sudo apt install djvulibre-bin";
    return std::nullopt;
}

// The match is exact, including case: "LibreOffice" is found, while "libreoffice", the form
// tool_word gives, returns nullopt.
std::optional<context::ToolDialog> tool_from_name(std::string_view name) {
    if (name == "LibreOffice")
        return context::ToolDialog::LibreOffice;
    if (name == "DjVuLibre")
        return context::ToolDialog::DjVuLibre;
    return std::nullopt;
}

ToolMissingChoice tool_missing(ui::Ui& ui, const i18n::I18n& i18n, context::ToolDialog tool,
                               const std::filesystem::path& file) {
    ToolMissingChoice choice;
    const auto& v = ui.visuals();
    ImGui::BeginChild("tool_missing", ImVec2(0, 0), false, ImGuiWindowFlags_None);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // The gap above the card is 12% of the height, rounded to 1/32 of a pixel, but at least 24
    // points. A height of 805 gives 96.6, rounded to 96.59375; at a scale of 1, a height of 150
    // gives 18 and so becomes 24.
    const float top = std::max(ui.px(24), std::round(avail.y * 0.12f * 32) / 32);
    ImGui::Dummy(ImVec2(0, top));
    const float card = std::min(avail.x, ui.px(520));
    const float pad = ui.px(18);
    // At a scale of 1, a width of 900 leaves 190 on each side of the 520 wide card. In a narrower
    // area the card takes the full width and the offset is 0.
    const ImVec2 origin(ImGui::GetCursorScreenPos().x + std::max(0.0f, (avail.x - card) / 2), ImGui::GetCursorScreenPos().y);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Channel 1 takes the content and channel 0 the background; merging puts them in channel
    // order, so the content ends up on top. The split must be matched by ChannelsMerge before the
    // child ends.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + pad, origin.y + pad));
    ImGui::BeginGroup();
    const float inner = card - 2 * pad;
    widgets::RightEdge edge(origin.x + pad + inner);
    // The spec is taken by value, so width and alignment are set on a copy, and each caller gives
    // only its font, size or colour.
    const auto centred = [&](std::string_view id, std::string_view text, ui::TextBlockSpec spec) {
        spec.width = inner;
        spec.align = ui::TextAlign::Centre;
        ui::text_block(ui, id, text, spec);
    };
    centred("tool_missing.icon", notice_glyph, {.points = 52, .colour = widgets::packed(v.accent)});
    centred("tool_missing.title", i18n.t(tool_key(tool, "title")), {.family = ui::Family::Strong, .points = 19});
    centred("tool_missing.file", files::file_name(file), {.colour = widgets::packed(v.weak_text)});
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    ui::text_block(ui, "tool_missing.hint", i18n.t(tool_key(tool, "hint")), {.width = inner});
    if (const auto command = install_command(tool)) {
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        ui::text_block(ui, "tool_missing.install", i18n.t("tool.install_command"),
                       {.width = inner, .colour = widgets::packed(v.weak_text)});
        ui::text_block(ui, "tool_missing.command", *command,
                       {.family = ui::Family::Monospace, .points = ui::text_size::monospace,
                        .colour = widgets::packed(v.strong_text)});
        ImGui::SameLine();
        if (widgets::tool_button(ui, "tool_missing.copy", copy_glyph, i18n.t("common.copy"), false))
            ui.platform().set_clipboard(*command);
    }
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    ui::text_block(ui, "tool_missing.license", i18n.t(tool_key(tool, "license")),
                   {.width = inner, .points = ui::text_size::small, .colour = widgets::packed(v.weak_text)});
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    const std::string download = std::string(download_glyph) + "  " + std::string(i18n.t(tool_key(tool, "download")));
    choice.download = widgets::primary_button(ui, "tool_missing.download", download);
    ImGui::SameLine();
    const std::string again = std::string(again_glyph) + "  " + std::string(i18n.t("tool.check_again"));
    choice.check_again = ui::button(ui, "tool_missing.check_again", again);
    ImGui::EndGroup();
    // Right after EndGroup the last item is the whole group, so this is the bottom of all the
    // content plus the padding. Another item drawn in between would change the answer.
    const float bottom = ImGui::GetItemRectMax().y + pad;

    draw->ChannelsSetCurrent(0);
    const float rounding = ui.px(10);
    draw->AddRectFilled(origin, ImVec2(origin.x + card, bottom), widgets::packed(v.window_fill), rounding);
    draw->AddRect(origin, ImVec2(origin.x + card, bottom), widgets::packed(v.noninteractive.border.colour), rounding, 0,
                  std::max(1.0f, v.noninteractive.border.width));
    draw->ChannelsMerge();
    // Shapes added to the draw list do not move the cursor, so it is set to the card's bottom edge
    // by hand. The empty item then makes the child's content include the card's lower padding and
    // a margin of 24 points when it scrolls.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, bottom));
    ImGui::Dummy(ImVec2(card, ui.px(24)));
    ImGui::EndChild();
    return choice;
}

} // namespace app::dialogs
