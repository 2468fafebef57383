// The pieces of the written settings layout: value literals and arrays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core::config {

// A TOML basic string that reads back to exactly `text`.
std::string toml_string(std::string_view text);
// Decimal; an unsigned value above the signed 64-bit range (which has no TOML
// form) is written as the largest one that has, so the file stays readable.
std::string toml_integer(std::int64_t value);
std::string toml_integer(std::uint64_t value);
// Shortest positional form that reads back to the same 32-bit value, with a decimal point.
std::string toml_float(float value);
// [] and [x] on one line; two or more items one per line, indented by four blanks.
std::string toml_array(const std::vector<std::string>& items);

} // namespace core::config
