// Browser sign-in: a PKCE pair, a one-shot listener on 127.0.0.1 that takes
// the browser's GET of /callback, and the small page the browser is shown.
// The wait blocks its (job) thread; nothing here touches the network beyond
// the loopback connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"

namespace core::account {

struct Pkce {
    std::string verifier;  // 43 characters; leaves the job only in the code exchange
    std::string challenge; // S256 of the verifier; goes only into the sign-in address
    std::string state;     // 32 characters, compared with the callback's

    static Result<Pkce> generate();
    // URL-safe base64 (no padding) of the SHA-256 of the verifier's bytes.
    static std::string challenge_for(std::string_view verifier);
};

// Plain texts; escaped when the page is rendered.
struct CallbackPage {
    std::string title;
    std::string body;

    std::string html() const;
};

// `login_page` with "{locale}" replaced, then the port, challenge and state
// as query parameters ("?" first, or "&" when the address has a query).
std::string login_url(std::string_view login_page, std::string_view locale, std::uint16_t port, const Pkce& pkce);

// The code of a callback target, none for a refusal ("error=access_denied").
Result<std::optional<std::string>> parse_callback(std::string_view target, std::string_view expected_state);
// "+" as space, "%hh" as the byte; a stray "%" stays; invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text);
// & < > " as entities; apostrophes stay.
std::string escape_html(std::string_view text);
// The whole answer: status line, fixed headers and the body.
std::string http_answer(std::string_view status, std::string_view body);

class LoopbackConnection;

// An accepted callback that has not been answered yet: the browser waits
// until finish() (or until this is destroyed, which closes the connection).
class PendingCallback {
public:
    PendingCallback(std::optional<std::string> code, std::unique_ptr<LoopbackConnection> stream);
    PendingCallback(PendingCallback&&) noexcept;
    PendingCallback& operator=(PendingCallback&&) noexcept;
    ~PendingCallback();

    const std::optional<std::string>& code() const { return m_code; }
    // Answers "200 OK" with the page and closes the connection.
    void finish(const CallbackPage& page) &&;

private:
    std::optional<std::string> m_code;
    std::unique_ptr<LoopbackConnection> m_stream;
};

class LoopbackLogin {
public:
    // A listener on 127.0.0.1 at a port the system picks; CoreError::Network.
    static Result<LoopbackLogin> bind();
    LoopbackLogin(LoopbackLogin&&) noexcept;
    LoopbackLogin& operator=(LoopbackLogin&&) noexcept;
    ~LoopbackLogin();

    std::uint16_t port() const { return m_port; }

    // Takes connections until one carries a GET of /callback, polling every
    // 50 ms; other requests are closed (a wrong path gets a 404) and waiting
    // goes on. A callback that does not parse is answered with `failure` and
    // ends the wait with its error. The listener is closed on return.
    Result<PendingCallback> wait(std::string_view expected_state, const CallbackPage& failure,
                                 std::chrono::milliseconds timeout, const CancelToken& cancel) &&;

    struct Listener;

private:
    LoopbackLogin(std::unique_ptr<Listener> listener, std::uint16_t port);
    std::unique_ptr<Listener> m_listener;
    std::uint16_t m_port = 0;
};

} // namespace core::account
