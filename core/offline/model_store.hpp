// The folder that holds the installed offline model release: what counts as
// installed, finding and deciphering a file, removing a language pack, and
// switching to a staged release so that at every moment either the old or the
// new release is complete on disk (settle() finishes or rolls back a switch
// that a crash interrupted).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/downloads/download_registry.hpp"
#include "core/error/core_error.hpp"
#include "core/offline/model_key.hpp"
#include "core/offline/model_manifest.hpp"

namespace core::offline {

// The renames and removals a switch makes; tests substitute one that fails
// or stops on purpose.
struct StoreFiles {
    virtual ~StoreFiles() = default;
    virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual std::error_code remove_all(const std::filesystem::path& folder);
};

struct Located {
    enum class Form : std::uint8_t { Plain, Enciphered, Missing };
    Form form = Form::Missing;
    std::filesystem::path path;
};

struct Pack {
    std::string code;
    std::uint64_t size = 0;
    friend bool operator==(const Pack&, const Pack&) = default;
};

struct ModelStatus {
    std::string core_id;
    std::vector<Pack> installed;
    std::vector<Pack> missing;
    std::optional<std::string> name;
    std::uint64_t core_size = 0;

    std::vector<std::string> installed_codes() const;
    std::uint64_t size() const;
};

Located locate(const std::filesystem::path& folder, const ModelFile& file);
// Reads, checks the length, deciphers and checks the digest; every content
// failure is the file's checksum error.
Result<std::vector<std::byte>> decrypt_verified(const model_crypto::ModelKey& key, const std::filesystem::path& path,
                                                const ModelFile& file);
// The file that makes an "update-…" folder one of the store's own staging
// folders: only marked ones are ever removed, so a folder of the user's in a
// chosen model folder is left alone.
inline constexpr std::string_view staging_marker = ".ravilo-staging";
// Creates the folder with its marker.
Result<void> mark_staging(const std::filesystem::path& folder);
// Replaces <folder>/manifest.json by core::disk::replace_file unless it already holds `text`.
Result<void> write_manifest(const std::filesystem::path& folder, std::string_view text);

bool valid_channel(std::string_view name);
std::string channel_url(std::string_view base_url, std::string_view channel);

class ModelStore {
public:
    ModelStore(std::filesystem::path folder, std::string url, model_crypto::ModelKey key,
               std::shared_ptr<StoreFiles> files = std::make_shared<StoreFiles>());

    // The same store using a shared set of download locks.
    ModelStore with_downloads(downloads::DownloadRegistry registry) const;
    const downloads::DownloadRegistry& downloads() const { return m_downloads; }
    const std::filesystem::path& folder() const { return m_folder; }
    const model_crypto::ModelKey& key() const { return m_key; }
    // The base URL without trailing "/", then "/" and the name.
    std::string url(std::string_view name) const;

    std::optional<ModelManifest> local() const;
    // Recovers first; none when nothing usable is installed.
    Result<std::optional<ModelStatus>> status() const;
    bool outdated_by(const ModelManifest& remote) const;
    // Bytes freed; the manifest still lists the module, which shows as missing.
    Result<std::uint64_t> remove_language(std::string_view model_code) const;
    Result<void> clear_staging(const std::optional<std::filesystem::path>& keep) const;
    // Makes the staged release the installed one, then settles.
    Result<void> promote(const std::filesystem::path& staging) const;
    Result<void> recover() const;

private:
    Result<void> settle() const;
    Result<void> remove_dir(const std::filesystem::path& folder) const;
    Result<void> move_files(const std::filesystem::path& from, const std::filesystem::path& to,
                            const std::vector<std::string>& names) const;

    std::filesystem::path m_folder;
    std::string m_url;
    model_crypto::ModelKey m_key;
    std::shared_ptr<StoreFiles> m_files;
    downloads::DownloadRegistry m_downloads;
};

} // namespace core::offline
