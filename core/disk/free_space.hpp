// Free space on the volume that holds a path, for checks before large writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace core::disk {

// Bytes available to this user on the volume of `path` or, when it does not
// exist yet, of its nearest existing ancestor; none when nothing is known.
std::optional<std::uint64_t> free_space(const std::filesystem::path& path);

} // namespace core::disk
