// The recovery folder ("recovery" in the data directory): for each document
// with unsaved changes, its serialised bytes ("<stem>.bin") and a TOML
// manifest ("<stem>.toml"). The stem is the FNV-1a hash of the document key
// and of this run's session id, so a later run never overwrites the copy an
// earlier one left. Copies older than 14 days are deleted when listed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/paths/app_paths.hpp"

namespace app::recovery {

using WallClock = std::chrono::system_clock;
inline constexpr std::chrono::seconds keep_for{14 * 24 * 3600};

std::filesystem::path recovery_dir(const std::filesystem::path& data);
// "<pid>-<unix nanoseconds at the first call>", fixed for the process.
const std::string& session_id();
std::uint64_t fnv1a(std::span<const std::byte> bytes);
std::uint64_t fnv1a(std::string_view text);
// 16 lower-case hex digits.
std::string hex16(std::uint64_t value);

// Through a uniquely named sibling that is synced and renamed over `path`.
core::Result<void> write_atomic(const std::filesystem::path& path, std::span<const std::byte> bytes);
// "<stem> (<suffix>).<ext>", then "<stem> (<suffix> 2).<ext>", … up to 1000:
// the first free one, claimed and written whole (core::disk::write_free_name).
core::Result<std::filesystem::path> write_unique(const std::filesystem::path& folder, std::string_view stem,
                                                 std::string_view suffix, std::string_view extension,
                                                 std::span<const std::byte> bytes);
// A file that is not there is no error.
core::Result<void> remove_if_present(const std::filesystem::path& path);

struct RecoveryDoc {
    std::string key;
    std::string name;
    std::string extension; // without the dot
    std::optional<std::filesystem::path> original;

    static RecoveryDoc for_path(const std::filesystem::path& path, std::string extension);
    static RecoveryDoc untitled(std::string id, std::string name, std::string extension);
};

struct Manifest {
    std::string key;
    std::string name;
    std::optional<std::string> original;
    std::string extension;
    std::uint64_t saved_at = 0;
    std::string app_version;
    std::string session;

    std::string to_toml() const;
    // Nothing for a missing required key, a repeated key or a wrong type.
    static std::optional<Manifest> from_toml(std::string_view text);
    friend bool operator==(const Manifest&, const Manifest&) = default;
};

struct RecoveryEntry {
    std::string file_stem;
    std::string key;
    std::string name;
    std::string extension;
    std::string app_version;
    std::string session;
    std::optional<std::filesystem::path> original;
    std::filesystem::path manifest_path;
    std::filesystem::path data_path;
    WallClock::time_point saved;

    // The name to restore under: the original's stem, else the name's, with
    // characters no file name may hold as "_"; the file stem when blank.
    std::string stem() const;
    core::Result<std::vector<std::byte>> bytes() const;
    core::Result<void> discard() const;
    // Beside the original when its folder still exists, else in `restore_dir`;
    // the copy goes once the file is written.
    core::Result<std::filesystem::path> restore(const std::filesystem::path& restore_dir,
                                                std::string_view suffix) const;
};

// Nothing for an unreadable manifest, one without its data file, or a time
// the clock cannot hold.
std::optional<RecoveryEntry> load(const std::filesystem::path& manifest);
// Every session's copies, newest first, after deleting those older than 14
// days and stray files of that age.
std::vector<RecoveryEntry> pending_at(const std::filesystem::path& data, WallClock::time_point now);
// As pending_at with the current time, without this run's own copies.
std::vector<RecoveryEntry> pending(const std::filesystem::path& data);
// Deletes this run's copies; never fails.
void end_session(const std::filesystem::path& data);
void end_session(const core::paths::AppPaths& paths);
// "Documents" in the home folder when it exists, else "recovered" in the data directory.
std::filesystem::path restore_dir(const std::filesystem::path& data);

} // namespace app::recovery
