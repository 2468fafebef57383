// Steps every downloader shares: the ".part" name a download streams into,
// moving it into place or dropping it (the disk's, core/disk/part_file.hpp),
// and reading response headers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/disk/part_file.hpp"
#include "core/error/core_error.hpp"
#include "core/http/http_client.hpp"

namespace core::downloads {

// A name from a catalog, manifest or user as one path piece: non-empty ASCII
// letters, digits, "-" and "_" only; else Config "invalid model name segment '…'".
Result<std::string_view> checked_segment(std::string_view text);
using disk::discard;
using disk::part_path;
// Renames `part` over `target`; on failure the part file stays.
inline Result<void> commit(const std::filesystem::path& part, const std::filesystem::path& target) {
    return disk::commit_part(part, target);
}
// Creates the parent folder with all missing ancestors.
Result<void> create_parent(const std::filesystem::path& path);
// The lock key of one model: variant, ":", code.
std::string update_key(std::string_view code, std::string_view variant);

// Trimmed, one leading "W/" dropped, surrounding quotes trimmed; none when empty.
std::optional<std::string> normalize_etag(std::string_view value);
// A normalised value of exactly 64 hex digits, lower-cased.
std::optional<std::string> linked_sha(std::string_view value);
// The header's value when made only of visible ASCII and tabs.
std::optional<std::string_view> header(const std::vector<http::Header>& headers, std::string_view name);
// A header holding an optional "+" and decimal digits, above 0.
std::optional<std::uint64_t> size_header(const std::vector<http::Header>& headers, std::string_view name);

} // namespace core::downloads
