// Reply records of the service's procedures, read with the wire rules: camelCase
// keys, every member optional, unknown members skipped, a member given twice or
// a null in a member's place fails the reply.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/wire/record.hpp"

namespace core::account {

// The body of a failed call.
struct ErrorBody {
    std::string code;
    std::string message;
    static Result<ErrorBody> from_wire(const wire::Value& value);
};

// Any object (or an empty array) acknowledges; its members are ignored.
struct Ack {
    static Result<Ack> from_wire(const wire::Value& value);
};

struct HeartbeatReply {
    bool ok = false;
    std::string min_supported_version;
    std::string latest_version;
    std::string update_message;
    static Result<HeartbeatReply> from_wire(const wire::Value& value);
};

struct AdAttribution {
    std::string label;
    std::string url;
    std::string info_url;
    std::string advertise_url;
    static Result<AdAttribution> from_wire(const wire::Value& value);
};

struct AdInfo {
    bool has_ad = false;
    std::string type;
    std::string image_url;
    std::string title;
    std::string text;
    std::string cta;
    std::string click_url;
    std::string impression_token;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string ad_key;
    AdAttribution attribution;
    std::uint32_t refresh_seconds = 0; // 0: none
    static Result<AdInfo> from_wire(const wire::Value& value);
};

struct Accepted {
    bool accepted = false;
    static Result<Accepted> from_wire(const wire::Value& value);
};

struct Reported {
    std::string status;
    static Result<Reported> from_wire(const wire::Value& value);
};

// The notification list, over the feed's own notification record.
template <wire::Record Notification>
struct Listed {
    std::vector<Notification> notifications;
    static Result<Listed> from_wire(const wire::Value& value) {
        Listed listed;
        TRY(wire::read_fields(value, "struct Listed", {{"notifications", wire::list(listed.notifications)}}));
        return listed;
    }
};

struct AuthData {
    std::string token;
    std::string refresh_token;
    std::string name;
    std::string surname;
    std::int64_t user_id = 0;
    std::string email;
    std::string role;
    std::string phone;
    std::string telegram_username;
    static Result<AuthData> from_wire(const wire::Value& value);
};

struct ExchangeResponse {
    AuthData data;
    static Result<ExchangeResponse> from_wire(const wire::Value& value);
};

struct RefreshResponse {
    std::string token;
    std::string refresh_token;
    std::int64_t user_id = 0;
    std::string email;
    std::string role;
    static Result<RefreshResponse> from_wire(const wire::Value& value);
};

struct User {
    std::int64_t id = 0;
    std::string name;
    std::string surname;
    std::string email;
    std::string avatar;
    std::string phone;
    std::string role;
    std::string telegram_username;
    std::string created_at;
    static Result<User> from_wire(const wire::Value& value);
};

struct Details {
    User user;
    std::string roles;
    static Result<Details> from_wire(const wire::Value& value);
};

struct UsageInfo {
    std::int64_t limit = 0; // negative: no limit
    std::int64_t used = 0;
    std::int64_t remaining = 0;
    static Result<UsageInfo> from_wire(const wire::Value& value);
    // used / limit clamped to 0..1; 0 when limit is below 1.
    float fraction() const;
};

struct Usage {
    std::map<std::string, UsageInfo> usage; // by document type, ascending
    static Result<Usage> from_wire(const wire::Value& value);
};

struct Device {
    std::string device_id;
    std::string name;
    std::string os;
    std::string first_seen_at;
    std::string last_seen_at;
    bool current = false;
    static Result<Device> from_wire(const wire::Value& value);
};

struct DeviceList {
    std::vector<Device> devices;
    std::int32_t limit = 0; // 0 or less: no limit
    static Result<DeviceList> from_wire(const wire::Value& value);
};

enum class DeletionOutcome : std::uint8_t { Deleted, WrongPassword, ReauthRequired, Admin, SignInAgain, Unavailable };

// The account deletion's result: an outcome the dialog explains, or the error
// unchanged.
Result<DeletionOutcome> classify_deletion(Result<wire::Value> result);

} // namespace core::account
