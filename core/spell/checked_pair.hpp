// Readies a Hunspell pair for the checker, which reads only files and never
// says why a load failed: decodes both files, refuses what it would misread
// (sizes past the caps, binary data, a word list without a word count, broken
// affix tables, affix characters beyond U+FFFF) and gives UTF-8 copies that
// declare SET UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::spell {

inline constexpr std::uint64_t max_affix_bytes = 16u << 20;
inline constexpr std::uint64_t max_word_list_bytes = 128u << 20;

// The copies are UTF-8 but for the flags of a pair in a single-byte encoding
// with FLAG long, which keep that encoding's bytes: the checker reads such a
// flag as two bytes in any encoding.
struct CheckedPair {
    std::string aff; // its SET line SET UTF-8
    std::string dic; // its count the number of entries it holds
    std::vector<std::string> probes; // a spread of stems the loaded checker must know
};

// Config "invalid {code} dictionary: {why}".
Result<CheckedPair> check_pair(std::string_view code, std::span<const std::byte> aff, std::span<const std::byte> dic);

} // namespace core::spell
