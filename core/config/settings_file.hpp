// The settings file on disk: reading it whole as UTF-8, replacing it
// atomically, and moving a broken one aside.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/error/core_error.hpp"

namespace core::config {

// The most a settings file may hold: a hundred times what every setting takes.
inline constexpr std::uintmax_t settings_file_limit = std::uintmax_t{1} << 20;

// The file's text; none only when it does not exist. Any other failure to
// examine or read it is Io, and bytes that are not UTF-8 are Io with
// "stream did not contain valid UTF-8"; what is no regular file, or larger
// than settings_file_limit, is refused by name and never opened for long.
Result<std::optional<std::string>> read_settings_file(const std::filesystem::path& file);

// core::disk::replace_file for a text.
Result<void> replace_file(const std::filesystem::path& file, std::string_view text);

// Renames `file` to "<name>.broken-<unix seconds>" beside it and returns the
// new path; refuses what is not a regular file.
Result<std::filesystem::path> set_aside(const std::filesystem::path& file, std::chrono::system_clock::time_point now);

bool is_utf8(std::string_view bytes);
std::error_code invalid_utf8_error();

} // namespace core::config
