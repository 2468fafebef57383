// Base64 (RFC 4648) both ways, in the standard alphabet with its padding or
// in the URL alphabet without it. Decoding is strict: only the canonical text
// of some bytes decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core::text::base64 {

enum class Alphabet : std::uint8_t {
    Standard,  // "+" and "/", padded with "=" to a multiple of 4
    Url,       // "-" and "_", no padding
};

std::string encode(std::span<const std::byte> bytes, Alphabet alphabet = Alphabet::Standard);
// None for a character outside the alphabet, a length no bytes give, padding
// missing or misplaced (Standard) or present (Url), or non-zero bits behind
// the last character.
std::optional<std::vector<std::byte>> decode(std::string_view text, Alphabet alphabet = Alphabet::Standard);
// The bytes of `text` appended to `out`; false, and `out` as it was, where
// decode gives none.
bool decode_append(std::string_view text, std::vector<std::byte>& out, Alphabet alphabet = Alphabet::Standard);

} // namespace core::text::base64
