/*
 * Fetches the JSON manifest of the newest release, checks it and decides whether to offer that
 * release to the user. fetch_manifest runs the blocking download on another thread, and the body
 * then goes through ReleaseManifest::parse. Errors travel as Result values, passed up by TRY.
 * offer works on a parsed manifest and needs no network.
 */
#include "core/release/manifest.hpp"

#include <chrono>
#include <span>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/http/http_client.hpp"
#include "core/text/utf8.hpp"
#include "core/version/version.hpp"

namespace core::release {
namespace {

using nlohmann::json;

// A missing required key or a value of the wrong type is one message of the
// reader; the manifest then fails whole.
Result<std::string> required_text(const json& object, const char* key) {
    // An explicit null is present but not a string, so it fails here, whereas optional_text
    // accepts it.
    auto it = object.find(key);
    if (it == object.end())
        return fail(CoreError::config(fmt::format("invalid release manifest: missing field `{}`", key)));
    if (!it->is_string())
        return fail(CoreError::config(fmt::format("invalid release manifest: invalid type for `{}`, expected a string", key)));
    return it->get<std::string>();
}

// Missing and null both succeed with an empty optional. A value of another type is an error and is
// not treated as missing.
Result<std::optional<std::string>> optional_text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::optional<std::string>();
    if (!it->is_string())
        return fail(CoreError::config(fmt::format("invalid release manifest: invalid type for `{}`, expected a string", key)));
    return std::optional<std::string>(it->get<std::string>());
}

Result<std::optional<std::uint64_t>> optional_size(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::optional<std::uint64_t>();
    // The JSON library stores whole numbers without a sign as unsigned, so 1024 passes while -1,
    // 1.5 and 1e3 are refused.
    if (!it->is_number_unsigned())
        return fail(CoreError::config(
            fmt::format("invalid release manifest: invalid value for `{}`, expected a non-negative integer", key)));
    return std::optional<std::uint64_t>(it->get<std::uint64_t>());
}

// Fields are read in order and the first bad one ends the reading. An url of blanks is accepted
// here and dealt with in offer.
Result<ReleaseAsset> read_asset(const json& value) {
    if (!value.is_object())
        return fail(CoreError::config("invalid release manifest: invalid type for an asset, expected an object"));
    ReleaseAsset asset;
    asset.url = TRY(required_text(value, "url"));
    asset.sha256 = TRY(optional_text(value, "sha256"));
    asset.size = TRY(optional_size(value, "size"));
    return asset;
}

} // namespace

Result<ReleaseManifest> ReleaseManifest::parse(std::string_view text) {
    json root;
    // The library reports syntax errors by throwing, and they are turned into a Result here. Later
    // reads check the type first, so they need no try block.
    try {
        root = json::parse(text);
    } catch (const json::exception& error) {
        return fail(CoreError::config(fmt::format("invalid release manifest: {}", error.what())));
    }
    if (!root.is_object())
        return fail(CoreError::config("invalid release manifest: expected an object"));
    ReleaseManifest manifest;
    manifest.version = TRY(required_text(root, "version"));
    manifest.published_at = TRY(optional_text(root, "published_at"));
    manifest.min_supported_version = TRY(optional_text(root, "min_supported_version"));
    manifest.notes = TRY(optional_text(root, "notes"));
    // No assets at all is valid and leaves the map empty, but a null is not an object and fails.
    if (auto it = root.find("assets"); it != root.end()) {
        if (!it->is_object())
            return fail(CoreError::config("invalid release manifest: invalid type for `assets`, expected an object"));
        for (const auto& [key, value] : it->items())
            manifest.assets.emplace(key, TRY(read_asset(value)));
    }
    // Ensures that a manifest returned from here has a version offer can compare.
    if (!Version::parse(manifest.version))
        return fail(CoreError::config(fmt::format("invalid release manifest version '{}'", manifest.version)));
    return manifest;
}

// Gives nothing when the running version is equal or newer. If current cannot be parsed there is
// nothing to compare with, and the release is offered.
std::optional<AppRelease> offer(const ReleaseManifest& manifest, std::string_view current,
                                std::optional<std::string_view> platform, std::string_view fallback_url) {
    const std::optional<Version> newest = Version::parse(manifest.version);
    if (!newest)
        return std::nullopt;
    if (const std::optional<Version> running = Version::parse(current); running && *newest <= *running)
        return std::nullopt;
    // Starts with the fallback address and no size. Both are replaced together below, so a size
    // never appears beside the fallback address.
    AppRelease release{manifest.version, std::string(fallback_url), std::nullopt};
    if (platform) {
        auto it = manifest.assets.find(std::string(*platform));
        // A blank url counts as no asset. Trimming serves this test alone; the url is passed on as
        // written.
        if (it != manifest.assets.end() && !text::utf8::trim_white_space(it->second.url).empty()) {
            release.url = it->second.url;
            release.size = it->second.size;
        }
    }
    return release;
}

// The key under which offer looks in the manifest's assets.
std::optional<std::string> platform_key() { return "windows-x64"; }

namespace {

// Blocks until the transfer ends. The callbacks refer to url, limits and body, which therefore
// have to outlive send.
Result<ReleaseManifest> fetch_blocking(const std::string& url, const ManifestLimits& limits) {
    const http::Client client = TRY(http::client(limits.time));
    http::Request request;
    request.url = url;
    // Turns 4xx and 5xx answers into a network error, so that an error page is not parsed as a
    // manifest.
    request.on_head = [&url](std::uint16_t status, const std::vector<http::Header>&) -> Result<void> {
        if (status >= 400 && status <= 599)
            return fail(http::network_error(fmt::format("HTTP status {} for {}", status, url)));
        return {};
    };
    // Held to limits.bytes as it arrives, with the manifest's own message.
    std::string body;
    request.on_body = [&](std::span<const std::byte> chunk) -> Result<void> {
        // body never exceeds the limit, so the subtraction cannot wrap. With a limit of 100 and 90
        // bytes held, a chunk of 10 fits and one of 11 fails.
        if (chunk.size() > limits.bytes - body.size())
            return fail(CoreError::config(
                fmt::format("invalid release manifest: the body is larger than {} bytes", limits.bytes)));
        body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return {};
    };
    TRY(client.send(std::move(request)));
    // The JSON parser refuses invalid UTF-8, so the bytes go through sanitize_runs first.
    return ReleaseManifest::parse(text::utf8::sanitize_runs(body));
}

} // namespace

runtime::Task<Result<ReleaseManifest>> fetch_manifest(std::string url, ManifestLimits limits) {
    // The lambda captures by reference, which works because url and limits are by-value parameters
    // kept in the coroutine frame until the awaited call is done.
    co_return co_await runtime::Runtime::shared().spawn_blocking([&] { return fetch_blocking(url, limits); });
}

} // namespace core::release
