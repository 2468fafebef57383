// The service's notifications as the program holds them: the record, the
// query for newer ones, the two marks kept across runs and the link rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error/core_error.hpp"
#include "core/wire/value.hpp"

namespace core::notifications {

struct RovidizNotification {
    std::int64_t id = 0; // a larger id is a newer notification
    std::string title;
    std::string body;
    std::string url;
    std::string level;
    std::string created_at;
    std::string expires_at;

    // An object of the seven camelCase keys, or an array of the values in order.
    static Result<RovidizNotification> from_wire(const wire::Value& value);
    // The level is "critical" in any ASCII letter case, nothing added.
    bool critical() const;
    // The url when it may be offered.
    std::optional<std::string> link() const;
    friend bool operator==(const RovidizNotification&, const RovidizNotification&) = default;
};

// The link trimmed, when it is an absolute http or https URL with a host.
std::optional<std::string> safe_url(std::string_view link);

// The largest id of the list, not assumed sorted; 0 for none.
std::int64_t newest(const std::vector<RovidizNotification>& list);

// The marks of the ui state: the newest notification announced and the
// newest read. Only ever raised.
struct NotificationLedger {
    std::int64_t last_seen = 0;
    std::int64_t last_read = 0;
    bool operator==(const NotificationLedger&) const = default;
};

// Adds the reply's notifications the list lacks (the first of an id wins),
// keeps the list newest first and returns, in reply order, the added ones
// newer than anything announced before.
std::vector<RovidizNotification> merge(NotificationLedger& ledger, std::vector<RovidizNotification>& list,
                                       std::vector<RovidizNotification> reply);
// Notifications of the list above the read mark.
std::size_t unread(const NotificationLedger& ledger, const std::vector<RovidizNotification>& list);
// Raises the read mark to the newest of the list.
void mark_read(NotificationLedger& ledger, const std::vector<RovidizNotification>& list);

// The ListNotifications request body; keys come out sorted by name.
struct NotificationQuery {
    std::string after_id;
    std::string device_id;
    std::string version;
    std::string os;
    std::string locale;
    nlohmann::json to_json() const;
};

} // namespace core::notifications
