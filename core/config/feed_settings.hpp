// [notifications], [panel] and [analytics]: notification polling, the side
// panel's geometry, and the heartbeat schedule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/config/record.hpp"

namespace core::config {

struct NotificationSettings {
    bool enabled = false;
    std::uint64_t poll_secs = 0;
    friend bool operator==(const NotificationSettings&, const NotificationSettings&) = default;
};

struct PanelSettings {
    float min_window_width = 0; // logical pixels
    float width = 0;
    std::size_t notifications = 0; // how many the panel lists
    friend bool operator==(const PanelSettings&, const PanelSettings&) = default;
};

struct AnalyticsSettings {
    std::uint64_t heartbeat_minutes = 0;
    std::uint64_t idle_secs = 0;
    friend bool operator==(const AnalyticsSettings&, const AnalyticsSettings&) = default;
};

} // namespace core::config

CONFIG_RECORD(NotificationSettings);
CONFIG_RECORD(PanelSettings);
CONFIG_RECORD(AnalyticsSettings);
