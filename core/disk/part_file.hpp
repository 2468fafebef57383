// The writers that fill a file beside its target and rename it into place
// once it is whole and checked (downloads, conversions into a cache): the
// new file is "<target>.part", so the target is either what it was or the
// whole new file, and a writer that stops leaves at most the part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/error/core_error.hpp"
#include "core/platform/unique_fd.hpp"

namespace core::disk {

// `target` with ".part" appended to its last component.
std::filesystem::path part_path(const std::filesystem::path& target);

// How much a part left by an earlier writer holds, for one that resumes: 0
// when there is none. A part that is no regular file of its own (a link, a
// folder, a pipe) is removed first, so nothing is resumed or written through it.
std::uint64_t part_left(const std::filesystem::path& part);

// Opens the part for writing, never through a link: emptied, or after what
// it holds when `resume`. An Io error names the part.
Result<platform::UniqueFd> open_part(const std::filesystem::path& part, bool resume);

// Flushes the part to disk and renames it over `target`, so a power loss
// leaves the old file or the whole new one. An Io error names the target
// and leaves the part where it was.
Result<void> commit_part(const std::filesystem::path& part, const std::filesystem::path& target);

// Removes the file, ignoring every error.
void discard(const std::filesystem::path& path);

// The whole writer for a file made in one go: `fill` writes the part (given
// its path, emptied of anything an earlier writer left), then it is committed
// over `target`. On any failure, of `fill` or of the commit, the part is
// removed and `target` is as it was; a SIGINT or SIGTERM meanwhile removes
// it too.
using PartFill = std::function<Result<void>(const std::filesystem::path& part)>;
Result<void> write_through_part(const std::filesystem::path& target, const PartFill& fill);

} // namespace core::disk
