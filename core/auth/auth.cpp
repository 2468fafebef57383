/*
 * Checks sign-in and sign-up input before a request is made, and sorts a failed request's error
 * into the cases the dialog tells apart. The checks stop at the first failure and leave the input
 * unchanged. Sign-in and sign-up both judge the address with valid_email, which ignores white
 * space around it, so SignupForm::body trims the address again before sending.
 */
#include "core/auth/auth.hpp"

#include "core/text/utf8.hpp"

namespace core::auth {
namespace {

using text::utf8::trim_white_space;

// Works on code points, since one white space character may take several UTF-8 bytes.
bool has_white_space(std::string_view text) {
    for (char32_t c : text::utf8::decode(text))
        if (text::utf8::is_white_space(c))
            return true;
    return false;
}

} // namespace

AuthFailure AuthFailure::from(const CoreError& error) {
    switch (error.kind()) {
    case ErrorKind::Network:
        return {Offline{}};
    case ErrorKind::Unauthenticated:
        return {WrongCredentials{}};
    default:
        break;
    }
    // Null unless the error is a refusal; a refusal with any code but these two ends as Message.
    if (const CoreError::Refused* refused = error.as_refused()) {
        if (refused->code == RpcCode::AlreadyExists)
            return {EmailTaken{}};
        if (refused->code == RpcCode::InvalidArgument)
            return {MissingFields{}};
    }
    return {Message{error.text()}};
}

bool valid_email(std::string_view email) {
    const std::string_view text = trim_white_space(email);
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0)
        return false;
    const std::string_view domain = text.substr(at + 1);
    if (domain.find('@') != std::string_view::npos || has_white_space(text))
        return false;
    const std::size_t dot = domain.find('.');
    return dot != std::string_view::npos && dot != 0 && dot + 1 != domain.size() && !text.ends_with('.');
}

Check check_email(std::string_view email) {
    if (trim_white_space(email).empty())
        return AuthFailure{AuthFailure::MissingFields{}};
    if (!valid_email(email))
        return AuthFailure{AuthFailure::InvalidEmail{}};
    return std::nullopt;
}

Check check_login(std::string_view email, std::string_view secret) {
    if (Check failure = check_email(email))
        return failure;
    if (trim_white_space(secret).empty())
        return AuthFailure{AuthFailure::MissingFields{}};
    return std::nullopt;
}

Check SignupForm::validate() const {
    // The surname may be blank. An empty confirmation is not a missing field: it ends as
    // PasswordMismatch below, once the address has passed.
    if (trim_white_space(name).empty() || password.empty() || trim_white_space(email).empty())
        return AuthFailure{AuthFailure::MissingFields{}};
    if (!valid_email(email))
        return AuthFailure{AuthFailure::InvalidEmail{}};
    if (confirm != password)
        return AuthFailure{AuthFailure::PasswordMismatch{}};
    return std::nullopt;
}

nlohmann::json SignupForm::body() const {
    return nlohmann::json{{"confirmPassword", confirm},
                          {"email", std::string(trim_white_space(email))},
                          {"name", std::string(trim_white_space(name))},
                          {"password", password},
                          {"surname", std::string(trim_white_space(surname))}};
}

} // namespace core::auth
