// The system side of this module, one file per platform: what starts the
// programs that open, reveal and print, and where the locale comes from.
// Arguments arrive checked: absolute paths and vetted web addresses.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"

namespace app::system::detail {

core::Result<void> open_with_system(const std::string& target);
core::Result<void> show_in_folder(const std::filesystem::path& absolute);
std::optional<std::string> locale_name();
void show_notification(std::string_view app_name, std::string_view summary, std::string_view body);
// True when a program took the file: a print service, else a viewer.
bool print_with_system(const std::filesystem::path& absolute);

} // namespace app::system::detail
