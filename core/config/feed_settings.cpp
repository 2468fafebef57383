/*
 * Binds the keys of [notifications], [panel] and [analytics] to their three records, one table for
 * each section.
 */
#include "core/config/feed_settings.hpp"

namespace core::config {

std::span<const Field<NotificationSettings>> RecordInfo<NotificationSettings>::fields() {
    static const Field<NotificationSettings> table[] = {
        field<&NotificationSettings::enabled>("enabled"),
        positive_field<&NotificationSettings::poll_secs>("poll_secs"),
    };
    return table;
}

std::span<const Field<PanelSettings>> RecordInfo<PanelSettings>::fields() {
    // The key "notifications" here is the number of entries the panel lists; it is separate from
    // the [notifications] section above.
    static const Field<PanelSettings> table[] = {
        field<&PanelSettings::min_window_width>("min_window_width"),
        field<&PanelSettings::width>("width"),
        usize_field<&PanelSettings::notifications>("notifications"),
    };
    return table;
}

std::span<const Field<AnalyticsSettings>> RecordInfo<AnalyticsSettings>::fields() {
    // The two members use different units: by default the heartbeat is 15 minutes, which is 900
    // seconds, against an idle time of 120 seconds.
    static const Field<AnalyticsSettings> table[] = {
        positive_field<&AnalyticsSettings::heartbeat_minutes>("heartbeat_minutes"),
        field<&AnalyticsSettings::idle_secs>("idle_secs"),
    };
    return table;
}

} // namespace core::config
