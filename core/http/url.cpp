/*
 * Reduces a URL to a scheme, host and port that can be compared, using curl's URL parser, and
 * tells whether it points at this machine. origin_of brings the parts into one spelling, which
 * is_loopback_host relies on for its exact comparisons.
 */
#include "core/http/url.hpp"

#include <algorithm>
#include <charconv>

#include "core/http/curl_handle.hpp"
#include "core/http/http_client.hpp"

namespace core::http::detail {
namespace {

// Changes ASCII letters alone, whatever the locale.
std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return text;
}

// curl allocates the text, so it is copied and then released with curl_free.
Result<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return fail(CoreError::network("the URL has no scheme, host or port"));
    std::string value(text);
    curl_free(text);
    return value;
}

} // namespace

Result<Origin> origin_of(std::string_view url) {
    ensure_curl_started();
    CurlUrl handle(curl_url());
    if (!handle)
        return fail(CoreError::network("out of memory"));
    std::string copy(url);
    // No default scheme is allowed for, so "example.com/x" fails here.
    if (CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), 0); code != CURLUE_OK)
        return fail(network_error(curl_url_strerror(code)));
    Origin origin;
    origin.scheme = lower(TRY(url_part(handle.get(), CURLUPART_SCHEME, 0)));
    if (origin.scheme != "http" && origin.scheme != "https")
        return fail(CoreError::network("only http and https URLs are allowed: " + std::string(url)));
    std::string host = lower(TRY(url_part(handle.get(), CURLUPART_HOST, 0)));
    // "[::1]" becomes "::1", the form is_loopback_host compares with.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    origin.host = std::move(host);
    std::string port = TRY(url_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT));
    std::from_chars(port.data(), port.data() + port.size(), origin.port);
    return origin;
}

bool is_loopback_host(std::string_view host) {
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

} // namespace core::http::detail

namespace core::http {

// A URL that origin_of rejects counts as not loopback.
bool is_loopback_url(std::string_view url) {
    auto origin = detail::origin_of(url);
    return origin && detail::is_loopback_host(origin->host);
}

} // namespace core::http
