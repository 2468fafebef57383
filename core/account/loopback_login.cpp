/*
 * Carries a browser sign-in back to the program through a short-lived HTTP listener on the
 * loopback address. The listener is bound first, because login_url() needs its port together with
 * the challenge and state from Pkce::generate(). wait() then takes connections one at a time until
 * a GET for the callback arrives, lets parse_callback() judge it, and returns a PendingCallback
 * that still holds the open connection. finish() answers the browser on that connection, so the
 * page can reflect what happened after the code came in. wait() and finish() each use up their
 * object.
 */
#include "core/account/loopback_login.hpp"

#include <poll.h>

#include <array>
#include <map>
#include <thread>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>
#include <openssl/evp.h>

#include "core/account/account_client.hpp"
#include "core/account/random_token.hpp"
#include "core/text/ascii.hpp"
#include "core/wire/value.hpp"

namespace core::account {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::size_t chunk_size = 1024;
// Tested before each read, not after, so the buffer can end up to one chunk longer: 16383 bytes
// plus 1024 gives 17407.
constexpr std::size_t request_cap = 16384;
// A connection gets this long in all to send its request, however it trickles.
constexpr auto request_time = std::chrono::seconds(5);
// Also the longest pause between two looks at the cancel token and the time limit, both while
// accepting and while reading.
constexpr auto idle_pause = std::chrono::milliseconds(50);

CoreError malformed() { return CoreError::service("login callback is malformed"); }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text. Otherwise replacing "&" with "&amp;" would find
    // its own "&" again and never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The views point into the caller's text, which must outlive them. Runs of blanks yield no empty
// words, and the "\r" left at the end of a request line is dropped as a blank.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_space(line[i]))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace

// One accepted connection, read until its request is in or its time is up.
class LoopbackConnection {
public:
    LoopbackConnection(std::shared_ptr<asio::io_context> io, tcp::socket socket)
        : m_io(std::move(io)), m_socket(std::move(socket)) {}

    Result<void> prepare() {
        asio::error_code ec;
        // With a non-blocking socket, a read after a poll that woke for nothing returns
        // would_block instead of hanging past the deadline.
        m_socket.non_blocking(true, ec);
        if (ec)
            return fail(CoreError::network(ec.message()));
        return {};
    }

    // The request up to its blank line, the peer's end, or the cap; none
    // when a read failed or `deadline` passed first. Waits in steps of the
    // idle pause, so a cancel ends it at once (Cancelled).
    Result<std::optional<std::string>> read_request(Clock::time_point deadline, const CancelToken& cancel) {
        std::string buffer;
        std::array<char, chunk_size> chunk{};
        while (buffer.find("\r\n\r\n") == std::string::npos && buffer.size() < request_cap) {
            TRY(cancel.check());
            // Rounded up, so that a remainder of 0.4 ms becomes a poll of 1 ms; rounding down
            // would give 0 and count as time up too early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= std::chrono::milliseconds(0))
                return std::optional<std::string>();
            pollfd descriptor{m_socket.native_handle(), POLLIN, 0};
            const int ready = ::poll(&descriptor, 1, static_cast<int>(std::min(left, idle_pause).count()));
            if (ready == 0)
                continue;
            if (ready < 0)
                return std::optional<std::string>();
            asio::error_code ec;
            const std::size_t n = m_socket.read_some(asio::buffer(chunk), ec);
            // A peer that closes its sending side ends the request without an error: what arrived
            // so far is returned, and wait() decides whether it is usable.
            if (ec == asio::error::eof)
                break;
            if (ec == asio::error::would_block || ec == asio::error::try_again)
                continue;
            if (ec)
                return std::optional<std::string>();
            buffer.append(chunk.data(), n);
        }
        return std::optional<std::string>(std::move(buffer));
    }

    // One write; a failure is ignored, the caller closes afterwards.
    void respond(std::string_view status, std::string_view body) {
        asio::error_code ec;
        // Back to blocking mode, since asio::write() would otherwise stop with would_block as soon
        // as the send buffer is full and cut the page short.
        m_socket.non_blocking(false, ec);
        const std::string answer = http_answer(status, body);
        asio::write(m_socket, asio::buffer(answer), ec);
        m_socket.shutdown(tcp::socket::shutdown_both, ec);
        m_socket.close(ec);
    }

private:
    std::shared_ptr<asio::io_context> m_io; // outlives the socket, which may outlive the listener
    tcp::socket m_socket;
};

struct LoopbackLogin::Listener {
    // Must stay declared before the acceptor, which is built from it and has to be destroyed
    // first.
    std::shared_ptr<asio::io_context> io = std::make_shared<asio::io_context>();
    tcp::acceptor acceptor{*io};
};

Result<Pkce> Pkce::generate() {
    Pkce pkce;
    pkce.verifier = random_token(32);
    // Only the challenge and the state go into the login address. The verifier stays in this
    // object, for proving later that the code belongs to this sign-in.
    pkce.challenge = challenge_for(pkce.verifier);
    pkce.state = random_token(24);
    return pkce;
}

// The S256 method of PKCE: SHA-256 over the verifier's characters, then base64url. The buffer has
// room for the largest digest, and `length` cuts it to the 32 bytes that SHA-256 fills.
std::string Pkce::challenge_for(std::string_view verifier) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return base64url(std::as_bytes(std::span(digest.data(), length)));
}

std::string escape_html(std::string_view text) {
    std::string out(text);
    // The ampersand has to go first: replaced last, it would turn the "&lt;" just made from "<"
    // into "&amp;lt;".
    replace_all(out, "&", "&amp;");
    replace_all(out, "<", "&lt;");
    replace_all(out, ">", "&gt;");
    replace_all(out, "\"", "&quot;");
    return out;
}

std::string CallbackPage::html() const {
    const std::string escaped_title = escape_html(title);
    // The title fills {0} in two places, and the doubled braces of the style sheet come out as
    // single ones. A single brace added there would be taken for a format field.
    return fmt::format(
        "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width,initial-scale=1\"><title>{0}</title><style>body{{font-family:-apple-system,"
        "Segoe UI,Roboto,sans-serif;background:#f5f6f8;color:#1f2937;display:flex;align-items:center;justify-content:"
        "center;height:100vh;margin:0}}main{{background:#fff;border:1px solid #e1e5eb;border-radius:12px;padding:32px "
        "40px;max-width:420px;text-align:center}}h1{{font-size:20px;margin:0 0 8px}}p{{margin:0;color:#6b7280}}</style>"
        "</head><body><main><h1>{0}</h1><p>{1}</p></main></body></html>",
        escaped_title, escape_html(body));
}

// `status` carries both code and reason, as in "200 OK". Content-Length counts bytes, not
// characters, which is what size() gives for UTF-8 text.
std::string http_answer(std::string_view status, std::string_view body) {
    return fmt::format("HTTP/1.1 {}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\n"
                       "Cache-Control: no-store\r\nConnection: close\r\n\r\n{}",
                       status, body.size(), body);
}

std::string login_url(std::string_view login_page, std::string_view locale, std::uint16_t port, const Pkce& pkce) {
    const std::string page = locale_url(login_page, locale);
    // A page address with a query of its own keeps it, and gets ours after it.
    const char lead = page.find('?') == std::string::npos ? '?' : '&';
    // The values are inserted without escaping, so they must consist of characters that are legal
    // in a query, as base64url text does.
    return fmt::format("{}{}port={}&challenge={}&state={}", page, lead, port, pkce.challenge, pkce.state);
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Form decoding: "+" becomes a space and "%41" becomes 4 * 16 + 1 = 65, "A". A "%" without
        // two hex digits after it, as in "%4" or "%zz", is copied unchanged.
        if (c == '+') {
            bytes += ' ';
        } else if (const int high = c == '%' && i + 2 < text.size() ? text::hex_digit(text[i + 1]) : -1,
                   low = high >= 0 ? text::hex_digit(text[i + 2]) : -1;
                   low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += c;
        }
    }
    // Checked only once all bytes are there, because one character may be spread over several
    // escapes, such as "%C3%A9".
    return wire::valid_utf8(bytes);
}

// Has three outcomes: a code, an empty optional when access was denied, or an error for a wrong
// path, a foreign state or a missing code.
Result<std::optional<std::string>> parse_callback(std::string_view target, std::string_view expected_state) {
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos || target.substr(0, mark) != "/callback")
        return fail(malformed());
    std::map<std::string, std::string> query;
    std::string_view rest = target.substr(mark + 1);
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        // Split before decoding, so an escaped "%26" or "%3D" inside a value does not cut it. A
        // piece without "=" is skipped, and for a repeated name the last value counts.
        if (const std::size_t eq = piece.find('='); eq != std::string_view::npos)
            query[percent_decode(piece.substr(0, eq))] = percent_decode(piece.substr(eq + 1));
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    // The state is compared before anything else is believed, so a callback from another sign-in
    // can neither deliver a code nor pass for a refusal by the user.
    const auto state = query.find("state");
    if (state == query.end() || state->second != expected_state)
        return fail(CoreError::service("login state does not match"));
    if (const auto error = query.find("error"); error != query.end() && error->second == "access_denied")
        return std::optional<std::string>();
    if (const auto code = query.find("code"); code != query.end() && !code->second.empty())
        return std::optional<std::string>(code->second);
    return fail(malformed());
}

PendingCallback::PendingCallback(std::optional<std::string> code, std::unique_ptr<LoopbackConnection> stream)
    : m_code(std::move(code)), m_stream(std::move(stream)) {}
// Defaulted here, where LoopbackConnection is a complete type, because the unique_ptr needs that
// to delete it. The same holds for LoopbackLogin and its Listener.
PendingCallback::PendingCallback(PendingCallback&&) noexcept = default;
PendingCallback& PendingCallback::operator=(PendingCallback&&) noexcept = default;
PendingCallback::~PendingCallback() = default;

// After a move the stream is null and nothing is sent. Otherwise the page goes out once and the
// connection is closed.
void PendingCallback::finish(const CallbackPage& page) && {
    if (m_stream)
        m_stream->respond("200 OK", page.html());
    m_stream.reset();
}

LoopbackLogin::LoopbackLogin(std::unique_ptr<Listener> listener, std::uint16_t port)
    : m_listener(std::move(listener)), m_port(port) {}
LoopbackLogin::LoopbackLogin(LoopbackLogin&&) noexcept = default;
LoopbackLogin& LoopbackLogin::operator=(LoopbackLogin&&) noexcept = default;
LoopbackLogin::~LoopbackLogin() = default;

Result<LoopbackLogin> LoopbackLogin::bind() {
    auto listener = std::make_unique<Listener>();
    asio::error_code ec;
    // Port 0 lets the system choose a free port, which local_endpoint() reads back below. Each
    // step runs only while `ec` is clear, so the first failure is the one reported.
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    listener->acceptor.open(loopback.protocol(), ec);
    if (!ec)
        listener->acceptor.bind(loopback, ec);
    if (!ec)
        listener->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec)
        listener->acceptor.non_blocking(true, ec);
    tcp::endpoint local;
    if (!ec)
        local = listener->acceptor.local_endpoint(ec);
    if (ec)
        return fail(CoreError::network(ec.message())); // the acceptor closes with `listener`
    return LoopbackLogin(std::move(listener), local.port());
}

Result<PendingCallback> LoopbackLogin::wait(std::string_view expected_state, const CallbackPage& failure,
                                            std::chrono::milliseconds timeout, const CancelToken& cancel) && {
    // Closes the listener whatever the outcome.
    const std::unique_ptr<Listener> listener = std::move(m_listener);
    const Clock::time_point start = Clock::now();
    while (true) {
        TRY(cancel.check());
        if (Clock::now() - start >= timeout)
            return fail(CoreError::service("login timed out"));
        asio::error_code ec;
        tcp::socket socket(*listener->io);
        listener->acceptor.accept(socket, ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            std::this_thread::sleep_for(idle_pause);
            continue;
        }
        // A failing acceptor ends the wait, whereas trouble with a single connection merely drops
        // it and goes on to the next.
        if (ec)
            return fail(CoreError::network(ec.message()));
        auto connection = std::make_unique<LoopbackConnection>(listener->io, std::move(socket));
        if (!connection->prepare())
            continue;
        // The sign-in's own time limit holds while a connection is read too.
        const auto now = Clock::now();
        // With a timeout of 120 s and 118 s gone, the connection gets 2 s instead of 5. If nothing
        // is left, read_request() returns none at once and the top of the loop reports the
        // timeout.
        const auto sign_in_left = timeout - std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
        const Clock::time_point deadline = now + std::min<std::chrono::milliseconds>(request_time, sign_in_left);
        const std::optional<std::string> request = TRY(connection->read_request(deadline, cancel));
        if (!request)
            continue;
        // `line` and `parts` are views into this string, so it has to live until parse_callback()
        // has returned.
        const std::string text = wire::valid_utf8(*request);
        std::string_view line = std::string_view(text).substr(0, text.find('\n'));
        const std::vector<std::string_view> parts = words(line);
        if (parts.size() < 2 || parts[0] != "GET")
            continue;
        // Other requests, such as the one browsers make for a site icon, are answered and the wait
        // goes on.
        if (!parts[1].starts_with("/callback")) {
            connection->respond("404 Not Found", "");
            continue;
        }
        Result<std::optional<std::string>> code = parse_callback(parts[1], expected_state);
        if (!code) {
            // The failure page is sent here because an error result gives the caller no connection
            // to answer on.
            connection->respond("200 OK", failure.html());
            return fail(std::move(code).error());
        }
        // An empty code, meaning access was denied, is returned in the same way, so the caller
        // still chooses the page the browser shows.
        return PendingCallback(std::move(*code), std::move(connection));
    }
}

} // namespace core::account
