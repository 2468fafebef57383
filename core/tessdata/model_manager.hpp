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
#include "core/downloads/model_files.hpp"
#include "core/downloads/provenance.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/paths/app_paths.hpp"
#include "core/runtime/runtime.hpp"
#include "core/tessdata/catalog.hpp"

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

// A catalog row and its download URL for one variant.
struct Source {
    CatalogEntry entry;
    std::string url;
};

// One installed model compared with its copy on the server.
struct UpdateCheck {
    std::string code;
    std::string variant;
    std::string name; // from the catalog
    std::uint64_t local_size = 0;
    downloads::RemoteVersion remote; // empty when the server could not be asked
    downloads::UpdateStatus status = downloads::UpdateStatus::Unknown;

    std::string key() const { return downloads::update_key(code, variant); }
    friend bool operator==(const UpdateCheck&, const UpdateCheck&) = default;
};

// The download size of one language; none when unknown.
struct RemoteSize {
    std::string code;
    std::optional<std::uint64_t> size;
    friend bool operator==(const RemoteSize&, const RemoteSize&) = default;
};

// Whether the PDFium download may use plain http to this machine (tests).
enum class PlainHttp : std::uint8_t { Refused, Loopback };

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

// Debian's language data folder (tesseract-ocr-<code> packages).
path system_tessdata();

// Removes the ".part" files of language downloads a closed program left
// anywhere below the store, when last written before `before` (a download
// still running writes on). Returns how many went; errors are passed over.
std::size_t remove_interrupted_downloads(const path& tessdata, std::filesystem::file_time_type before);

class ModelManager {
public:
    // No bundled PDFium folder and a fresh download registry.
    ModelManager(path tessdata, config::ModelSettings settings);
    // The data directory's "tessdata"; PDFium looked for first in the resources.
    static ModelManager for_app(const paths::AppPaths& paths, config::ModelSettings settings);
    ModelManager with_downloads(downloads::DownloadRegistry registry) &&;
    ModelManager with_bundled_pdfium(path folder) &&;
    // A read-only folder of language files looked in after the store.
    ModelManager with_system_tessdata(path folder) &&;

    const path& tessdata() const { return m_tessdata; }
    const config::ModelSettings& settings() const { return m_settings; }
    const std::optional<path>& resource_pdfium() const { return m_resource_pdfium; }
    const downloads::DownloadRegistry& downloads() const { return m_downloads; }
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
    // The store's copy (locate), else the system folder's, as variant "system".
    std::optional<InstalledModel> find(std::string_view code, std::string_view variant) const;
    // resolve_tessdata, else the system folder when it holds every code the
    // store lacks (both mixed into "active"). ModelMissing for a code neither holds.
    Result<path> tessdata_for(std::string_view variant, const std::vector<std::string>& codes) const;

    // The file's digest: the sidecar's while it records this size, else hashed
    // afresh and written back to the sidecar.
    Result<std::string> local_sha(const path& file, std::string_view url, std::uint64_t size,
                                  const std::optional<downloads::Provenance>& provenance) const;

    // "catalog.toml" of the tessdata folder: a cached remote catalog.
    path remote_catalog_cache() const { return m_tessdata / "catalog.toml"; }
    // The cached catalog, read only when a remote catalog is configured.
    Result<std::optional<CatalogFile>> cached_remote_catalog() const;
    // The built-in languages, the cached ones merged over them, URLs filled.
    Result<std::vector<CatalogEntry>> catalog() const;
    Result<std::vector<DictionaryEntry>> dictionaries() const;
    // ModelMissing for a code the catalog lacks; Config when it has no URL for the variant.
    Result<Source> source(std::string_view code, std::string_view variant) const;

    // Any installed copy of the code (any variant), else downloaded into the
    // variant. Serialised per file with every other downloader of the program.
    runtime::Task<Result<InstalledModel>> ensure(std::string code, std::string variant, JobContext ctx) const;
    // Downloads afresh, unless another download of the same file finished
    // while this one waited for it.
    runtime::Task<Result<InstalledModel>> download(std::string code, std::string variant, JobContext ctx) const;
    // Download, check, move into place and sidecar; the caller holds the
    // file's download lock.
    runtime::Task<Result<InstalledModel>> fetch(std::string code, std::string variant, JobContext ctx) const;
    // The PDFium library: the bundled one, else the one in `folder`, else the
    // platform's release archive downloaded over https and its library
    // committed only when its digest is the pinned build's.
    runtime::Task<Result<path>> ensure_pdfium(path folder, JobContext ctx, PlainHttp plain = PlainHttp::Refused) const;

    // Every installed model that came from the catalog against the server, at
    // most 6 at a time; results in completion order, the first error wins.
    runtime::Task<Result<std::vector<UpdateCheck>>> check_updates() const;
    runtime::Task<Result<UpdateCheck>> check_update(InstalledModel model) const;
    // Never fails: an unknown language or a failed probe gives no size.
    runtime::Task<std::vector<RemoteSize>> remote_sizes(std::vector<std::string> codes, std::string variant) const;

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
    std::optional<path> m_system;
    downloads::DownloadRegistry m_downloads;
};

} // namespace core::tessdata
