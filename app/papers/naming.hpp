// Names of delivered papers: the file stem from a title, the file name with
// the format's extension, and the cache folder a task's files open from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/papers/papers.hpp"

namespace app::papers {

// The title (the fallback when it is blank) without the characters file
// systems refuse or control characters, white space collapsed, at most 80
// characters, trailing dots and spaces dropped; a device name such as "CON"
// (before any dot) gets a "_" so that it names a plain file everywhere.
std::string file_stem(std::string_view title, std::string_view fallback);
std::string file_name(std::string_view title, std::string_view fallback, core::papers::PaperFormat format);
// A task id the service gave names a folder only when it is 1 to 128 of
// A-Z, a-z, 0-9, "_" and "-".
bool is_folder_name(std::string_view task_id);
// base/"papers"/task id/name; none for a task id that names no folder.
std::optional<std::filesystem::path> open_target(const std::filesystem::path& base, std::string_view task_id,
                                                 std::string_view name);

} // namespace app::papers
