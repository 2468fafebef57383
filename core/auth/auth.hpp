// The in-app sign-in's input checks, the sign-up request and the failures the
// dialog tells apart. The dialog shows fixed texts per failure, never the
// service's own message.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/error/core_error.hpp"

namespace core::auth {

struct AuthFailure {
    struct MissingFields {};
    struct InvalidEmail {};
    struct PasswordMismatch {};
    struct WrongCredentials {};
    struct EmailTaken {};
    struct Offline {};
    // Any other error, with its display text (kept for the log, not shown).
    struct Message {
        std::string text;
    };
    std::variant<MissingFields, InvalidEmail, PasswordMismatch, WrongCredentials, EmailTaken, Offline, Message> value;

    template <typename V>
    bool is() const {
        return std::holds_alternative<V>(value);
    }
    static AuthFailure from(const CoreError& error);
};

using Check = std::optional<AuthFailure>; // none: valid

// One "@" not at the start, a dot inside the domain, no white space, no final dot.
bool valid_email(std::string_view email);
Check check_email(std::string_view email);
// The e-mail, then the password or code, which must not be blank.
Check check_login(std::string_view email, std::string_view secret);

struct SignupForm {
    std::string name;
    std::string surname;
    std::string email;
    std::string password;
    std::string confirm;

    Check validate() const;
    // Names and e-mail trimmed; the passwords as typed.
    nlohmann::json body() const;
};

} // namespace core::auth
