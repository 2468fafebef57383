/*
 * Tests the browser sign-in, from its text helpers up to the live listener on the loopback
 * address. The helper tests feed fixed strings to the PKCE, URL, callback, decoding and page
 * functions. In the listener tests start_wait binds a port and waits on another thread, the test
 * plays the browser through browse, get or a raw socket, and the future then yields a
 * PendingCallback or an error. An accepted callback stays unanswered until finish is called with a
 * page, so such a request has to run on its own thread. Trickle plays a client too slow to finish
 * its request.
 */
#include "core/account/loopback_login.hpp"

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/fake_browser.hpp"

using namespace core;
using namespace core::account;
using test_support::browse;
using test_support::get;

namespace {

// Handed to each wait, which sends it by itself when the state is wrong; after a refusal the test
// sends it through finish.
const CallbackPage failure_page{"Sign-in was not completed", "Return to Ravilo and try again."};
const CallbackPage success_page{"Signed in", "You can close this tab and return to Ravilo."};

// The whole response is compared as one string, so the order and spelling of the headers count
// too. Content-Length is the size of the page in bytes.
std::string expected_page(const CallbackPage& page) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(page.html().size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page.html();
}

const std::string not_found =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\nCache-Control: "
    "no-store\r\nConnection: close\r\n\r\n";

TEST(Pkce, TheChallengeIsS256AsInRfc7636) {
    EXPECT_EQ(Pkce::challenge_for("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const Pkce a = Pkce::generate().value();
    const Pkce b = Pkce::generate().value();
    // 32 bytes in base64url without padding take 43 characters. A SHA-256 digest has that size,
    // and 43 is also the shortest verifier that RFC 7636 allows.
    EXPECT_EQ(a.verifier.size(), 43u);
    EXPECT_EQ(a.challenge.size(), 43u);
    EXPECT_EQ(a.state.size(), 32u);
    EXPECT_EQ(a.challenge, Pkce::challenge_for(a.verifier));
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_NE(a.state, b.state);
    // "+", "/" and "=" have meanings of their own in a URL, and the base64url form leaves them
    // out.
    for (const std::string& text : {a.verifier, a.challenge, a.state})
        EXPECT_EQ(text.find_first_of("=+/"), std::string::npos) << text;
}

TEST(LoginUrl, AppendsThePortChallengeAndState) {
    // The verifier is "v", and no expected URL contains it: the login page gets the challenge
    // alone.
    Pkce pkce{"v", std::string(43, 'c'), std::string(32, 's')};
    const std::string tail = "port=5123&challenge=" + pkce.challenge + "&state=" + pkce.state;
    // The placeholder is replaced by the language. An address without one stays as it is, and the
    // language is then not used.
    EXPECT_EQ(login_url("https://ravilo.uz/{locale}/rovidiz-login", "ru", 5123, pkce),
              "https://ravilo.uz/ru/rovidiz-login?" + tail);
    EXPECT_EQ(login_url("https://ravilo.uz/login", "ru", 5123, pkce), "https://ravilo.uz/login?" + tail);
    EXPECT_EQ(login_url("https://ravilo.uz/{locale}/login?from=app", "en", 5123, pkce),
              "https://ravilo.uz/en/login?from=app&" + tail)
        << "a page with its own query keeps it";
}

TEST(ParseCallback, TheTargetsOfTheBrowser) {
    struct Case {
        std::string target;
        std::string expected_state;
        // The outer optional says whether parsing succeeds, the inner one whether there is a code.
        // An outer value with an empty inner one is a refusal by the user, which is a valid
        // callback.
        std::optional<std::optional<std::string>> code; // none: fails with `error`
        std::string error;
    };
    const std::string malformed = "login callback is malformed";
    const std::string mismatch = "login state does not match";
    // Names are decoded before they are compared, so "st%61te" is the state. When a name is
    // repeated the last value counts: S then T matches "T" and not "S". A query without a state is
    // a mismatch even when it has a code, but a target with no query at all is malformed.
    // access_denied wins over a code in the same query, while another error without a code is
    // malformed. The path must be exactly /callback, and parts without "=" are skipped.
    const std::vector<Case> cases = {
        {"/callback?code=abc&state=S", "S", std::optional<std::string>("abc"), ""},
        {"/callback?state=S&code=a%2Bb+c", "S", std::optional<std::string>("a+b c"), ""},
        {"/callback?st%61te=S&code=x", "S", std::optional<std::string>("x"), ""},
        {"/callback?state=S&state=T&code=x", "T", std::optional<std::string>("x"), ""},
        {"/callback?state=S&state=T&code=x", "S", std::nullopt, mismatch},
        {"/callback?state=S&error=access_denied&code=x", "S", std::optional<std::string>(), ""},
        {"/callback?state=S&error=server_error", "S", std::nullopt, malformed},
        {"/callback?state=S&code=", "S", std::nullopt, malformed},
        {"/callback", "S", std::nullopt, malformed},
        {"/callbacks?state=S&code=x", "S", std::nullopt, malformed},
        {"/callback/x?state=S&code=x", "S", std::nullopt, malformed},
        {"/callback?code=x", "S", std::nullopt, mismatch},
        {"/callback?state=s&code=x", "S", std::nullopt, mismatch},
        {"/callback?&&noequals&state=S&code=x", "S", std::optional<std::string>("x"), ""},
    };
    for (const Case& c : cases) {
        const auto result = parse_callback(c.target, c.expected_state);
        if (c.code) {
            ASSERT_TRUE(result) << c.target << ": " << result.error().text();
            EXPECT_EQ(*result, *c.code) << c.target;
        } else {
            ASSERT_FALSE(result) << c.target;
            EXPECT_EQ(result.error(), CoreError::service(c.error)) << c.target;
        }
    }
}

TEST(PercentDecode, BytesPlusAndStrayPercents) {
    // A percent sign without two hex digits after it stays as it is. In "%%41" the first one is
    // followed by "%4" and is kept, then "%41" gives "A". The byte FF is not valid UTF-8 and
    // becomes U+FFFD, the three bytes EF BF BD. Hex digits count in either case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"%41", "A"},         {"%4", "%4"},       {"a%zz", "a%zz"},      {"%e2%82%ac", "€"},
        {"%ff", "\xEF\xBF\xBD"}, {"a+b", "a b"}, {"%%41", "%A"},       {"", ""},
        {"100%", "100%"},     {"%2B%2b", "++"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(percent_decode(in), out) << in;
}

TEST(CallbackPage, EscapesBothTextsAndKeepsTheLayout) {
    EXPECT_EQ(escape_html("<&>\"'"), "&lt;&amp;&gt;&quot;'");
    // Text that already looks escaped is escaped again, so the page shows exactly the characters
    // it was given.
    EXPECT_EQ(escape_html("&lt;"), "&amp;lt;");
    // The first text appears twice, in the title and in the heading, and has to be escaped in both
    // places.
    const std::string html = CallbackPage{"a<b", "\"c\" & d"}.html();
    EXPECT_TRUE(html.starts_with("<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                 "content=\"width=device-width,initial-scale=1\"><title>a&lt;b</title><style>body{"))
        << html;
    EXPECT_TRUE(html.ends_with("</style></head><body><main><h1>a&lt;b</h1><p>&quot;c&quot; &amp; d</p></main>"
                               "</body></html>"))
        << html;
    EXPECT_NE(html.find("p{margin:0;color:#6b7280}</style>"), std::string::npos);
    EXPECT_EQ(html.find('\n'), std::string::npos);
}

// The port to connect to and the wait's result. The future comes from std::async, so its
// destructor blocks until the wait has ended; a test that leaves early can take up to the wait's
// timeout.
struct Waiting {
    std::uint16_t port;
    std::future<Result<PendingCallback>> result;
};

Waiting start_wait(std::string state, std::chrono::milliseconds timeout = std::chrono::seconds(20),
                   CancelToken cancel = {}) {
    // Bound on the caller's thread, so the port is known and a browser can connect as soon as
    // start_wait returns, even if the other thread has not begun to wait.
    LoopbackLogin login = LoopbackLogin::bind().value();
    const std::uint16_t port = login.port();
    // The listener moves into the task, and wait is called on it as an rvalue, so one
    // LoopbackLogin serves one wait. Moving from a captured value needs a mutable lambda.
    auto result = std::async(std::launch::async, [login = std::move(login), state, timeout, cancel]() mutable {
        return std::move(login).wait(state, failure_page, timeout, cancel);
    });
    return {port, std::move(result)};
}

TEST(LoopbackLogin, IgnoresWhatIsNotACallbackAndTakesTheCallbackInSegments) {
    Waiting waiting = start_wait("S");
    EXPECT_EQ(get(waiting.port, "/favicon.ico"), not_found);
    EXPECT_EQ(browse(waiting.port, "POST /callback?state=S&code=x HTTP/1.1\r\nContent-Length: 0\r\n\r\n"), "")
        << "closed without an answer";
    EXPECT_EQ(browse(waiting.port, "GET\r\n\r\n"), "") << "no target";
    // No blank line in 17 KiB: judged on what was read, here a wrong path.
    EXPECT_EQ(browse(waiting.port, "GET /other HTTP/1.1\r\nX-Fill: " + std::string(17 * 1024, 'a')), not_found);
    // A wait of zero only asks for the state: the future is not ready, so none of the four
    // requests above ended the sign-in.
    EXPECT_EQ(waiting.result.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "still waiting";

    // The request is split inside the code and again before the last header, so the listener has
    // to join "a" and "bc" itself. It runs on its own thread because browse returns only once the
    // answer is there, and that comes after finish.
    std::future<std::string> answer = std::async(std::launch::async, [&] {
        return browse(waiting.port, std::vector<std::string>{"GET /callback?code=a", "bc&state=S HTTP/1.1\r\n", "Host: x\r\n\r\n"});
    });
    Result<PendingCallback> pending = waiting.result.get();
    ASSERT_TRUE(pending) << pending.error().text();
    EXPECT_EQ(pending->code(), std::optional<std::string>("abc"));
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "nothing is sent before finish";
    // finish consumes the PendingCallback: it sends the page, and the browser's thread gets its
    // answer only now.
    std::move(*pending).finish(success_page);
    EXPECT_EQ(answer.get(), expected_page(success_page));
    EXPECT_EQ(get(waiting.port, "/callback?code=abc&state=S"), "refused") << "the listener is closed";
}

TEST(LoopbackLogin, AWrongStateOrARefusal) {
    Waiting wrong = start_wait("S");
    // A wrong state is answered by the wait itself, with no PendingCallback and no finish, so this
    // request can run on the test's own thread.
    EXPECT_EQ(get(wrong.port, "/callback?state=T&code=x"), expected_page(failure_page));
    EXPECT_EQ(wrong.result.get().error(), CoreError::service("login state does not match"));

    // A refusal with the right state does reach the caller, as a PendingCallback without a code,
    // and the caller picks the page. The browser is held until then, hence the second thread.
    Waiting denied = start_wait("S");
    std::future<std::string> answer =
        std::async(std::launch::async, [&] { return get(denied.port, "/callback?state=S&error=access_denied"); });
    Result<PendingCallback> pending = denied.result.get();
    ASSERT_TRUE(pending);
    EXPECT_FALSE(pending->code());
    std::move(*pending).finish(failure_page);
    EXPECT_EQ(answer.get(), expected_page(failure_page));
}

TEST(LoopbackLogin, EndsOnTimeOutOrCancel) {
    EXPECT_EQ(start_wait("S", std::chrono::milliseconds(0)).result.get().error(),
              CoreError::service("login timed out"));
    // Both reasons to end hold at once here, a token already cancelled and a limit of zero, and
    // the result must be the cancel.
    CancelToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(start_wait("S", std::chrono::milliseconds(0), cancelled).result.get().error().is(ErrorKind::Cancelled))
        << "the token is tested first";
    CancelToken later;
    Waiting waiting = start_wait("S", std::chrono::seconds(20), later);
    // The cancel may come before the other thread has begun to wait or while it is waiting; both
    // must end as Cancelled.
    later.cancel();
    EXPECT_TRUE(waiting.result.get().error().is(ErrorKind::Cancelled));
}

TEST(LoopbackLogin, ASilentConnectionDoesNotHoldTheWaitPastItsReadTimeOut) {
    Waiting waiting = start_wait("S");
    asio::io_context io;
    asio::ip::tcp::socket silent(io);
    // Connected first and silent, so it is ahead of the callback in the queue. The wait has to
    // give it up and still have time left from its 20 s to serve the next connection.
    silent.connect({asio::ip::address_v4::loopback(), waiting.port});
    std::future<std::string> answer =
        std::async(std::launch::async, [&] { return get(waiting.port, "/callback?state=S&code=z"); });
    Result<PendingCallback> pending = waiting.result.get();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->code(), std::optional<std::string>("z"));
    std::move(*pending).finish(success_page);
    EXPECT_EQ(answer.get(), expected_page(success_page));
}

// A client that sends its request a byte every 250 ms and notes when the
// program closed the connection on it.
class Trickle {
public:
    explicit Trickle(std::uint16_t port) : m_socket(m_io) {
        m_socket.connect({asio::ip::address_v4::loopback(), port});
        // Without this the system may hold small writes back and join them, and the bytes would no
        // longer arrive one at a time.
        m_socket.set_option(asio::ip::tcp::no_delay(true));
        // Started last, once the socket is connected and set up, because from here on the socket
        // belongs to the thread.
        m_thread = std::thread([this] { run(); });
    }
    // The thread looks at the flag between bytes, so the join takes about one 250 ms pause at
    // most. It must come before the socket and the flags are destroyed.
    ~Trickle() {
        m_stop = true;
        m_thread.join();
    }
    std::size_t sent() const { return m_sent; }
    bool closed() const { return m_closed; }
    // Fifteen seconds of bytes, with no blank line.
    static constexpr std::size_t length = 60;

    // Also returns when the connection has been closed, since the count would then stop short of
    // `bytes` and the caller would wait for ever.
    void wait_until_sent(std::size_t bytes) const {
        while (m_sent < bytes && !m_closed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    void run() {
        // Only the first 60 characters are sent: 42 up to and including "X: ", then 18 of the
        // filler. The blank line that ends a request never comes.
        const std::string request = "GET /callback?state=S&code=t HTTP/1.1\r\nX: " + std::string(length, 'a');
        asio::error_code ec;
        // Non-blocking, so that the probe before each byte returns at once. "Would block" means
        // the connection is still open with nothing to read.
        m_socket.non_blocking(true, ec);
        for (std::size_t i = 0; i < length && !m_stop; ++i) {
            char probe[16];
            m_socket.read_some(asio::buffer(probe), ec);
            if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
                m_closed = true; // eof or reset: the program let go
                return;
            }
            asio::write(m_socket, asio::buffer(request.data() + i, 1), ec);
            ++m_sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }

    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    std::atomic<std::size_t> m_sent{0};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(LoopbackLogin, ATricklingConnectionGetsFiveSecondsInAll) {
    // The limit of 60 s is far beyond the test's length, so it is the limit on the single
    // connection that ends the trickle.
    Waiting waiting = start_wait("S", std::chrono::seconds(60));
    const auto start = std::chrono::steady_clock::now();
    Trickle trickle(waiting.port);
    trickle.wait_until_sent(1);
    // Queued behind the trickle; served once the trickle is let go.
    std::future<std::string> answer =
        std::async(std::launch::async, [&] { return get(waiting.port, "/callback?state=S&code=z"); });
    Result<PendingCallback> pending = waiting.result.get();
    ASSERT_TRUE(pending) << pending.error().text();
    EXPECT_EQ(pending->code(), std::optional<std::string>("z"));
    std::move(*pending).finish(success_page);
    EXPECT_EQ(answer.get(), expected_page(success_page));
    // Gives the trickle time to notice: it sees the closed connection only at its next probe.
    trickle.wait_until_sent(Trickle::length);
    EXPECT_TRUE(trickle.closed()) << "dropped while it still had bytes to send";
    EXPECT_LT(trickle.sent(), Trickle::length);
    // Sending every byte would take 15 s, so 12 s shows that the wait did not sit through the
    // whole trickle.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
}

TEST(LoopbackLogin, CancelAndTheTimeLimitEndAWaitOnATricklingConnection) {
    CancelToken cancel;
    Waiting cancelled = start_wait("S", std::chrono::seconds(60), cancel);
    {
        // The block ends this trickle, joining its thread, before the second half starts another.
        Trickle trickle(cancelled.port);
        trickle.wait_until_sent(3); // accepted and being read by now
        cancel.cancel();
        // 2.5 s is less than the five seconds that a slow connection is allowed, so the cancel
        // must have cut into the read instead of following it.
        ASSERT_EQ(cancelled.result.wait_for(std::chrono::milliseconds(2500)), std::future_status::ready)
            << "the cancel waits for no read";
        EXPECT_TRUE(cancelled.result.get().error().is(ErrorKind::Cancelled));
        EXPECT_FALSE(trickle.closed() && trickle.sent() >= Trickle::length);
    }

    Waiting timed = start_wait("S", std::chrono::seconds(1));
    Trickle trickle(timed.port);
    // The sign-in's limit of 1 s runs out before the connection's five seconds. Being ready within
    // 4 s shows that the shorter limit ended the wait.
    ASSERT_EQ(timed.result.wait_for(std::chrono::seconds(4)), std::future_status::ready)
        << "the sign-in's limit holds during a read";
    EXPECT_EQ(timed.result.get().error(), CoreError::service("login timed out"));
    EXPECT_LT(trickle.sent(), Trickle::length);
}

} // namespace
