// Reading an attachment named by an RTFD bundle's text. The name is the
// document's, so it is taken only as a plain file name inside the bundle
// folder: no separators, no "." or "..", no drive or stream suffix, no
// symbolic link, regular files only, at most `max_attachment_bytes`, and the
// bytes must be a picture.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/document/shared_bytes.hpp"

namespace core::document::rtf {

inline constexpr std::size_t max_attachment_bytes = 64u << 20;

bool is_plain_file_name(std::string_view name);
std::optional<Bytes> read_attachment(const std::filesystem::path& bundle, std::string_view name);

} // namespace core::document::rtf
