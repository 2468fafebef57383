/*
 * Sends HTTP requests through pooled libcurl handles and follows redirects itself, one hop at a
 * time, so that its own rules are applied before each new address is contacted. A builder gathers
 * settings, and building starts libcurl, checks the default headers and freezes the settings in a
 * block that copies of the client share. Sending validates the request, merges the headers and
 * then loops: borrow a handle, run one hop, give the handle back, and return the answer or judge
 * the redirect. The handle pool is the state that concurrent requests change, under a mutex.
 */
#include "core/http/http_client.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "core/http/curl_handle.hpp"
#include "core/http/transfer.hpp"
#include "core/http/url.hpp"

#ifndef RAVILO_VERSION
#error "RAVILO_VERSION must be defined by the build"
#endif

namespace core::http {

namespace detail {
void ensure_curl_started() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace detail

namespace {

using Clock = std::chrono::steady_clock;

// Only A to Z are folded, whatever the locale; other bytes must match exactly. The size test comes
// first because this form of std::equal reads as many bytes of b as a has.
bool ascii_iequal(std::string_view a, std::string_view b) {
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
           });
}

// Letters, digits and the listed signs pass. An empty text, a space, a colon or a line break
// fails, so a method or header name cannot spill into the rest of the request.
bool is_token(std::string_view text) {
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::ranges::all_of(text, [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               extra.find(c) != std::string_view::npos;
    });
}

Result<void> check_header(const Header& header) {
    if (!is_token(header.name))
        return fail(CoreError::network("invalid header name: " + header.name));
    // A line break in a value would end the header early and let the rest be read as another
    // header; a NUL would cut the value short where it is handled as a C string.
    if (header.value.find_first_of("\r\n", 0) != std::string::npos || header.value.find('\0') != std::string::npos)
        return fail(CoreError::network("the value of header " + header.name + " holds a line break"));
    return {};
}

// The request's own headers replace defaults of the same name.
Result<std::vector<Header>> merged_headers(const std::vector<Header>& defaults, const std::vector<Header>& own) {
    std::vector<Header> merged;
    for (const Header& header : defaults) {
        // One own header drops every default of that name, ignoring case: an own "user-agent"
        // removes the default "User-Agent". Repeated names within the own headers are all kept.
        const bool replaced = std::ranges::any_of(own, [&](const Header& h) { return ascii_iequal(h.name, header.name); });
        if (!replaced)
            merged.push_back(header);
    }
    merged.insert(merged.end(), own.begin(), own.end());
    for (const Header& header : merged)
        TRY(check_header(header));
    return merged;
}

// The method after a redirect, as browsers and curl do it.
std::string method_after(long status, const std::string& method) {
    // A 303 turns PUT or DELETE into GET but leaves HEAD alone. A 301 or 302 changes only POST,
    // and other statuses, such as 307 and 308, keep the method.
    if (status == 303 && method != "HEAD")
        return "GET";
    if ((status == 301 || status == 302) && method == "POST")
        return "GET";
    return method;
}

} // namespace

// The settings are written only while a client is being built and are read without a lock
// afterwards. The mutex guards the idle list alone; both are mutable because clients hold this
// block as const.
struct Client::Impl {
    RedirectPolicy redirects;
    std::optional<Duration> timeout;
    std::optional<Duration> connect_timeout;
    std::optional<Duration> read_timeout;
    std::vector<Header> default_headers;

    // Handles keep their connections, DNS and TLS sessions between requests.
    mutable std::mutex mutex;
    mutable std::vector<detail::CurlEasy> idle;

    // Takes the handle released last, or makes a new one when none is idle. The result is null if
    // libcurl cannot make one, so callers test it.
    detail::CurlEasy acquire() const {
        std::lock_guard lock(mutex);
        if (idle.empty())
            return detail::CurlEasy(curl_easy_init());
        detail::CurlEasy handle = std::move(idle.back());
        idle.pop_back();
        return handle;
    }
    void release(detail::CurlEasy handle) const {
        // The reset drops options that may point into the finished request but keeps the handle's
        // live connections and caches.
        curl_easy_reset(handle.get());
        std::lock_guard lock(mutex);
        // At most eight handles wait here; a further one is freed when the parameter goes out of
        // scope.
        if (idle.size() < 8)
            idle.push_back(std::move(handle));
    }
};

// The view points into this Response, so it is valid only while the headers stay unchanged.
std::optional<std::string_view> Response::header(std::string_view name) const {
    for (const Header& header : headers)
        if (ascii_iequal(header.name, name))
            return std::string_view(header.value);
    return std::nullopt;
}

ClientBuilder::ClientBuilder(RedirectPolicy redirects) : m_redirects(redirects) {}

ClientBuilder& ClientBuilder::timeout(std::optional<Duration> overall) {
    m_timeout = overall;
    return *this;
}
ClientBuilder& ClientBuilder::connect_timeout(std::optional<Duration> connect) {
    m_connect_timeout = connect;
    return *this;
}
ClientBuilder& ClientBuilder::read_timeout(std::optional<Duration> idle) {
    m_read_timeout = idle;
    return *this;
}
// Adds without replacing, so the same name given twice is sent twice. The header is checked in
// build(), not here.
ClientBuilder& ClientBuilder::default_header(Header header) {
    m_default_headers.push_back(std::move(header));
    return *this;
}

// Leaves the builder unchanged, so it can build again; each client built this way has a pool of
// its own.
Result<Client> ClientBuilder::build() const {
    detail::ensure_curl_started();
    for (const Header& header : m_default_headers)
        TRY(check_header(header));
    auto impl = std::make_shared<Client::Impl>();
    impl->redirects = m_redirects;
    impl->timeout = m_timeout;
    impl->connect_timeout = m_connect_timeout;
    impl->read_timeout = m_read_timeout;
    impl->default_headers = m_default_headers;
    // Making one handle now reports a failing libcurl here instead of at the first request. The
    // handle then goes into the pool for that request to use.
    detail::CurlEasy probe = impl->acquire();
    if (!probe)
        return fail(network_error("the HTTP library could not make a handle"));
    impl->release(std::move(probe));
    return Client(std::move(impl));
}

namespace {

// Applies to Yes and Address alike. The message names only the host, which keeps the path and
// query of a private URL out of it.
Result<void> check_secret_target(const Request& request, const detail::Origin& origin) {
    if (request.secret != Secret::No && origin.scheme != "https" && !detail::is_loopback_host(origin.host))
        return fail(CoreError::network(std::string(request.secret == Secret::Yes ? "a request that carries a secret"
                                                                                 : "a private address") +
                                       " needs https: " + origin.host));
    return {};
}

std::optional<Duration> remaining(std::optional<Clock::time_point> deadline) {
    if (!deadline)
        return std::nullopt;
    auto left = std::chrono::duration_cast<Duration>(*deadline - Clock::now());
    // A deadline already past gives zero, never a negative duration.
    return std::max(left, Duration(0));
}

} // namespace

Result<Response> Client::send(Request request) const {
    const Impl& impl = *m_impl;
    if (!is_token(request.method))
        return fail(CoreError::network("invalid request method: " + request.method));
    const detail::Origin first = TRY(detail::origin_of(request.url));
    TRY(check_secret_target(request, first));
    const std::vector<Header> headers = TRY(merged_headers(impl.default_headers, request.headers));

    std::optional<Duration> overall = request.timeout ? request.timeout : impl.timeout;
    // An idle timeout wins over both overall timeouts, even one set on the same request.
    if (request.idle_timeout)
        overall.reset();
    std::optional<Clock::time_point> deadline;
    // The cap keeps a huge timeout from overflowing the clock when it is added to the current
    // time.
    if (overall)
        deadline = Clock::now() + std::min(*overall, std::chrono::duration_cast<Duration>(Clock::time_point::max() - Clock::now()));

    detail::HopOptions options;
    options.method = request.method;
    options.url = request.url;
    options.headers = &headers;
    options.connect_timeout = impl.connect_timeout;
    options.read_timeout = impl.read_timeout;
    if (request.idle_timeout) {
        options.read_timeout = request.idle_timeout;
        // The shorter limit wins: with 20 s set on the client, an idle timeout of 60 s leaves 20 s
        // to connect, and one of 5 s leaves 5 s.
        options.connect_timeout = std::min(impl.connect_timeout.value_or(*request.idle_timeout), *request.idle_timeout);
    }
    options.follow = impl.redirects.kind == RedirectPolicy::Kind::Limited;

    detail::CurlEasy curl = impl.acquire();
    if (!curl)
        return fail(network_error("the HTTP library could not make a handle"));
    // With a maximum of 10, ten redirects are followed and an eleventh is an error, so at most
    // eleven hops run.
    for (std::uint32_t followed = 0;; ++followed) {
        if (request.cancel)
            if (auto live = request.cancel->check(); !live) {
                impl.release(std::move(curl));
                return fail(std::move(live).error());
            }
        // The deadline spans all hops: if the first takes 12 s of 30 s, the second gets about 18
        // s.
        options.timeout = remaining(deadline);
        auto hop = detail::perform_hop(curl.get(), request, options);
        // Given back before the result is looked at, so no return below has to deal with it, and
        // the next hop can pick up the same handle with its open connections.
        impl.release(std::move(curl));
        if (!hop)
            return fail(std::move(hop).error());
        if (!hop->location)
            return std::move(hop->response);
        if (followed >= impl.redirects.max)
            return fail(network_error("Number of redirects hit maximum amount: " + std::to_string(impl.redirects.max)));
        const detail::Origin next = TRY(detail::origin_of(*hop->location));
        // Compared with the first origin, not the previous hop's. A request marked Address may
        // change origin, but the check below still holds it to https or a loopback host.
        if (request.secret == Secret::Yes && next != first)
            return fail(CoreError::network("refused to follow a redirect to another origin with a secret: " + next.host));
        TRY(check_secret_target(request, next));
        options.method = method_after(hop->response.status, options.method);
        // The body belonged to the replaced method; after a 307 the method stays POST and the body
        // is sent again.
        if (options.method == "GET")
            request.body.clear();
        options.url = std::move(*hop->location);
        curl = impl.acquire();
        if (!curl)
            return fail(network_error("the HTTP library could not make a handle"));
    }
}

// The cancel token travels as a plain pointer, so it must stay alive until the task has finished,
// as must whatever the callbacks refer to.
runtime::Task<Result<Response>> Client::send_async(Request request) const {
    // The closure owns a copy of the client, so nothing here outlives its owner.
    return runtime::Runtime::shared().spawn_blocking(
        [client = *this, request = std::move(request)]() mutable { return client.send(std::move(request)); });
}

std::string user_agent() { return "Ravilo-Rovidiz/" RAVILO_VERSION; }

ClientBuilder builder(RedirectPolicy redirects) {
    ClientBuilder made(redirects);
    made.default_header({"User-Agent", user_agent()});
    return made;
}

Result<Client> client(std::optional<Duration> timeout) {
    return builder(RedirectPolicy::limited(10)).timeout(timeout).build();
}

Result<Client> probe_client(std::optional<Duration> timeout) {
    return builder(RedirectPolicy::none()).timeout(timeout).build();
}

Result<Client> transfer_client(std::optional<Duration> connect, std::optional<Duration> read) {
    return builder(RedirectPolicy::limited(10)).connect_timeout(connect).read_timeout(read).build();
}

Result<Client> download_client() { return transfer_client(download_connect_timeout, download_idle_timeout); }

CoreError body_cap_error(std::size_t max_body) {
    return CoreError::service(fmt::format("the reply is larger than {} bytes", max_body));
}

std::string quoted_reply(std::string_view text) {
    if (text.size() <= max_quoted_reply)
        return std::string(text);
    std::size_t cut = max_quoted_reply;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to its first
    // byte. If a three-byte character starts at 299, byte 300 is a continuation and the cut
    // becomes 299. Reading text[cut] is in range because the text is longer than the limit.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "\u2026";
}

CoreError network_error(std::string_view library_text) { return CoreError::network(std::string(library_text)); }

} // namespace core::http
