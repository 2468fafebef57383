/*
 * Draws the notification bell, the scrolling list and the notice for a critical notification. The
 * list and the notice share entry() for the title, body, date and link of one notification.
 * Nothing is opened or dismissed here: clicks come back as a bool or a NotificationAction, and no
 * state is kept between frames.
 */
#include "app/widgets/notifications.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/widgets/dates.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::notifications {
namespace {

constexpr std::string_view bell_glyph = "\uE0CE";
constexpr std::string_view ringing_glyph = "\uE5E8";
constexpr std::string_view critical_glyph = "\uE4E0";

} // namespace

// With nothing unread the label is the bare bell; with 3 unread it is the ringing glyph, a space
// and "3". The number is not capped.
std::string bell_label(std::uint64_t unread) {
    if (unread == 0)
        return std::string(bell_glyph);
    return std::string(ringing_glyph) + " " + std::to_string(unread);
}

bool bell(ui::Ui& ui, const i18n::I18n& i18n, std::uint64_t unread) {
    const std::string label = bell_label(unread);
    // The push and the pop below test the same unchanged count, which keeps ImGui's colour stack
    // balanced.
    if (unread > 0)
        ImGui::PushStyleColor(ImGuiCol_Text, ui.visuals().dark ? IM_COL32(0x60, 0x9C, 0xFA, 0xFF)
                                                               : IM_COL32(0x25, 0x63, 0xEB, 0xFF));
    const bool clicked = ui::button(ui, "notifications.bell", label);
    if (unread > 0)
        ImGui::PopStyleColor();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(i18n.t("notifications.title")).c_str());
    return clicked;
}

// Every widget id is built from the given id, so two entries in one frame need different ids. A
// notification without a link draws no link and gives no action; an empty body takes no space.
std::optional<NotificationAction> entry(ui::Ui& ui, const i18n::I18n& i18n, std::string_view id,
                                        const core::notifications::RovidizNotification& notification) {
    const std::string prefix(id);
    ui::text_block(ui, prefix + ".title", notification.title, {.family = ui::Family::Strong});
    if (!notification.body.empty())
        ui::text_block(ui, prefix + ".body", notification.body);
    // One line at its own width, so the link can follow on the same row.
    const std::string date = format_date(notification.created_at);
    ui.fonts().add_text(date);
    // The width is measured in the same small font the date is drawn with; the extra 1 leaves
    // slack so that rounding does not wrap it.
    const float date_width = text_size(ui.font(ui::Family::Proportional, ui::text_size::small), date).x;
    ui::text_block(ui, prefix + ".date", date,
                   {.width = std::max(date_width + 1, 1.0f),
                    .points = ui::text_size::small,
                    .colour = packed(ui.visuals().weak_text)});
    std::optional<NotificationAction> action;
    if (const std::optional<std::string> link = notification.link()) {
        ImGui::SameLine();
        // All these links carry the same label, so the entry's prefix is pushed to keep their
        // ImGui ids apart.
        ImGui::PushID(prefix.c_str());
        if (form::small_link(ui, prefix + ".open", i18n.t("notifications.open")))
            action = NotificationAction{NotificationAction::Open{*link}};
        ImGui::PopID();
    }
    return action;
}

// Entries are numbered by position, so the first one's title is "notifications.0.title" and ids
// shift when the list changes. An empty list returns before the child region is begun, so no
// EndChild is owed.
std::optional<NotificationAction> notification_list(ui::Ui& ui, const i18n::I18n& i18n,
                                                    const std::vector<core::notifications::RovidizNotification>& list) {
    if (list.empty()) {
        hint(ui, "notifications.empty", i18n.t("notifications.empty"));
        return std::nullopt;
    }
    std::optional<NotificationAction> action;
    // ImGui requires EndChild whatever BeginChild returns, so the result is not tested and the
    // loop has no early return.
    ImGui::BeginChild("notifications.scroll");
    for (std::size_t n = 0; n < list.size(); ++n) {
        if (n > 0)
            ImGui::Separator();
        if (auto chosen = entry(ui, i18n, "notifications." + std::to_string(n), list[n]))
            action = std::move(chosen);
    }
    ImGui::EndChild();
    return action;
}

// Draws the red heading, then the full entry under the fixed id "critical.entry", so one notice
// per frame is expected. The close button is handled last, and its Dismiss replaces an Open from
// the link.
std::optional<NotificationAction> critical_notice(ui::Ui& ui, const i18n::I18n& i18n,
                                                  const core::notifications::RovidizNotification& notification) {
    ui::text_block(ui, "critical.title", std::string(critical_glyph) + "  " + notification.title,
                   {.family = ui::Family::Strong, .points = 20, .colour = IM_COL32(0xDC, 0x26, 0x26, 0xFF)});
    std::optional<NotificationAction> action = entry(ui, i18n, "critical.entry", notification);
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    if (ui::button(ui, "critical.close", i18n.t("common.close")))
        action = NotificationAction{NotificationAction::Dismiss{}};
    return action;
}

} // namespace app::widgets::notifications
