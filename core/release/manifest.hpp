// The release manifest the maker publishes: the newest desktop release, the
// oldest one still supported, notes and one download per platform.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"
#include "core/runtime/runtime.hpp"

namespace core::release {

struct ReleaseAsset {
    std::string url;                   // as written
    std::optional<std::string> sha256; // kept for whoever verifies the file
    std::optional<std::uint64_t> size; // bytes
    friend bool operator==(const ReleaseAsset&, const ReleaseAsset&) = default;
};

struct ReleaseManifest {
    std::string version; // as written; parses as a version
    std::optional<std::string> published_at;
    std::optional<std::string> min_supported_version;
    std::optional<std::string> notes;
    std::map<std::string, ReleaseAsset> assets; // by platform key

    // Config "invalid release manifest: …" for JSON that does not fit, or
    // "invalid release manifest version '…'" for a version that does not parse.
    static Result<ReleaseManifest> parse(std::string_view json);
};

// The release offered to the user.
struct AppRelease {
    std::string version; // the manifest's text as written
    std::string url;     // the platform asset's or the fallback page
    std::optional<std::uint64_t> size;
    friend bool operator==(const AppRelease&, const AppRelease&) = default;
};

// None unless the manifest's version is newer than `current`; a `current` that
// does not parse is offered the release. Without a usable asset for `platform`
// the fallback page is offered, with no size.
std::optional<AppRelease> offer(const ReleaseManifest& manifest, std::string_view current,
                                std::optional<std::string_view> platform, std::string_view fallback_url);

// This build's key in the manifest's assets.
std::optional<std::string> platform_key();

// A manifest is a few hundred bytes; a body past the cap is no manifest, and
// is not read on into memory.
struct ManifestLimits {
    std::chrono::milliseconds time{std::chrono::seconds(20)};
    std::size_t bytes = std::size_t{1} << 20;
};

// GET within the limits; 4xx and 5xx are Network errors, a longer body a
// Config error, the body is read as UTF-8 with bad sequences replaced.
runtime::Task<Result<ReleaseManifest>> fetch_manifest(std::string url, ManifestLimits limits = {});

} // namespace core::release
