// Downloads of language data and of the PDFium library.
#include "core/tessdata/model_manager.hpp"

#include <system_error>

#include "core/downloads/download_file.hpp"
#include "core/downloads/pdfium_archive.hpp"
#include "core/downloads/traineddata.hpp"
#include "core/http/http_client.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "core/tessdata/regular_file.hpp"

namespace core::tessdata {
namespace fs = std::filesystem;
namespace {

std::string_view os_name() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

// The library runs inside this process: it comes over https only (plain http
// to this machine when the caller allows it, for tests).
Result<void> check_pdfium_url(const std::string& url, PlainHttp plain) {
    if (url.starts_with("https://"))
        return {};
    if (plain == PlainHttp::Loopback && url.starts_with("http://") && http::is_loopback_url(url))
        return {};
    return fail(CoreError::config("pdfium is downloaded over https only, not from " + url));
}

std::string release_url(std::string base, std::string_view archive) {
    // Trailing slashes go first so that a single one stands before the archive name: "base//" and
    // "a.tgz" give "base/a.tgz". An empty base gives "/a.tgz", which check_pdfium_url then
    // refuses.
    while (base.ends_with('/'))
        base.pop_back();
    return base + "/" + std::string(archive);
}

} // namespace

runtime::Task<Result<InstalledModel>> ModelManager::ensure(std::string code, std::string variant,
                                                           JobContext ctx) const {
    // The lock is held until the coroutine ends, so it covers the whole fetch. The lookup comes
    // after it: a caller that waited finds the file the previous holder has just committed.
    auto held = co_await m_downloads.acquire(downloads::update_key(code, variant));
    if (auto found = locate(code, variant))
        co_return *found;
    Result<InstalledModel> fetched = co_await fetch(code, variant, ctx);
    co_return fetched;
}

runtime::Task<Result<InstalledModel>> ModelManager::download(std::string code, std::string variant,
                                                             JobContext ctx) const {
    auto held = co_await m_downloads.acquire(downloads::update_key(code, variant));
    // Only a caller that had to wait may reuse what is there, and only in the same variant, hence
    // exact and not locate. Without a wait the fetch goes ahead and replaces an installed file.
    if (held.waited)
        if (auto found = exact(code, variant))
            co_return *found;
    Result<InstalledModel> fetched = co_await fetch(code, variant, ctx);
    co_return fetched;
}

runtime::Task<Result<InstalledModel>> ModelManager::fetch(std::string code, std::string variant,
                                                          JobContext ctx) const {
    Source found = CO_TRY(source(code, variant));
    const path target = CO_TRY(model_file(variant, code));
    const path part = downloads::part_path(target);
    Result<downloads::Downloaded> downloaded = co_await downloads::download_file(found.url, part, found.entry.name, ctx);
    if (!downloaded)
        co_return fail(downloaded.error());
    // The check runs on the part file, before the commit, so a damaged download never replaces a
    // working model at the target.
    auto size = downloads::validate_traineddata(part);
    if (!size) {
        downloads::discard(part);
        co_return fail(size.error());
    }
    CO_TRY(downloads::commit(part, target));
    // Written after the commit, so the record describes the file now at the target. Its URL, etag,
    // digest and size come from the transfer, while the returned model carries the size from
    // validation.
    const downloads::Provenance record{found.url, downloaded->etag, downloaded->sha256, downloaded->size,
                                       downloads::unix_now()};
    CO_TRY(record.write(target));
    co_return InstalledModel{std::move(code), std::move(variant), target, *size, false};
}

runtime::Task<Result<path>> ModelManager::ensure_pdfium(path folder, JobContext ctx, PlainHttp plain) const {
    const std::string library = downloads::pdfium_library_name();
    const auto present = [&]() -> std::optional<path> {
        if (m_resource_pdfium && regular_file(*m_resource_pdfium / library))
            return *m_resource_pdfium / library;
        if (regular_file(folder / library))
            return folder / library;
        return std::nullopt;
    };
    // Asked before the platform and the URL are looked at, so a library already in place is used
    // even where no archive exists or the configured URL would be refused.
    if (auto found = present())
        co_return *found;
    const auto archive = downloads::pdfium_archive_name();
    if (!archive)
        co_return fail(CoreError::config("pdfium is not available for " + std::string(os_name())));
    const std::string url = release_url(m_settings.pdfium_release_url, *archive);
    CO_TRY(check_pdfium_url(url, plain));

    // Two installs into one folder would write the same ".part" files.
    const path target = folder / library;
    // The key holds the full target path, so installs into different folders do not wait for each
    // other. The library is looked for again because another holder may have installed it during
    // the wait.
    auto held = co_await m_downloads.acquire("pdfium:" + target.string());
    if (auto found = present())
        co_return *found;
    const path archive_part = downloads::part_path(folder / *archive);
    Result<downloads::Downloaded> downloaded = co_await downloads::download_file(url, archive_part, *archive, ctx);
    if (!downloaded)
        co_return fail(downloaded.error());
    const path library_part = downloads::part_path(target);
    auto extracted = downloads::extract_pdfium(archive_part, library_part, pdf::pinned_pdfium_sha256);
    // The archive is done with whether or not extraction worked, so it goes before the result is
    // examined.
    downloads::discard(archive_part);
    if (!extracted) {
        downloads::discard(library_part);
        co_return fail(extracted.error());
    }
    CO_TRY(downloads::commit(library_part, target));
    co_return target;
}

} // namespace core::tessdata
