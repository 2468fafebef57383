/*
 * Draws the account's devices in immediate mode and hands a click back as a value instead of
 * acting on it. device_list chooses between the spinner, the load button and the usage line with
 * its rows; device_row draws one row and raises a flag, which device_list turns into a Remove
 * action carrying that device's id. Nothing is kept between frames: the caller passes the list and
 * `busy` anew each time and carries out the action.
 */
#include "app/widgets/devices.hpp"

#include <fmt/format.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/dates.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::devices {
namespace {

constexpr ImU32 success_green = IM_COL32(22, 163, 74, 255);

// A rule across the available width only (ImGui's reaches the window's edges).
void separator(ui::Ui& ui) {
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y + spacing / 2), ImVec2(at.x + width, at.y + spacing / 2),
                                        ImGui::GetColorU32(ImGuiCol_Separator), ui.px(1));
    // Draw-list lines take no layout space, so this item is what moves the cursor on to the row
    // below.
    ImGui::Dummy(ImVec2(width, 1));
}

} // namespace

// Two devices with a limit of 5 fill "devices.used" with "2" and "5"; a limit of 0 picks the
// unlimited text instead.
std::string usage_line(const i18n::I18n& i18n, const DeviceList& list) {
    const std::string used = fmt::format("{}", list.devices.size());
    const std::string limit = fmt::format("{}", list.limit);
    return i18n.tf(list.limit < 1 ? "devices.used_unlimited" : "devices.used", {{"used", used}, {"limit", limit}});
}

// `remove` is only ever set, not cleared, so the caller must start it at false.
void device_row(ui::Ui& ui, const i18n::I18n& i18n, const Device& device, std::size_t index, bool busy, bool& remove) {
    const std::string id = fmt::format("devices.row.{}", index);
    const float row_left = ImGui::GetCursorScreenPos().x;
    const float row_right = row_left + ImGui::GetContentRegionAvail().x;
    const float top = ImGui::GetCursorScreenPos().y;

    // Right part first, so the left column knows where to stop.
    const std::string label(device.current ? i18n.t("devices.this_device") : i18n.t("devices.remove"));
    ui.fonts().add_text(label);
    ImFont* small = font_at(ui, ui::Family::Proportional, ui::text_size::small);
    const ImVec2 right_size = device.current ? text_size(small, label) : ui::button_size(ui, label);

    ImGui::BeginGroup();
    {
        RightEdge edge(row_right - right_size.x - ui.px(12));
        const std::string name(device.name.empty() ? std::string(i18n.t("devices.unnamed")) : device.name);
        ui::text_block(ui, id + ".name", name, {.family = ui::Family::Strong});
        const std::string seen = i18n.tf("devices.last_seen", {{"date", format_date(device.last_seen_at)}});
        hint(ui, id + ".seen", device.os + " \u00B7 " + seen);
    }
    ImGui::EndGroup();
    // After EndGroup the last item is the whole group, so this is the bottom of both text lines.
    // With top 100 and bottom 140, a right part 20 high starts at 110.
    const float bottom = ImGui::GetItemRectMax().y;
    const float centre_y = (top + bottom) / 2;
    // The right part is placed by absolute position; without returning here afterwards the next
    // row would follow the button instead of the left column.
    const ImVec2 after = ImGui::GetCursorScreenPos();

    if (device.current) {
        const ImVec2 at(row_right - right_size.x, centre_y - right_size.y / 2);
        draw_text(small, at, success_green, label);
        ui.probes().record({id + ".this", ui::Role::Text, label,
                            rect_of(at, ImVec2(at.x + right_size.x, at.y + right_size.y))});
    } else {
        ImGui::SetCursorScreenPos(ImVec2(row_right - right_size.x, centre_y - right_size.y / 2));
        if (ui::button(ui, id + ".remove", label, busy ? ui::Enabled::No : ui::Enabled::Yes))
            remove = true;
    }
    ImGui::SetCursorScreenPos(after);
}

std::optional<DeviceAction> device_list(ui::Ui& ui, const i18n::I18n& i18n, const std::optional<DeviceList>& list,
                                        bool busy) {
    if (!list) {
        if (busy) {
            ui::spinner(ui, 10, ImGui::GetColorU32(ImGuiCol_Text));
            ui.probes().record({"devices.spinner", ui::Role::Text, "", item_rect()});
            return std::nullopt;
        }
        if (ui::button(ui, "devices.load", i18n.t("devices.load")))
            return DeviceAction{DeviceAction::Load{}};
        return std::nullopt;
    }
    hint(ui, "devices.usage", usage_line(i18n, *list));
    std::optional<DeviceAction> action;
    for (std::size_t i = 0; i < list->devices.size(); ++i) {
        separator(ui);
        bool remove = false;
        device_row(ui, i18n, list->devices[i], i, busy, remove);
        // The first click wins, and the loop runs on so that the remaining rows are still drawn in
        // this frame.
        if (remove && !action)
            action = DeviceAction{DeviceAction::Remove{list->devices[i].device_id}};
    }
    return action;
}

} // namespace app::widgets::devices
