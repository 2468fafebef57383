// The service's notifications on screen: the header's bell with the unread
// count, the list of the notifications window, one entry of it, and the
// critical notice. They only draw and say what the user asked for; the shell
// carries it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"
#include "core/notifications/notification.hpp"

namespace app::widgets::notifications {

struct NotificationAction {
    struct Open {
        std::string link; // as RovidizNotification::link gave it
    };
    struct Dismiss {};
    std::variant<Open, Dismiss> value;
};

// The bell glyph alone for 0; otherwise the ringing bell, a space and the count.
std::string bell_label(std::uint64_t unread);
// True in the frame of a click. The count is drawn in the accent blue.
bool bell(ui::Ui& ui, const i18n::I18n& i18n, std::uint64_t unread);
// Every notification, largest id first as the list holds them, in a
// scrolling area; the empty text when there are none.
std::optional<NotificationAction> notification_list(ui::Ui& ui, const i18n::I18n& i18n,
                                                    const std::vector<core::notifications::RovidizNotification>& list);
// Title, body, the date and an Open link when the notification has one.
// `id` prefixes the probes.
std::optional<NotificationAction> entry(ui::Ui& ui, const i18n::I18n& i18n, std::string_view id,
                                        const core::notifications::RovidizNotification& notification);
// The body of the critical notice's dialog: a red heading, the entry and
// Close, which gives Dismiss.
std::optional<NotificationAction> critical_notice(ui::Ui& ui, const i18n::I18n& i18n,
                                                  const core::notifications::RovidizNotification& notification);

} // namespace app::widgets::notifications
