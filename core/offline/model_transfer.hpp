// Downloads of offline model releases from the model channel: the manifest,
// resumable verified file transfers into the store or a staging folder, a
// whole release (staged and switched in when the core changes) and a single
// language pack. Bodies stream to "<path>.enc.part", which survives errors
// and cancellation so the next attempt resumes with a range request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/http/http_client.hpp"
#include "core/job/job_context.hpp"
#include "core/offline/model_manifest.hpp"
#include "core/offline/model_store.hpp"
#include "core/runtime/runtime.hpp"

namespace core::offline {

runtime::Task<Result<RemoteManifest>> fetch_manifest(const ModelStore& store);
// Deciphers and checks an enciphered file on the blocking pool.
runtime::Task<Result<void>> verify(const ModelStore& store, std::filesystem::path path, const ModelFile& file);

class Transfer {
public:
    static Result<Transfer> open(const ModelStore& store, std::filesystem::path dir, const ModelManifest& manifest,
                                 std::uint64_t total, const JobContext& ctx);
    // Makes <dir>/<path>.enc a verified copy of the file.
    runtime::Task<Result<void>> fetch(const ModelFile& file);
    // Brings the partial file to its full enciphered length; true when it resumed one.
    runtime::Task<Result<bool>> download(std::filesystem::path partial, const ModelFile& file);
    std::uint64_t done() const { return m_done; }

private:
    Transfer(const ModelStore& store, http::Client client, std::filesystem::path dir, const ModelManifest& manifest,
             std::uint64_t total, const JobContext& ctx)
        : m_store(&store), m_client(std::move(client)), m_dir(std::move(dir)), m_manifest(&manifest), m_ctx(&ctx),
          m_total(total) {}
    void advance(std::uint64_t bytes, const ModelFile& file);
    Result<bool> download_blocking(const std::filesystem::path& partial, const ModelFile& file);

    const ModelStore* m_store;
    http::Client m_client;
    std::filesystem::path m_dir;
    const ModelManifest* m_manifest;
    const JobContext* m_ctx;
    std::uint64_t m_done = 0;
    std::uint64_t m_total = 0;
};

// Adds one language module (catalog or model code) to the installed release.
runtime::Task<Result<void>> ensure_language(const ModelStore& store, std::string code, const JobContext& ctx);
// Installs a release with the chosen modules (model codes); staged and
// promoted when it replaces a different core.
runtime::Task<Result<void>> update(const ModelStore& store, const RemoteManifest& remote, std::vector<std::string> codes,
                                   const JobContext& ctx, std::string app_version = RAVILO_VERSION);
runtime::Task<Result<void>> install(const ModelStore& store, std::filesystem::path folder, const RemoteManifest& remote,
                                    std::vector<std::string> codes, const JobContext& ctx);

} // namespace core::offline
