// The description of an offline model release (manifest.json): its files,
// sizes and digests, which one is the core, the language of each module and
// the oldest program version that may use it. Only read() touches the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::offline {

struct ModelFile {
    std::string path;   // name inside the store folder: segments joined by "."
    std::string kind;   // "core", or anything else for a language module
    std::uint64_t size = 0; // plain size
    std::string sha256; // of the plain content, 64 hex digits, either case
    std::optional<std::string> core_id;
    std::optional<std::string> lang; // model language code, e.g. "kaa_Cyrl"

    bool is_core() const { return kind == "core"; }
    std::string encrypted_name() const { return path + ".enc"; }
    std::optional<std::string> code() const { return is_core() ? std::nullopt : lang; }
    // Plain, enciphered and partial names, in that order.
    std::vector<std::string> artifacts() const { return {path, path + ".enc", path + ".enc.part"}; }
    bool matches(std::span<const std::byte> plain) const;
    CoreError mismatch() const { return CoreError::checksum(path); }
    std::uint64_t stored_size() const; // the enciphered size: size + 28
};

struct Selection {
    const ModelFile* core = nullptr;
    std::vector<const ModelFile*> packs;
    // Bytes to transfer: every file's enciphered size.
    std::uint64_t total() const;
};

struct ModelManifest {
    std::optional<std::string> name;
    std::string core_id;
    std::optional<std::string> min_app_version;
    std::vector<ModelFile> files;

    static Result<ModelManifest> parse(std::string_view text);
    // <folder>/manifest.json; a missing file is the Core model gap.
    static Result<ModelManifest> read(const std::filesystem::path& folder);

    const ModelFile* core() const;
    const ModelFile* pack(std::string_view code) const;
    std::vector<const ModelFile*> packs() const;
    std::vector<std::string> codes() const;
    Result<Selection> selection(std::span<const std::string> codes) const;
    std::optional<std::string> requires_newer_app(std::string_view app_version) const;
    Result<void> ensure_supported(std::string_view app_version) const;
    // <core_id>/<path>.enc, relative to the channel URL.
    std::string remote_path(const ModelFile& file) const { return core_id + "/" + file.encrypted_name(); }
};

// A fetched release with the exact text it was parsed from.
struct RemoteManifest {
    ModelManifest manifest;
    std::string text;

    static Result<RemoteManifest> parse(std::string text);
    Result<std::uint64_t> download_size(std::span<const std::string> codes) const;
};

// Catalog and model codes differ only for Karakalpak: "kaa" ↔ "kaa_Cyrl".
std::string_view catalog_to_model(std::string_view code);
std::string_view model_to_catalog(std::string_view code);

// Lower-case hex SHA-256 of a whole buffer.
std::string sha256_hex(std::span<const std::byte> bytes);

} // namespace core::offline
