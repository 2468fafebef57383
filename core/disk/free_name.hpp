// Names a writer takes so that it never replaces a file that is there and no
// other writer, of this program or another, takes the same one: each
// candidate is created exclusively, empty (or as a folder), and the first
// that could be created is the writer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "core/error/core_error.hpp"

namespace core::disk {

enum class Claim : std::uint8_t { File, Folder };

// The candidate names, for n = 1, 2, …
using NameFor = std::function<std::filesystem::path(unsigned n)>;

// `wanted` for 1, else "stem (n).ext" beside it ("archive.tar (2).gz", "scan (2)").
std::filesystem::path numbered_name(const std::filesystem::path& wanted, unsigned n);

// The first of `name_for(1)` … `name_for(attempts)` that could be created; a
// name that is there (a dangling link too) moves on to the next. Any other
// failure, or every name taken, is an Io error naming the candidate.
Result<std::filesystem::path> claim_free_name(const NameFor& name_for, unsigned attempts, Claim claim = Claim::File);
// Over numbered_name of `wanted`.
Result<std::filesystem::path> claim_free_name(const std::filesystem::path& wanted, Claim claim = Claim::File);

// `bytes` under a claimed name, written as replace_file writes: whole or not
// at all. A failed write gives the name back.
Result<std::filesystem::path> write_free_name(const NameFor& name_for, unsigned attempts,
                                              std::span<const std::byte> bytes);
Result<std::filesystem::path> write_free_name(const std::filesystem::path& wanted, std::span<const std::byte> bytes);

} // namespace core::disk
