// Small layers over the operating system's facilities that the core needs:
// random bytes, known per-user folders, the executable's path, host and OS
// names, exclusive file locks (tried or waited for), private folders, free
// space, memory hints and free memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/error/core_error.hpp"

namespace core::platform {

// Fills `out` from the kernel's random generator; it blocks only until the
// generator is seeded at boot and aborts the process if no source works.
void os_random(std::span<std::byte> out);

enum class KnownFolder : std::uint8_t { Data, Config, Cache };
// $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_CACHE_HOME when set to an absolute
// path, else ~/.local/share, ~/.config, ~/.cache; none without a home.
std::optional<std::filesystem::path> known_folder(KnownFolder folder);

// The absolute path of the running executable.
Result<std::filesystem::path> executable_path();

// The host name as the system reports it, bytes as they are.
std::string host_name();
// "Linux <release> <version>", or empty when uname fails.
std::string os_version();

// Hands back to the system the memory the allocator keeps free: threads that
// free large blocks in turn otherwise leave each its own share of them held.
void release_free_memory();

// Keeps the free memory the allocator holds on to small in every thread's
// heap, not only the main one that release_free_memory() trims: otherwise a
// worker that once freed a large block keeps up to 64 MB free at its heap's
// end, hundreds of MB over the pool after a large document is let go of.
// Call it first in main; it only sets the allocator's thresholds.
void limit_kept_free_memory();

// Free bytes available to this user on the volume of an existing path.
std::optional<std::uint64_t> available_bytes(const std::filesystem::path& existing);

enum class LockOutcome : std::uint8_t { Taken, HeldElsewhere, Failed };
// A non-blocking exclusive lock on the whole open file; it belongs to the
// open file description and ends when that is closed.
LockOutcome try_lock_exclusive(int fd, std::error_code& error);
// The same lock, waited for as long as another holds it; 0 or the errno.
int lock_exclusive(int fd);

// Creates `dir` and missing parents; folders it creates are private to the user (0700).
Result<void> create_private_dirs(const std::filesystem::path& dir);

// A folder for this user alone: `preferred` when it is, or can be made, a
// real directory owned by the user with no access for others; otherwise the
// first such sibling named after it, the user id and a number (the same one
// on every run). Fails only when none can be had.
Result<std::filesystem::path> private_folder(const std::filesystem::path& preferred);

// Asks for large pages behind a big buffer not yet written, so that filling
// it takes a few page faults instead of one per 4 KiB. A hint only: where the
// system declines, nothing changes.
void advise_large_pages(void* data, std::size_t size);

} // namespace core::platform
