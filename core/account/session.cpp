#include "core/account/session.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/account/token_expiry.hpp"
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

// Decodes one UTF-8 code point at `at`; invalid bytes read as themselves.
char32_t code_point_at(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead < 0x80 || at + length > text.size()) {
        length = 1;
        return lead;
    }
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        point = (point << 6) | (byte(i) & 0x3F);
    return point;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0, end = 0, length = 0;
    bool inside = false;
    for (std::size_t at = 0; at < text.size(); at += length) {
        const bool space = is_unicode_space(code_point_at(text, at, length));
        if (!space) {
            if (!inside)
                begin = at;
            inside = true;
            end = at + length;
        }
    }
    return inside ? text.substr(begin, end - begin) : std::string_view();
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
    const std::string_view trimmed = trim_unicode_space(joined);
    return trimmed.empty() ? email : std::string(trimmed);
}

} // namespace core::account
