/*
 * Downloads release files over HTTP into a store's folder. update() settles the store first, then
 * either stages a different release and promotes it, or completes the installed one in place;
 * ensure_language() adds a single module. Both end in Transfer::fetch(), which holds a lock on the
 * target, downloads to a partial file, verifies that by deciphering it and only then commits it.
 * Progress is counted in enciphered bytes across all files of one Transfer.
 */
#include "core/offline/model_transfer.hpp"

#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "core/disk/part_file.hpp"

namespace core::offline {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono_literals;

template <auto Free>
struct CallFree {
    // The result of fclose() is lost here, so download_blocking() flushes and checks for errors
    // before it closes the file.
    void operator()(auto* handle) const noexcept { Free(handle); }
};
using File = std::unique_ptr<FILE, CallFree<std::fclose>>;

Result<void> published(std::uint16_t status, std::string_view remote_name) {
    // Both 200 and 206 pass; a 404, for example, becomes the Unavailable gap with the name and
    // status.
    if (status >= 200 && status < 300)
        return {};
    return fail(CoreError::model({ModelGap::Unavailable{std::string(remote_name), status}}));
}

using disk::discard;

bool is_regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// The one error the body callback uses to say "more bytes than the manifest lists".
CoreError overrun() { return CoreError::checksum("\x01overrun"); }
bool is_overrun(const CoreError& error) { return error.as_text() && *error.as_text() == "\x01overrun"; }

} // namespace

runtime::Task<Result<RemoteManifest>> fetch_manifest(const ModelStore& store) {
    auto client = CO_TRY(http::client(20s));
    http::Request request;
    request.url = store.url("manifest.json");
    // A release lists a core and a few hundred packs in some tens of
    // kilobytes: the default cap of 1 MiB is ample.
    auto sent = co_await client.send_async(std::move(request));
    auto response = CO_TRY(std::move(sent));
    // Checked before parsing, so the body of an error reply is not taken for a manifest.
    CO_TRY(published(response.status, "manifest.json"));
    co_return RemoteManifest::parse(std::move(response.body));
}

runtime::Task<Result<void>> verify(const ModelStore& store, fs::path path, const ModelFile& file) {
    // Deciphering a whole file is slow, so it runs on a blocking thread. Key, path and file are
    // captured by value, and the deciphered content is dropped: only the outcome matters.
    return runtime::Runtime::shared().spawn_blocking([key = store.key(), path = std::move(path), file]() -> Result<void> {
        TRY(decrypt_verified(key, path, file));
        return {};
    }, "model verification failed");
}

Result<Transfer> Transfer::open(const ModelStore& store, fs::path dir, const ModelManifest& manifest, std::uint64_t total,
                                const JobContext& ctx) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return fail(CoreError::io(dir, ec));
    auto client = TRY(http::download_client());
    return Transfer(store, std::move(client), std::move(dir), manifest, total, ctx);
}

void Transfer::advance(std::uint64_t bytes, const ModelFile& file) {
    m_done += bytes;
    // The total is raised when more has been counted than planned: 120 done of 100 is reported as
    // 120 of 120.
    m_ctx->report_download(m_done, std::max(m_total, m_done), file.path);
}

runtime::Task<Result<void>> Transfer::fetch(const ModelFile& file) {
    CO_TRY(m_ctx->cancel.check());
    fs::path target = m_dir / file.encrypted_name();
    // Held until the coroutine ends, so two jobs sharing the registry can't write the same partial
    // file. The later one then finds the finished target and only verifies it.
    auto guard = co_await m_store->downloads().acquire(target.string());
    if (is_regular(target)) {
        auto verified = co_await verify(*m_store, target, file);
        if (verified) {
            // A file that is already there counts as transferred in full, because the total
            // includes it.
            advance(file.stored_size(), file);
            co_return Result<void>{};
        }
        discard(target);
    }
    fs::path partial = disk::part_path(target);
    // Kept so that a second download doesn't count twice: with 1028 bytes counted by the failed
    // attempt, m_done returns to its value before the file.
    std::uint64_t before = m_done;
    auto downloaded = co_await download(partial, file);
    bool resumed = CO_TRY(std::move(downloaded));
    auto verified = co_await verify(*m_store, partial, file);
    if (!verified && resumed) {
        // A resumed file that fails gets one fresh download before the error counts.
        discard(partial);
        m_done = before;
        auto again = co_await download(partial, file);
        CO_TRY(std::move(again));
        verified = co_await verify(*m_store, partial, file);
    }
    if (!verified) {
        discard(partial);
        co_return fail(std::move(verified).error());
    }
    co_return disk::commit_part(partial, target);
}

runtime::Task<Result<bool>> Transfer::download(fs::path partial, const ModelFile& file) {
    // `this` and `file` are captured by reference, so the caller has to await the task while both
    // are alive, as fetch() does.
    return runtime::Runtime::shared().spawn_blocking(
        [this, partial = std::move(partial), &file] { return download_blocking(partial, file); });
}

Result<bool> Transfer::download_blocking(const fs::path& partial, const ModelFile& file) {
    std::uint64_t expected = file.stored_size();
    std::uint64_t have = disk::part_left(partial);
    // More bytes than the whole file can't be the beginning of it, so the download starts over.
    if (have > expected) {
        discard(partial);
        have = 0;
    }
    bool resumed = have != 0;
    // All bytes arrived earlier but were not committed. No request is sent, and `resumed` is true,
    // so a failed verification still leads to one fresh download.
    if (have == expected) {
        advance(have, file);
        return resumed;
    }
    std::string remote = m_manifest->remote_path(file);
    http::Request request;
    request.url = m_store->url(remote);
    // With 400 bytes left from before this asks for "bytes=400-".
    if (resumed)
        request.headers.push_back({"Range", fmt::format("bytes={}-", have)});
    request.cancel = &m_ctx->cancel;
    // Bounded by the size the manifest states: on_body refuses a byte past it.
    File out;
    std::uint64_t remaining = 0;
    request.on_head = [&](std::uint16_t status, const std::vector<http::Header>&) -> Result<void> {
        // The server has nothing from offset `have` on, although that is below the size the
        // manifest states, so the partial file can't be completed.
        if (status == 416) {
            discard(partial);
            return fail(file.mismatch());
        }
        TRY(published(status, remote));
        // A server may ignore the range and answer 200. `resumed` stays true even then.
        if (status != 206)
            have = 0; // the whole file comes again
        auto opened = TRY(disk::open_part(partial, have != 0));
        // The stream takes over the descriptor only if fdopen() succeeds; until release(),
        // `opened` remains its owner.
        out.reset(::fdopen(opened.get(), have ? "ab" : "wb"));
        if (!out)
            return fail(CoreError::io_errno(partial));
        (void)opened.release();
        // Earlier bytes are counted only now, when it is known whether they are kept. With 400 of
        // 1028 kept, 628 remain.
        advance(have, file);
        remaining = expected - have;
        return {};
    };
    request.on_body = [&](std::span<const std::byte> chunk) -> Result<void> {
        TRY(m_ctx->cancel.check());
        // The chunk is refused whole, before any of it is written.
        if (chunk.size() > remaining)
            return fail(overrun());
        if (std::fwrite(chunk.data(), 1, chunk.size(), out.get()) != chunk.size())
            return fail(CoreError::io_errno(partial));
        remaining -= chunk.size();
        advance(chunk.size(), file);
        return {};
    };
    auto response = m_client.send(std::move(request));
    // The flush runs after a failed request too, but its error is reported only if the request
    // itself succeeded.
    if (out && std::fflush(out.get()) != 0 && response)
        return fail(CoreError::io_errno(partial));
    out.reset();
    if (!response) {
        if (is_overrun(response.error())) {
            discard(partial);
            return fail(file.mismatch());
        }
        // Other failures, such as a lost connection or a cancelled job, keep the partial file for
        // a later resume.
        return fail(std::move(response).error());
    }
    if (remaining != 0) {
        discard(partial);
        return fail(file.mismatch());
    }
    return resumed;
}

runtime::Task<Result<void>> ensure_language(const ModelStore& store, std::string code, const JobContext& ctx) {
    CO_TRY(store.recover());
    // The manifest lists model codes, so "kaa" is looked up as "kaa_Cyrl".
    std::string model_code(catalog_to_model(code));
    auto manifest = store.local();
    if (!manifest)
        co_return fail(CoreError::model({ModelGap::Core{}}));
    const ModelFile* module = manifest->pack(model_code);
    // A language the release doesn't offer is no error: there is nothing to fetch, just as when
    // the module is present.
    if (!module || locate(store.folder(), *module).form != Located::Form::Missing)
        co_return Result<void>{};
    auto transfer = CO_TRY(Transfer::open(store, store.folder(), *manifest, module->stored_size(), ctx));
    co_return co_await transfer.fetch(*module);
}

runtime::Task<Result<void>> install(const ModelStore& store, fs::path folder, const RemoteManifest& remote,
                                    std::vector<std::string> codes, const JobContext& ctx) {
    auto selection = CO_TRY(remote.manifest.selection(codes));
    auto transfer = CO_TRY(Transfer::open(store, folder, remote.manifest, selection.total(), ctx));
    bool staged = folder != store.folder();
    auto core = co_await transfer.fetch(*selection.core);
    CO_TRY(std::move(core));
    // In place, the release counts as installed once core and manifest are there.
    if (!staged)
        CO_TRY(write_manifest(folder, remote.text));
    // If a pack fails in place, the release stays usable and status() lists that pack as missing.
    for (const ModelFile* pack : selection.packs) {
        auto fetched = co_await transfer.fetch(*pack);
        CO_TRY(std::move(fetched));
    }
    if (staged) {
        // The last chance to cancel, as update() goes straight on to promote(). Written last, the
        // manifest in a staging folder means that all selected files are there.
        CO_TRY(ctx.cancel.check());
        CO_TRY(write_manifest(folder, remote.text));
    }
    co_return Result<void>{};
}

runtime::Task<Result<void>> update(const ModelStore& store, const RemoteManifest& remote, std::vector<std::string> codes,
                                   const JobContext& ctx, std::string app_version) {
    // Comes before outdated_by(), which reads the local manifest: an interrupted switch may have
    // left the store without one.
    CO_TRY(store.recover());
    CO_TRY(remote.manifest.ensure_supported(app_version));
    if (store.outdated_by(remote.manifest)) {
        // Named after the release, so a later attempt at the same one finds its finished and
        // partial files. Staging folders of other releases are cleared.
        fs::path staging = store.folder() / ("update-" + remote.manifest.core_id);
        CO_TRY(store.clear_staging(staging));
        CO_TRY(mark_staging(staging));
        auto installed = co_await install(store, staging, remote, std::move(codes), ctx);
        CO_TRY(std::move(installed));
        co_return store.promote(staging);
    }
    // The same release is installed, or none: files go straight into the store, and fetch()
    // verifies those already there.
    CO_TRY(store.clear_staging(std::nullopt));
    co_return co_await install(store, store.folder(), remote, std::move(codes), ctx);
}

} // namespace core::offline
