// What every command and save needs of the files it is given: an input that
// is a regular file of a bounded size, an output that is not one of its
// inputs, and a save that reaches the file a link names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::disk {

// The most a file read whole may hold unless its reader states otherwise.
inline constexpr std::uintmax_t default_input_limit = std::uintmax_t{2} << 30;

// Refuses, with the path in the message, a missing file, a directory, a
// device or pipe, and a file of more than `limit` bytes; gives its size.
Result<std::uintmax_t> check_input_file(const std::filesystem::path& path, std::uintmax_t limit = default_input_limit);

// The whole file, refused as check_input_file refuses it; read through EINTR.
Result<std::vector<std::byte>> read_input_file(const std::filesystem::path& path,
                                               std::uintmax_t limit = default_input_limit);

// Whether both paths name one existing file (device and inode: spellings,
// links and relative paths alike).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The file a save to `path` writes: through any chain of symbolic links to
// the file the last one names (which may not exist yet); `path` itself when
// it is no link or the chain does not end.
std::filesystem::path save_target(const std::filesystem::path& path);

// After `temporary` holds the whole new content of `target`: renames it over
// the target, or, where the target has other hard links, copies it into the
// target in place (so every link sees the new bytes) and removes it.
Result<void> put_in_place(const std::filesystem::path& temporary, const std::filesystem::path& target);

} // namespace core::disk
