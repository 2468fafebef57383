// Test-only: whole files in and out as bytes held in std::string.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// Empty when the file cannot be read.
std::string read_file(const std::filesystem::path& path);
// Creates missing parent folders; replaces an existing file.
void write_file(const std::filesystem::path& path, std::string_view bytes);

} // namespace test_support
