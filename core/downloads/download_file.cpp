#include "core/downloads/download_file.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "core/downloads/model_files.hpp"
#include "core/downloads/sha256.hpp"
#include "core/http/http_client.hpp"
#include "core/platform/pending.hpp"

namespace core::downloads {
namespace {

struct CloseFile {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// What the transfer's callbacks build up.
struct Sink {
    const std::filesystem::path& dest;
    const std::string& label;
    const JobContext& ctx;
    File file;
    Sha256 digest;
    std::uint64_t count = 0;
    std::uint64_t total = 0;
    std::optional<std::string> etag;

    Result<void> open(std::uint16_t status, const std::vector<http::Header>& headers, const std::string& url) {
        if (status >= 400 && status <= 599)
            return fail(http::network_error(fmt::format("HTTP status {} for {}", status, url)));
        total = size_header(headers, "content-length").value_or(0);
        if (auto value = header(headers, "etag"))
            etag = normalize_etag(*value);
        file.reset(std::fopen(dest.c_str(), "wb"));
        if (!file)
            return fail(CoreError::io_errno(dest));
        ctx.report_download(0, total, label);
        return {};
    }

    Result<void> write(std::span<const std::byte> block) {
        TRY(ctx.cancel.check());
        digest.update(block);
        if (!block.empty() && std::fwrite(block.data(), 1, block.size(), file.get()) != block.size())
            return fail(CoreError::io_errno(dest));
        count += block.size();
        ctx.report_download(count, std::max(total, count), label);
        return {};
    }

    Result<Downloaded> finish(const std::string& url) {
        // On disk before it is validated and renamed into place: a power loss never leaves a cut model.
        if (std::fflush(file.get()) != 0 || ::fsync(::fileno(file.get())) != 0)
            return fail(CoreError::io_errno(dest));
        if (count == 0)
            return fail(http::network_error("empty response from " + url));
        if (std::fclose(file.release()) != 0)
            return fail(CoreError::io_errno(dest));
        return Downloaded{digest.hex_digest(), etag, count};
    }
};

Result<Downloaded> transfer(const std::string& url, const std::filesystem::path& dest, const std::string& label,
                            const JobContext& ctx) {
    const http::Client client = TRY(http::download_client());
    Sink sink{dest, label, ctx};
    http::Request request;
    request.url = url;
    request.cancel = &ctx.cancel; // seen by the transfer even while no data comes
    request.on_head = [&](std::uint16_t status, const std::vector<http::Header>& headers) {
        return sink.open(status, headers, url);
    };
    // A file the user asked for goes to disk, not memory, with progress and
    // cancel; no byte past the Content-Length the server states is read.
    request.on_body = [&](std::span<const std::byte> block) { return sink.write(block); };
    TRY(client.send(std::move(request)));
    if (!sink.file) // a body that never began, e.g. after a redirect without a target
        return fail(http::network_error("no response body from " + url));
    return sink.finish(url);
}

Result<Downloaded> download_blocking(const std::string& url, const std::filesystem::path& dest,
                                     const std::string& label, const JobContext& ctx) {
    TRY(ctx.cancel.check());
    std::error_code ec;
    const bool new_folder = !dest.parent_path().empty() && !std::filesystem::exists(dest.parent_path(), ec);
    TRY(create_parent(dest));
    // An interrupted download leaves neither the partial file nor a folder made for it.
    const platform::Pending pending(dest);
    std::optional<platform::Pending> folder;
    if (new_folder)
        folder.emplace(dest.parent_path(), true);
    auto downloaded = transfer(url, dest, label, ctx);
    if (!downloaded)
        discard(dest);
    return downloaded;
}

} // namespace

runtime::Task<Result<Downloaded>> download_file(std::string url, std::filesystem::path dest, std::string label,
                                                JobContext ctx) {
    Result<Downloaded> downloaded = co_await runtime::Runtime::shared().spawn_blocking(
        [&] { return download_blocking(url, dest, label, ctx); });
    co_return downloaded;
}

} // namespace core::downloads
