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

// What one ListNotifications reply may bring: a longer body is refused whole
// (the caller caps the read), past the entry count only the newest are kept,
// and a longer text is cut to the character count.
inline constexpr std::size_t max_feed_bytes = 1024 * 1024;
inline constexpr std::size_t max_feed_entries = 200;
inline constexpr std::size_t max_feed_text = 4000;

// The `notifications` of a reply object (none when the key is missing), in
// reply order. An element that is no notification is skipped; a url longer
// than max_feed_text is dropped rather than cut into another link.
Result<std::vector<RovidizNotification>> read_feed(const wire::Value& reply);

// The link trimmed, when it is an absolute http or https URL with a host
// right after "//" and no white space or control character inside. The one
// check of every outside link: what it gives back is what the opener hands on.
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
