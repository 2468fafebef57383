// The fixed table behind Encoding: WHATWG names, their labels and the ICU
// converters that serve them. Internal to the module.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace core::text::table {

enum class Codec : std::uint8_t { Utf8, Utf16Le, Utf16Be, Replacement, Icu };

struct Entry {
    std::string_view name;        // WHATWG name
    Codec codec;
    const char* icu_decoder;      // ICU converter names, for Codec::Icu
    const char* icu_encoder;
    std::string_view labels;      // lower-case, space separated, the name included
};

std::span<const Entry> entries();

// Positions of the entries Encoding names directly.
inline constexpr std::uint8_t utf8 = 0;
inline constexpr std::uint8_t utf16le = 1;
inline constexpr std::uint8_t utf16be = 2;
inline constexpr std::uint8_t replacement = 3;
inline constexpr std::uint8_t ibm866 = 4;
inline constexpr std::uint8_t koi8_r = 5;
inline constexpr std::uint8_t windows_1251 = 6;
inline constexpr std::uint8_t windows_1252 = 7;

} // namespace core::text::table
