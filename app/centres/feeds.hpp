// The service's feeds as the context and the shell use them: notifications
// (this file) and release and model update checks (updates.hpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/centres/updates.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/state/ui_state.hpp"
#include "core/config/account_settings.hpp"
#include "core/config/feed_settings.hpp"
#include "core/error/core_error.hpp"
#include "core/notifications/notification.hpp"

namespace app::notifications {

// What a fetch carries.
struct FetchRequest {
    std::string device_id;
    std::string version;
    std::string os;
    std::string locale;
    std::optional<std::string> token;
};

class NotificationCenter {
public:
    // Enabled, no fetch running and next_fetch reached (or never set).
    bool due(const core::config::NotificationSettings& settings, std::chrono::steady_clock::time_point now) const;
    // Starts fetching what is newer than the newest known notification.
    void fetch(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
               const core::config::NotificationSettings& settings, FetchRequest request);
    // Merges fetched notifications into the list and the record; the ones not
    // seen before. Critical ones also join the queue of critical notices.
    std::vector<core::notifications::RovidizNotification> poll(core::notifications::NotificationLedger& record);
    // The first critical notice was acknowledged.
    void dismiss_critical();

    std::vector<core::notifications::RovidizNotification> list;           // newest first
    bool open = false;                                                   // the notifications window
    std::vector<core::notifications::RovidizNotification> critical_queue; // in arrival order
    std::optional<std::chrono::steady_clock::time_point> next_fetch;
    bool fetching() const { return m_job.has_value(); }

private:
    std::optional<jobs::JobHandle<std::vector<core::notifications::RovidizNotification>>> m_job;
};

// Of a fetch's fresh notifications, the ones to announce as system
// notices: all of them, except when nothing had been seen before (a first
// start, or a lost ui state), when only the newest few are, so a feed's whole
// history does not pop up at once.
inline constexpr std::size_t first_start_notices = 3;
std::vector<core::notifications::RovidizNotification> to_announce(
    std::vector<core::notifications::RovidizNotification> fresh, std::int64_t seen_before);

} // namespace app::notifications
