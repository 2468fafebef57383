// Legacy encodings through ICU converters. Single-byte encodings are turned
// into lookup tables once per process; the rest convert through a converter
// opened per call, since ICU converters are not shared between threads.
// Internal to the module.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/text/encoding.hpp"

namespace core::text::icu {

enum class Faults : bool { Replace, Stop };

// UTF-8 text; with Faults::Stop none at the first malformed or unassigned byte.
// `id` keys the per-encoding table cache.
std::optional<std::string> decode(std::uint8_t id, const char* converter, std::span<const std::byte> bytes, Faults faults);
EncodeReport encode(std::uint8_t id, const char* converter, std::string_view text);

} // namespace core::text::icu
