// Where a downloaded model or dictionary came from: the ".meta.json" sidecar
// beside the file (URL, ETag, SHA-256, size, download time), and the rule that
// compares it with what the server announces.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/error/core_error.hpp"

namespace core::downloads {

struct Provenance {
    std::string url;
    std::optional<std::string> etag;
    std::optional<std::string> sha256;
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> downloaded_at; // seconds since 1970

    // `file` with ".meta.json" appended.
    static std::filesystem::path sidecar(const std::filesystem::path& file);
    // None for a missing or unreadable sidecar; never fails.
    static std::optional<Provenance> read(const std::filesystem::path& file);
    // By core::disk::replace_file, so readers see the old or the new record whole.
    Result<void> write(const std::filesystem::path& file) const;
    // Deletes the sidecar, ignoring every error.
    static void remove(const std::filesystem::path& file);
    // The recorded digest while the file still has the recorded size.
    std::optional<std::string> cached_sha(std::uint64_t file_size) const;

    friend bool operator==(const Provenance&, const Provenance&) = default;
};

// The server's view of a URL.
struct RemoteVersion {
    std::optional<std::uint64_t> size;
    std::optional<std::string> sha256; // announced digest, lowercase
    std::optional<std::string> etag;
    friend bool operator==(const RemoteVersion&, const RemoteVersion&) = default;
};

enum class UpdateStatus : std::uint8_t { UpToDate, Available, Unknown };

// Digests first, else ETags, compared ignoring ASCII case; Unknown otherwise.
UpdateStatus decide(const RemoteVersion& remote, const std::optional<std::string>& local_sha,
                    const std::optional<Provenance>& local);

// Seconds since 1970 by the system clock.
std::uint64_t unix_now();

} // namespace core::downloads
