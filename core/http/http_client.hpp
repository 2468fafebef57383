// Every HTTP request of the program goes through a Client built here (libcurl
// underneath): one User-Agent, one redirect rule per profile, cancellation,
// streamed bodies. Only http and https URLs are accepted.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/runtime/runtime.hpp"

namespace core::http {

using Duration = std::chrono::milliseconds;

struct RedirectPolicy {
    enum class Kind : std::uint8_t { None, Limited };
    Kind kind = Kind::Limited;
    std::uint32_t max = 10;
    static RedirectPolicy none() { return {Kind::None, 0}; }
    static RedirectPolicy limited(std::uint32_t max) { return {Kind::Limited, max}; }
};

struct Header {
    std::string name;
    std::string value;
    friend bool operator==(const Header&, const Header&) = default;
};

// Whether a request carries a secret (password, token, API key). Such requests
// go only over https (http to a loopback host is allowed) and never follow a
// redirect to another origin. A request that carries none but whose address
// should stay private (Address) keeps to https on every hop, to any origin.
enum class Secret : std::uint8_t { No, Yes, Address };

struct Request {
    std::string method = "GET"; // "GET", "HEAD", "POST", "PUT", "DELETE", …
    std::string url;
    std::vector<Header> headers; // values with CR or LF are refused
    std::string body;
    Secret secret = Secret::No;
    std::optional<Duration> timeout; // overall; overrides the client's when set
    // For long streams: no overall deadline, the transfer fails when no byte
    // moves for this long, and connecting must finish within it too.
    std::optional<Duration> idle_timeout;
    const CancelToken* cancel = nullptr; // checked between blocks; stops with Cancelled

    // Called once the status line and headers are in, before any body byte; an
    // error stops the transfer and is returned from send().
    std::function<Result<void>(std::uint16_t status, const std::vector<Header>& headers)> on_head;
    // When set, body bytes go here as they arrive instead of into Response::body;
    // an error stops the transfer and is returned from send().
    std::function<Result<void>(std::span<const std::byte> chunk)> on_body;
    // A final answer whose body passes this many bytes, kept or handed to
    // on_body, stops the transfer with body_cap_error(max_body) as the bytes
    // arrive. Unset, a body kept in Response::body is held to
    // default_max_body, and one handed to on_body to what on_body allows.
    std::optional<std::size_t> max_body;
};

// The most a reply kept in memory may hold unless its call states more.
inline constexpr std::size_t default_max_body = std::size_t{1} << 20;
// The most of a reply's text an error message quotes.
inline constexpr std::size_t max_quoted_reply = 300;

struct Response {
    std::uint16_t status = 0;
    std::vector<Header> headers; // of the final answer, in arrival order
    std::string body;            // empty when Request::on_body took the bytes
    std::string url;             // the final URL, after any redirects

    // First header of that name, compared ASCII case-insensitively.
    std::optional<std::string_view> header(std::string_view name) const;
};

class Client;

class ClientBuilder {
public:
    explicit ClientBuilder(RedirectPolicy redirects);
    ClientBuilder& timeout(std::optional<Duration> overall);
    ClientBuilder& connect_timeout(std::optional<Duration> connect);
    // The transfer fails when no byte arrives for this long.
    ClientBuilder& read_timeout(std::optional<Duration> idle);
    ClientBuilder& default_header(Header header);
    Result<Client> build() const;

private:
    friend class Client;
    RedirectPolicy m_redirects;
    std::optional<Duration> m_timeout;
    std::optional<Duration> m_connect_timeout;
    std::optional<Duration> m_read_timeout;
    std::vector<Header> m_default_headers;
};

// A shared handle: copies use the same configuration and connection pool, and
// may be used from any thread at once.
class Client {
public:
    // Blocking; any HTTP status is a Response, only transport failures are errors
    // (CoreError::Network, or the error of a callback, or Cancelled).
    Result<Response> send(Request request) const;
    // send() on the runtime's blocking pool.
    runtime::Task<Result<Response>> send_async(Request request) const;

    struct Impl;

private:
    friend class ClientBuilder;
    explicit Client(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}
    std::shared_ptr<const Impl> m_impl;
};

// "Ravilo-Rovidiz/" followed by the program's version.
std::string user_agent();

// The builder with the User-Agent and the given redirect policy.
ClientBuilder builder(RedirectPolicy redirects);
// Redirects followed (at most 10); optional overall timeout.
Result<Client> client(std::optional<Duration> timeout);
// Redirects never followed: a redirect answer is returned unchanged.
Result<Client> probe_client(std::optional<Duration> timeout);
// Redirects followed (at most 10); no overall deadline.
Result<Client> transfer_client(std::optional<Duration> connect, std::optional<Duration> read);
// What a download of a file waits for a connection, and for the next bytes
// once connected: a server that stops sending fails the download, however
// large the file.
inline constexpr Duration download_connect_timeout{20'000};
inline constexpr Duration download_idle_timeout{60'000};
Result<Client> download_client();

// CoreError::Service "the reply is larger than N bytes".
CoreError body_cap_error(std::size_t max_body);

// A reply's text as an error message quotes it: at most max_quoted_reply
// bytes, cut before a character (UTF-8 lead byte) and then ended with "…".
std::string quoted_reply(std::string_view text);

// A transport error as CoreError::Network with the library's own text.
CoreError network_error(std::string_view library_text);

// True for a URL whose host is 127.0.0.1, ::1 or localhost.
bool is_loopback_url(std::string_view url);

} // namespace core::http
