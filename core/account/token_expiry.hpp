// When an access token (a JSON Web Token) expires: its payload's "exp" only.
// Neither header nor signature is checked; the value only schedules refreshes
// and must never decide access.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core::account {

// Seconds since 1970; none for every unreadable token.
std::optional<std::uint64_t> token_expiry(std::string_view token);

// RFC 4648 §5 without padding; none for a character outside the alphabet,
// a left-over single character or non-zero unused bits.
std::optional<std::string> decode_base64url(std::string_view text);

} // namespace core::account
