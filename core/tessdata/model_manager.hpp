// The folder of Tesseract language data: one sub-folder per variant ("best",
// "fast", "custom", "pack", any other), "active" for runs that mix variants.
// Lists, finds, removes and imports language files; never touches anything
// outside its folder. Every call reads the disk afresh and takes no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config/ocr_settings.hpp"
#include "core/downloads/download_registry.hpp"
#include "core/downloads/provenance.hpp"
#include "core/error/core_error.hpp"
#include "core/paths/app_paths.hpp"

namespace core::tessdata {

using std::filesystem::path;

struct InstalledModel {
    std::string code;
    std::string variant;
    std::filesystem::path path;
    std::uint64_t size = 0;
    bool custom = false; // exactly when variant is "custom"
    friend bool operator==(const InstalledModel&, const InstalledModel&) = default;
};

// One file of a pack import between staging and commit.
struct StagedModel {
    std::string code;
    path part;
    path target;
};

// `folder` / the code's segments, the last with ".traineddata"; Config when a
// segment fails checked_segment (empty pieces included).
Result<path> model_path(const path& folder, std::string_view code);
// The last component as text, empty when there is none.
std::string file_name(const path& path);
// The folder's entries in listing order; Io with the folder.
Result<std::vector<path>> read_dir(const path& folder);
// Appends every file below the folder, depth first in listing order.
Result<void> collect_files(const path& folder, std::vector<path>& out);

class ModelManager {
public:
    // No bundled PDFium folder and a fresh download registry.
    ModelManager(path tessdata, config::ModelSettings settings);
    // The data directory's "tessdata"; PDFium looked for first in the resources.
    static ModelManager for_app(const paths::AppPaths& paths, config::ModelSettings settings);
    ModelManager with_downloads(downloads::DownloadRegistry registry) &&;
    ModelManager with_bundled_pdfium(path folder) &&;

    const path& tessdata() const { return m_tessdata; }
    const config::ModelSettings& settings() const { return m_settings; }
    const std::optional<path>& resource_pdfium() const { return m_resource_pdfium; }
    const downloads::DownloadRegistry& downloads() const { return m_downloads; }
    path tessdata_dir(std::string_view name) const { return m_tessdata / name; }
    path custom_dir() const { return m_tessdata / "custom"; }
    Result<path> model_file(std::string_view variant, std::string_view code) const;

    // (name, folder) of every sub-folder but "active", in listing order.
    static Result<std::vector<std::pair<std::string, path>>> variant_roots(const path& tessdata);
    // Sorted by variant, then code.
    Result<std::vector<InstalledModel>> installed() const;
    // The wanted variant first, then "pack", "custom", then every variant folder.
    std::optional<InstalledModel> locate(std::string_view code, std::string_view variant) const;
    std::optional<InstalledModel> exact(std::string_view code, std::string_view variant) const;
    bool is_installed(std::string_view code, std::string_view variant) const;
    std::vector<std::string> missing(const std::vector<std::string>& codes, std::string_view variant) const;
    // One folder holding every code: a variant folder, or "active" assembled
    // from hard links (copies where linking fails). ModelMissing for a code not found.
    Result<path> resolve_tessdata(std::string_view variant, const std::vector<std::string>& codes) const;

    // The file's digest: the sidecar's while it records this size, else hashed
    // afresh and written back to the sidecar.
    Result<std::string> local_sha(const path& file, std::string_view url, std::uint64_t size,
                                  const std::optional<downloads::Provenance>& provenance) const;

    // Deletes the file and its sidecar; Config when it lies outside the folder.
    Result<void> remove(const InstalledModel& model) const;
    // Copies one checked language file into "custom" under `code`.
    Result<InstalledModel> import_custom(const path& source, std::string_view code) const;
    // Every language file of a folder or ZIP archive into "pack", all or nothing.
    Result<std::vector<InstalledModel>> import_pack(const path& source) const;
    // False (not staged) for a file that is no language file or repeats a code.
    Result<bool> stage_target(const path& file, std::vector<StagedModel>& staged) const;

private:
    path m_tessdata;
    config::ModelSettings m_settings;
    std::optional<path> m_resource_pdfium;
    downloads::DownloadRegistry m_downloads;
};

} // namespace core::tessdata
