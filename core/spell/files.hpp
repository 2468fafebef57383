// Whole-file reads and writes of the dictionary store, with the failing path in the error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"

namespace core::spell {

// Io with the path; refuses files over `limit` bytes (EFBIG).
Result<std::string> read_bytes(const std::filesystem::path& path, std::uint64_t limit = UINT64_MAX);
// Creates or truncates the file.
Result<void> write_bytes(const std::filesystem::path& path, std::string_view bytes);

} // namespace core::spell
