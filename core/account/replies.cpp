#include "core/account/replies.hpp"

#include <algorithm>

namespace core::account {

using namespace core::wire;

Result<ErrorBody> ErrorBody::from_wire(const Value& value) {
    ErrorBody body;
    TRY(read_fields(value, "struct ErrorBody", {{"code", wire::text(body.code)}, {"message", wire::text(body.message)}}));
    return body;
}

Result<Ack> Ack::from_wire(const Value& value) {
    const Array* array = value.as_array();
    TRY(expect(value, "struct Ack", value.as_object() || (array && array->empty())));
    return Ack{};
}

Result<HeartbeatReply> HeartbeatReply::from_wire(const Value& value) {
    HeartbeatReply reply;
    TRY(read_fields(value, "struct HeartbeatReply",
                    {{"ok", flag(reply.ok)},
                     {"minSupportedVersion", wire::text(reply.min_supported_version)},
                     {"latestVersion", wire::text(reply.latest_version)},
                     {"updateMessage", wire::text(reply.update_message)}}));
    return reply;
}

Result<AdAttribution> AdAttribution::from_wire(const Value& value) {
    AdAttribution attribution;
    TRY(read_fields(value, "struct AdAttribution",
                    {{"label", wire::text(attribution.label)},
                     {"url", wire::text(attribution.url)},
                     {"infoUrl", wire::text(attribution.info_url)},
                     {"advertiseUrl", wire::text(attribution.advertise_url)}}));
    return attribution;
}

Result<AdInfo> AdInfo::from_wire(const Value& value) {
    AdInfo ad;
    TRY(read_fields(value, "struct AdInfo",
                    {{"hasAd", flag(ad.has_ad)},
                     {"type", wire::text(ad.type)},
                     {"imageUrl", wire::text(ad.image_url)},
                     {"title", wire::text(ad.title)},
                     {"text", wire::text(ad.text)},
                     {"cta", wire::text(ad.cta)},
                     {"clickUrl", wire::text(ad.click_url)},
                     {"impressionToken", wire::text(ad.impression_token)},
                     {"width", int32(ad.width)},
                     {"height", int32(ad.height)},
                     {"adKey", wire::text(ad.ad_key)},
                     {"attribution", record(ad.attribution)},
                     {"refreshSeconds", uint32(ad.refresh_seconds)}}));
    return ad;
}

Result<Accepted> Accepted::from_wire(const Value& value) {
    Accepted reply;
    TRY(read_fields(value, "struct Accepted", {{"accepted", flag(reply.accepted)}}));
    return reply;
}

Result<Reported> Reported::from_wire(const Value& value) {
    Reported reply;
    TRY(read_fields(value, "struct Reported", {{"status", wire::text(reply.status)}}));
    return reply;
}

Result<AuthData> AuthData::from_wire(const Value& value) {
    AuthData data;
    TRY(read_fields(value, "struct AuthData",
                    {{"token", wire::text(data.token)},
                     {"refreshToken", wire::text(data.refresh_token)},
                     {"name", wire::text(data.name)},
                     {"surname", wire::text(data.surname)},
                     {"userId", lenient_int64(data.user_id)},
                     {"email", wire::text(data.email)},
                     {"role", wire::text(data.role)},
                     {"phone", wire::text(data.phone)},
                     {"telegramUsername", wire::text(data.telegram_username)}}));
    return data;
}

Result<ExchangeResponse> ExchangeResponse::from_wire(const Value& value) {
    ExchangeResponse reply;
    TRY(read_fields(value, "struct ExchangeResponse", {{"data", record(reply.data)}}));
    return reply;
}

Result<RefreshResponse> RefreshResponse::from_wire(const Value& value) {
    RefreshResponse reply;
    TRY(read_fields(value, "struct RefreshResponse",
                    {{"token", wire::text(reply.token)},
                     {"refreshToken", wire::text(reply.refresh_token)},
                     {"userId", lenient_int64(reply.user_id)},
                     {"email", wire::text(reply.email)},
                     {"role", wire::text(reply.role)}}));
    return reply;
}

Result<User> User::from_wire(const Value& value) {
    User user;
    TRY(read_fields(value, "struct User",
                    {{"id", lenient_int64(user.id)},
                     {"name", wire::text(user.name)},
                     {"surname", wire::text(user.surname)},
                     {"email", wire::text(user.email)},
                     {"avatar", wire::text(user.avatar)},
                     {"phone", wire::text(user.phone)},
                     {"role", wire::text(user.role)},
                     {"telegramUsername", wire::text(user.telegram_username)},
                     {"createdAt", wire::text(user.created_at)}}));
    return user;
}

Result<Details> Details::from_wire(const Value& value) {
    Details details;
    TRY(read_fields(value, "struct Details", {{"user", record(details.user)}, {"roles", wire::text(details.roles)}}));
    return details;
}

Result<UsageInfo> UsageInfo::from_wire(const Value& value) {
    UsageInfo info;
    TRY(read_fields(value, "struct UsageInfo",
                    {{"limit", lenient_int64(info.limit)},
                     {"used", lenient_int64(info.used)},
                     {"remaining", lenient_int64(info.remaining)}}));
    return info;
}

float UsageInfo::fraction() const {
    if (limit < 1)
        return 0.0f;
    return std::clamp(static_cast<float>(used) / static_cast<float>(limit), 0.0f, 1.0f);
}

Result<Usage> Usage::from_wire(const Value& value) {
    Usage reply;
    TRY(read_fields(value, "struct Usage", {{"usage", map(reply.usage)}}));
    return reply;
}

Result<Device> Device::from_wire(const Value& value) {
    Device device;
    TRY(read_fields(value, "struct Device",
                    {{"deviceId", wire::text(device.device_id)},
                     {"name", wire::text(device.name)},
                     {"os", wire::text(device.os)},
                     {"firstSeenAt", wire::text(device.first_seen_at)},
                     {"lastSeenAt", wire::text(device.last_seen_at)},
                     {"current", flag(device.current)}}));
    return device;
}

Result<DeviceList> DeviceList::from_wire(const Value& value) {
    DeviceList list;
    TRY(read_fields(value, "struct DeviceList", {{"devices", wire::list(list.devices)}, {"limit", int32(list.limit)}}));
    return list;
}

Result<DeletionOutcome> classify_deletion(Result<Value> result) {
    if (result)
        return DeletionOutcome::Deleted;
    CoreError error = std::move(result).error();
    if (error.is(ErrorKind::Unauthenticated))
        return DeletionOutcome::SignInAgain;
    if (const CoreError::Refused* refused = error.as_refused()) {
        switch (refused->code) {
        case RpcCode::PermissionDenied: return DeletionOutcome::WrongPassword;
        case RpcCode::FailedPrecondition:
            return refused->message.find("reauthentication_required") != std::string::npos ? DeletionOutcome::ReauthRequired
                                                                                            : DeletionOutcome::Admin;
        case RpcCode::Unavailable: return DeletionOutcome::Unavailable;
        default: break;
        }
    }
    return fail(std::move(error));
}

} // namespace core::account
