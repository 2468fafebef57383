#include "core/account/session.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/account/token_expiry.hpp"
#include "core/text/utf8.hpp"
#include "core/wire/record.hpp"

namespace core::account {
namespace {

// Strict integers of the stored form: a decimal text is not accepted here.
wire::MemberReader stored_user_id(std::int64_t& out) {
    return [&out](const wire::Value& value) -> Result<void> {
        const auto* number = std::get_if<std::int64_t>(&value.data());
        const auto* positive = std::get_if<std::uint64_t>(&value.data());
        TRY(wire::expect(value, "i64", number || (positive && std::in_range<std::int64_t>(*positive))));
        out = number ? *number : static_cast<std::int64_t>(*positive);
        return {};
    };
}

} // namespace

Session Session::from_auth(AuthData data) {
    Session session;
    session.expires_at = token_expiry(data.token);
    session.token = std::move(data.token);
    session.refresh_token = std::move(data.refresh_token);
    session.user_id = data.user_id;
    session.name = std::move(data.name);
    session.surname = std::move(data.surname);
    session.email = std::move(data.email);
    session.role = std::move(data.role);
    session.phone = std::move(data.phone);
    return session;
}

Session Session::refreshed(const Session& before, RefreshResponse reply) {
    Session next = before;
    next.expires_at = token_expiry(reply.token);
    next.token = std::move(reply.token);
    next.refresh_token = std::move(reply.refresh_token);
    if (reply.user_id != 0)
        next.user_id = reply.user_id;
    if (!reply.email.empty())
        next.email = std::move(reply.email);
    if (!reply.role.empty())
        next.role = std::move(reply.role);
    return next;
}

Result<std::string> Session::to_json() const {
    nlohmann::ordered_json stored = {
        {"token", token},
        {"refresh_token", refresh_token},
        {"user_id", user_id},
        {"name", name},
        {"surname", surname},
        {"email", email},
        {"role", role},
        {"phone", phone},
        {"expires_at", nullptr},
    };
    if (expires_at)
        stored["expires_at"] = *expires_at;
    try {
        return stored.dump();
    } catch (const nlohmann::json::exception& error) {
        // Only a text that is not valid UTF-8 gets here.
        return fail(CoreError::config(std::string("session: ") + error.what()));
    }
}

Result<Session> Session::from_json(std::string_view text) {
    auto parsed = wire::parse(text);
    if (!parsed)
        return fail(CoreError::config("session: " + parsed.error().text()));
    Session session;
    auto read = wire::read_fields(*parsed, "struct Session",
                                  {{"token", wire::text(session.token)},
                                   {"refresh_token", wire::text(session.refresh_token)},
                                   {"user_id", stored_user_id(session.user_id)},
                                   {"name", wire::text(session.name)},
                                   {"surname", wire::text(session.surname)},
                                   {"email", wire::text(session.email)},
                                   {"role", wire::text(session.role)},
                                   {"phone", wire::text(session.phone)},
                                   {"expires_at", wire::optional_uint64(session.expires_at)}});
    if (!read)
        return fail(CoreError::config("session: " + read.error().text()));
    return session;
}

Result<std::optional<Session>> Session::load(const secrets::SecretStore& store) {
    const std::optional<std::string> stored = TRY(store.get(session_key));
    if (!stored)
        return std::optional<Session>();
    return std::optional<Session>(TRY(from_json(*stored)));
}

Result<void> Session::save(const secrets::SecretStore& store) const {
    const std::string text = TRY(to_json());
    return store.set(session_key, text);
}

Result<void> Session::forget(const secrets::SecretStore& store) { return store.remove(session_key); }

std::string Session::display_name() const {
    const std::string joined = name + " " + surname;
    const std::string_view trimmed = text::utf8::trim_white_space(joined);
    return trimmed.empty() ? email : std::string(trimmed);
}

} // namespace core::account
