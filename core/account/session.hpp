// The signed-in state kept between runs: the service's tokens and the user's
// identity. Stored only in the secret store, as compact JSON with snake_case keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/account/replies.hpp"
#include "core/error/core_error.hpp"
#include "core/secrets/secret_store.hpp"

namespace core::account {

struct Session {
    std::string token; // access token, the bearer of signed-in calls
    std::string refresh_token;
    std::int64_t user_id = 0;
    std::string name;
    std::string surname;
    std::string email;
    std::string role;
    std::string phone;
    std::optional<std::uint64_t> expires_at; // seconds since 1970; absent: unknown

    static Session from_auth(AuthData data);
    // The successor after a token refresh; the expiry comes from the new token.
    static Session refreshed(const Session& before, RefreshResponse reply);

    // The nine keys in declaration order; fails with CoreError::Config.
    Result<std::string> to_json() const;
    // Strict: texts must be strings, integers plain, a key given twice fails.
    static Result<Session> from_json(std::string_view text);

    // The entry "account": none when absent; an unreadable record fails with
    // CoreError::Config and stays in the store.
    static Result<std::optional<Session>> load(const secrets::SecretStore& store);
    Result<void> save(const secrets::SecretStore& store) const;
    static Result<void> forget(const secrets::SecretStore& store);

    // "name surname" trimmed, else the e-mail.
    std::string display_name() const;

    friend bool operator==(const Session&, const Session&) = default;
};

// The secret store entry that holds the session.
inline constexpr std::string_view session_key = "account";

} // namespace core::account
