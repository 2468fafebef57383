// Unguessable tokens: bytes from the system's random generator written as
// URL-safe base64 without padding.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace core::account {

// n random bytes as URL-safe base64 (A-Z a-z 0-9 - _), no padding: 32 bytes give 43 characters.
std::string random_token(std::size_t n);

// URL-safe base64 without padding.
std::string base64url(std::span<const std::byte> bytes);

} // namespace core::account
