/*
 * Learns about a remote file with HEAD requests on a blocking worker, following redirects in its
 * own loop so that every hop's headers can be read and every target checked. probe hands the work
 * to probe_blocking, which sends a request, collects any announced digest and size, then either
 * moves on through next_address or finishes with the last answer's ETag and length. A digest or
 * size found at an earlier hop is kept over later ones.
 */
#include "core/downloads/probe.hpp"

#include <memory>

#include <curl/curl.h>

#include "core/downloads/model_files.hpp"
#include "core/http/http_client.hpp"

namespace core::downloads {
namespace {

constexpr int most_requests = 9; // the first and at most 8 redirects
constexpr auto probe_timeout = std::chrono::seconds(20);

struct FreeUrl {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, FreeUrl>;

// The lowercased text before the first colon, or an empty string when there is none: "HTTPS:"
// gives "https". Lowercasing lets next_address compare schemes with a plain ==.
std::string scheme_of(std::string_view url) {
    const auto colon = url.find(':');
    std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
    for (char& c : scheme)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return scheme;
}

// `reference` resolved against `base` (RFC 3986 §5), or the parser's message.
Result<std::string> resolve(const std::string& base, const std::string& reference) {
    UrlHandle url(curl_url());
    CURLUcode code = url ? curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) : CURLUE_OUT_OF_MEMORY;
    // libcurl resolves a relative URL against the one the handle already holds, so the base has to
    // be set first: base path /b/c with reference d gives /b/d.
    if (code == CURLUE_OK)
        code = curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0);
    char* text = nullptr;
    if (code == CURLUE_OK)
        code = curl_url_get(url.get(), CURLUPART_URL, &text, 0);
    if (code != CURLUE_OK)
        return fail(CoreError::service(curl_url_strerror(code)));
    // libcurl allocated the text, so it is copied out and released with curl_free.
    std::string resolved(text);
    curl_free(text);
    return resolved;
}

CoreError probe_error(const std::string& url, std::string_view what) {
    return http::network_error(url + ": " + std::string(what));
}

// The next address of a redirect answer, refusing a downgrade.
Result<std::string> next_address(const std::string& url, const std::string& current, const http::Response& response) {
    const auto location = header(response.headers, "location");
    if (!location)
        return fail(probe_error(url, "redirect without location"));
    auto next = resolve(current, std::string(*location));
    if (!next)
        return fail(probe_error(url, next.error().text()));
    const std::string scheme = scheme_of(*next);
    // https is accepted from either scheme, http only while the current hop is itself http, and
    // anything else is refused. The test uses the hop, not the first address, so http to https to
    // http stops at the last step.
    if (scheme != "https" && !(scheme == "http" && scheme_of(current) == "http"))
        return fail(probe_error(url, "refused redirect to " + scheme));
    return next;
}

Result<RemoteVersion> probe_blocking(const std::string& url) {
    const http::Client client = TRY(http::probe_client(probe_timeout));
    // The resolved value is dropped; this only reports a malformed address before any request is
    // sent.
    if (auto parsed = resolve(url, url); !parsed)
        return fail(probe_error(url, parsed.error().text()));
    RemoteVersion remote;
    std::string current = url;
    for (int sent = 0; sent < most_requests; ++sent) {
        http::Request request;
        request.method = "HEAD";
        request.url = current;
        const http::Response response = TRY(client.send(std::move(request)));
        if (!remote.sha256)
            if (auto value = header(response.headers, "x-linked-etag"))
                remote.sha256 = linked_sha(*value);
        if (!remote.size)
            remote.size = size_header(response.headers, "x-linked-size");
        if (response.status >= 300 && response.status <= 399) {
            current = TRY(next_address(url, current, response));
            continue;
        }
        if (response.status >= 400 && response.status <= 599)
            return fail(probe_error(url, "HTTP status " + std::to_string(response.status)));
        if (auto value = header(response.headers, "etag"))
            remote.etag = normalize_etag(*value);
        // The plain length is a fallback taken from the final answer alone, since a redirect's
        // length would describe its own body.
        if (!remote.size)
            remote.size = size_header(response.headers, "content-length");
        return remote;
    }
    // Reached when the ninth answer is still a redirect.
    return fail(probe_error(url, "too many redirects"));
}

} // namespace

runtime::Task<Result<RemoteVersion>> probe(std::string url) {
    // The lambda refers to url in the coroutine frame, so that frame must stay alive until the
    // worker has finished.
    Result<RemoteVersion> remote = co_await runtime::Runtime::shared().spawn_blocking([&] { return probe_blocking(url); });
    co_return remote;
}

} // namespace core::downloads
