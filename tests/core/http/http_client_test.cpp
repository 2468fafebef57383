/*
 * Runs the HTTP client against real servers on the loopback address and checks its replies,
 * redirects, timeouts, cancelling, size caps and refusals. The fixture starts a server with the
 * shared routes for each of its tests, and the helpers send one request and hand back either the
 * reply or the error. Tests that need two origins, TLS or no fixture set up their own servers.
 * Several routes stay silent on purpose, so the pauses in them and the timeouts in the tests
 * belong together: shortening a pause or lengthening a timeout can turn an expected failure into a
 * success.
 */
#include "core/http/http_client.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/core/http/loopback_server.hpp"
#include "tests/support/long_reply.hpp"

using namespace core;
using namespace core::http;
using namespace std::chrono_literals;
using test_support::LoopbackServer;

namespace {

// Passed to the LoopbackServer constructor, which supplies both arguments. The stalling routes
// keep a reference to the server object and call its stall() while a request is running, so that
// object has to outlive its handlers.
void add_routes(httplib::Server& server, const LoopbackServer& self) {
    server.Get("/ua", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("User-Agent"), "text/plain");
    });
    // The number is how many redirects are still to come: /redirect/2 leads to 1, then to 0, which
    // answers "done". Asking for N therefore costs exactly N redirects.
    server.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int left = std::stoi(req.matches[1]);
        if (left == 0)
            return res.set_content("done", "text/plain");
        res.set_redirect("/redirect/" + std::to_string(left - 1), 302);
    });
    server.Get("/stall", [&self](const httplib::Request&, httplib::Response& res) {
        // Five seconds is far beyond the 200 ms the timeout test allows, so the client has to give
        // up first.
        self.stall(5s);
        res.set_content("late", "text/plain");
    });
    // One byte, then silence.
    server.Get("/trickle", [&self](const httplib::Request&, httplib::Response& res) {
        // The provider is called again and again with the number of bytes sent so far. The first
        // call sends one byte, and the next, at offset 1, goes silent. The client has thus
        // received the head and some body before the pause.
        res.set_chunked_content_provider("text/plain", [&self](size_t offset, httplib::DataSink& sink) {
            if (offset == 0)
                return sink.write("x", 1);
            self.stall(5s);
            sink.done();
            return true;
        });
    });
    // Five chunks with short pauses: slow but never idle for long.
    server.Get("/steady", [](const httplib::Request&, httplib::Response& res) {
        // The offset does two jobs here: it picks the next letter by moving the pointer into
        // "abcde", and at 5 it ends the body. The 20 ms sleeps keep each gap far below the 3 s
        // read timeout used with this route.
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 5) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(20ms);
            return sink.write("abcde" + offset, 1);
        });
    });
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.method + ":" + req.body, "text/plain");
    });
    // The same path under GET shows what becomes of a POST after a 303: the reply names the method
    // that arrived and the body that came with it.
    server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.method + ":" + req.body, "text/plain");
    });
    server.Post("/see-other", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo", 303); });
    server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
        // A target outside HTTP, to check that the scheme is judged again after a redirect and not
        // just on the address the caller gave.
        res.set_redirect("file:///etc/passwd", 302);
    });
    server.Get(R"(/long/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        test_support::long_reply(res, std::stoull(req.matches[1]), "text/plain", 'x');
    });
    server.Get("/header", [](const httplib::Request& req, httplib::Response& res) {
        // Sends the received X-Key back under another name, so a test can see which value reached
        // the server. The ten-byte body gives a known Content-Length.
        res.set_header("X-Seen", req.get_header_value("X-Key"));
        res.set_content("0123456789", "text/plain");
    });
}

class HttpClient : public testing::Test {
protected:
    LoopbackServer server{add_routes};
};

// For requests that should succeed. A failure is recorded with the error's text and an empty
// response comes back, so the caller's own comparisons still run and fail without ending the test.
Response get(const Result<Client>& made, std::string url) {
    EXPECT_TRUE(made.has_value());
    Request request;
    request.url = std::move(url);
    auto answer = made->send(std::move(request));
    EXPECT_TRUE(answer.has_value()) << answer.error().text();
    return answer ? *answer : Response{};
}

// Hands the result over untouched, for tests that expect an error and want to look at it.
Result<Response> try_get(const Result<Client>& made, std::string url) {
    Request request;
    request.url = std::move(url);
    return made->send(std::move(request));
}

} // namespace

TEST_F(HttpClient, EveryProfileSendsTheUserAgent) {
    EXPECT_EQ(user_agent(), "Ravilo-Rovidiz/" RAVILO_VERSION);
    EXPECT_EQ(get(client(std::nullopt), server.url("/ua")).body, user_agent());
    EXPECT_EQ(get(probe_client(5s), server.url("/ua")).body, user_agent());
    EXPECT_EQ(get(transfer_client(5s, 5s), server.url("/ua")).body, user_agent());
    // A client put together straight from the builder must send the same header, so the user agent
    // cannot be something the ready-made profiles add.
    EXPECT_EQ(get(builder(RedirectPolicy::none()).build(), server.url("/ua")).body, user_agent());
}

TEST_F(HttpClient, FollowsTenRedirectsAndFailsOnTheEleventh) {
    // Ten redirects are the last number that works, and the eleventh is an error, not a returned
    // 302. The url in the response is the address finally reached, not the one asked for.
    for (auto made : {client(std::nullopt), transfer_client(std::nullopt, std::nullopt)}) {
        Response done = get(made, server.url("/redirect/10"));
        EXPECT_EQ(done.status, 200);
        EXPECT_EQ(done.body, "done");
        EXPECT_EQ(done.url, server.url("/redirect/0"));
        auto too_many = try_get(made, server.url("/redirect/11"));
        ASSERT_FALSE(too_many.has_value());
        EXPECT_EQ(too_many.error().kind(), ErrorKind::Network);
    }
}

TEST_F(HttpClient, ProbeReturnsTheRedirectItself) {
    Response answer = get(probe_client(5s), server.url("/redirect/3"));
    EXPECT_EQ(answer.status, 302);
    // The location is given as the server sent it, relative and unresolved. Header names are found
    // whatever their case: lower case here, "Content-Length" in the HEAD test.
    EXPECT_EQ(answer.header("location"), "/redirect/2");
    EXPECT_EQ(answer.url, server.url("/redirect/3"));
}

TEST_F(HttpClient, OverallTimeoutIsANetworkError) {
    auto late = try_get(client(200ms), server.url("/stall"));
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error().kind(), ErrorKind::Network);

    // The request's own timeout overrides the client's.
    Request request;
    request.url = server.url("/stall");
    // This client has no timeout of its own, so the 200 ms can come from nowhere but the request.
    request.timeout = 200ms;
    auto overridden = client(std::nullopt)->send(request);
    ASSERT_FALSE(overridden.has_value());
    EXPECT_EQ(overridden.error().kind(), ErrorKind::Network);
}

TEST_F(HttpClient, ReadTimeoutCutsAnIdleBodyButNotASteadyOne) {
    // The overall timeout is left out, so the read timeout alone must end this transfer. The first
    // byte arrives at once, and the silence after it passes 300 ms.
    auto idle = try_get(transfer_client(std::nullopt, 300ms), server.url("/trickle"));
    ASSERT_FALSE(idle.has_value());
    EXPECT_EQ(idle.error().kind(), ErrorKind::Network);
    EXPECT_EQ(get(transfer_client(std::nullopt, 3s), server.url("/steady")).body, "abcde");
}

TEST_F(HttpClient, CancelStopsAStalledTransfer) {
    CancelToken token;
    Request request;
    request.url = server.url("/trickle");
    request.cancel = &token;
    // Cancels from inside the transfer, once the first byte is in. The callback itself returns
    // success, so the error must come from the token, and it has to arrive while the server is
    // still silent.
    request.on_body = [&token](std::span<const std::byte>) -> Result<void> {
        token.cancel();
        return {};
    };
    auto answer = client(std::nullopt)->send(request);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), CoreError::cancelled());

    // A token stays cancelled. Sending again with the same one fails too, so a caller who wants to
    // retry needs a new token.
    auto again = client(std::nullopt)->send(request);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), CoreError::cancelled());
}

TEST_F(HttpClient, StreamsTheHeadBeforeTheBody) {
    std::vector<std::string> events;
    Request request;
    request.url = server.url("/redirect/2");
    // Records the status and whether there were any headers, as 1 or 0, which makes the expected
    // first event "head 200 1".
    request.on_head = [&](std::uint16_t status, const std::vector<Header>& headers) -> Result<void> {
        events.push_back("head " + std::to_string(status) + " " + std::to_string(headers.size() > 0));
        return {};
    };
    request.on_body = [&](std::span<const std::byte> chunk) -> Result<void> {
        events.emplace_back(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return {};
    };
    auto answer = client(std::nullopt)->send(request);
    ASSERT_TRUE(answer.has_value());
    // Once a body callback is set, the chunks go there and the response's own body stays empty.
    EXPECT_EQ(answer->body, "");
    // The redirects in between are neither announced nor streamed.
    EXPECT_EQ(events, (std::vector<std::string>{"head 200 1", "done"}));
}

TEST_F(HttpClient, CallbackErrorsStopTheTransfer) {
    Request request;
    request.url = server.url("/header");
    // An error returned by a callback must come out of send() as it is, with its kind and text,
    // and not be wrapped as a network error.
    request.on_head = [](std::uint16_t, const std::vector<Header>&) -> Result<void> {
        return fail(CoreError::convert("refused head"));
    };
    EXPECT_EQ(client(std::nullopt)->send(request).error(), CoreError::convert("refused head"));
    // The head callback is removed because it would refuse the reply before any body came, and the
    // body callback would never run.
    request.on_head = nullptr;
    request.on_body = [](std::span<const std::byte>) -> Result<void> { return fail(CoreError::checksum("f")); };
    EXPECT_EQ(client(std::nullopt)->send(request).error(), CoreError::checksum("f"));
}

// A reply kept in memory is bounded unless its call states a limit; a
// streamed one is bounded by its callback or by a stated limit.
TEST_F(HttpClient, KeptRepliesAreCappedUnlessTheCallStatesMore) {
    constexpr std::size_t mib = std::size_t{1} << 20;
    // refused_past is the cap the error should name; when it is empty the reply has to arrive
    // whole. Without a max_body, a kept reply falls under default_max_body, which is 1 MiB.
    struct Case {
        std::size_t length;
        std::optional<std::size_t> max_body;
        bool streamed;
        std::optional<std::size_t> refused_past;
    };
    // A reply of exactly the default cap passes and one byte more is refused. A stated limit
    // replaces the default, so 3 MiB passes under 4. Streaming lifts the default, so 3 MiB passes
    // with no limit, but a stated 2 MiB still holds.
    const Case cases[] = {
        {100 * mib, std::nullopt, false, default_max_body},
        {default_max_body, std::nullopt, false, std::nullopt},
        {default_max_body + 1, std::nullopt, false, default_max_body},
        {3 * mib, 4 * mib, false, std::nullopt},
        {5 * mib, 4 * mib, false, 4 * mib},
        {3 * mib, std::nullopt, true, std::nullopt},
        {3 * mib, 2 * mib, true, 2 * mib},
    };
    const auto made = client(std::nullopt);
    for (const Case& c : cases) {
        const std::string label = fmt::format("{} bytes, streamed {}", c.length, c.streamed);
        Request request;
        request.url = server.url("/long/" + std::to_string(c.length));
        request.max_body = c.max_body;
        // Streamed bytes are counted here because the response keeps none of them; the final check
        // picks this count or the body's size.
        std::size_t streamed = 0;
        if (c.streamed)
            request.on_body = [&](std::span<const std::byte> chunk) -> Result<void> {
                streamed += chunk.size();
                return {};
            };
        const std::size_t before = test_support::peak_resident_bytes();
        auto answer = made->send(std::move(request));
        if (c.refused_past) {
            ASSERT_FALSE(answer) << label;
            EXPECT_EQ(answer.error(), body_cap_error(*c.refused_past)) << label;
            // The refusal has to come while the reply is being read, not after it has all been
            // stored. For the 100 MiB reply the peak may grow by less than 17 MiB: the 1 MiB cap
            // plus 16 for everything else.
            EXPECT_LT(test_support::peak_resident_bytes() - before, *c.refused_past + 16 * mib) << label;
        } else {
            ASSERT_TRUE(answer) << label << ": " << answer.error().text();
            EXPECT_EQ(c.streamed ? streamed : answer->body.size(), c.length) << label;
        }
    }
    EXPECT_EQ(body_cap_error(default_max_body).text(), "the reply is larger than 1048576 bytes");
}

// The limit counts bytes, and the ellipsis comes on top of it. A two-byte letter that ends exactly
// at the limit is kept and nothing is added. One that starts on the last allowed byte would be
// split, so it is left out whole and the text ends one byte short, followed by the ellipsis.
TEST(HttpErrors, QuotedRepliesAreCutBeforeACharacter) {
    const std::string cyrillic = "\u0436"; // two bytes
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"", ""},
        {"short reply", "short reply"},
        {std::string(max_quoted_reply, 'x'), std::string(max_quoted_reply, 'x')},
        {std::string(max_quoted_reply + 1, 'x'), std::string(max_quoted_reply, 'x') + "\u2026"},
        {std::string(max_quoted_reply - 2, 'x') + cyrillic, std::string(max_quoted_reply - 2, 'x') + cyrillic},
        {std::string(max_quoted_reply - 1, 'x') + cyrillic, std::string(max_quoted_reply - 1, 'x') + "\u2026"},
        {std::string(50'000'000, 'x'), std::string(max_quoted_reply, 'x') + "\u2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoted_reply(c.text), c.quoted) << c.text.size();
}

TEST_F(HttpClient, HeadAndPostAndSeeOther) {
    auto made = client(std::nullopt);
    Request head;
    head.method = "HEAD";
    head.url = server.url("/header");
    auto headed = made->send(head);
    ASSERT_TRUE(headed.has_value());
    EXPECT_EQ(headed->status, 200);
    EXPECT_EQ(headed->body, "");
    // The reply to a HEAD has no body but still states the length a GET would have, so an empty
    // body must not be taken for a cut-off transfer.
    EXPECT_EQ(headed->header("Content-Length"), "10");

    Request post;
    post.method = "POST";
    post.url = server.url("/echo");
    post.body = "payload";
    EXPECT_EQ(made->send(post)->body, "POST:payload");
    // After a 303 the client goes on with GET and drops the payload, which is why nothing follows
    // the colon.
    post.url = server.url("/see-other");
    EXPECT_EQ(made->send(post)->body, "GET:");
}

TEST_F(HttpClient, RefusesOtherSchemesAndUnsafeHeaders) {
    auto made = client(2s);
    // Besides the foreign schemes, an address with no scheme at all is refused; the client does
    // not assume http.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1/no-scheme", "gopher://h/"}) {
        auto refused = try_get(made, url);
        ASSERT_FALSE(refused.has_value()) << url;
        EXPECT_EQ(refused.error().kind(), ErrorKind::Network) << url;
    }
    EXPECT_FALSE(try_get(made, server.url("/to-file")).has_value());

    Request request;
    request.url = server.url("/header");
    // A line break in a value would begin a second header on the wire, and a space is not allowed
    // in a header name. Both are refused, and the last request shows that an ordinary header still
    // gets through.
    request.headers = {{"X-Key", "a\r\nX-Injected: 1"}};
    EXPECT_EQ(made->send(request).error().kind(), ErrorKind::Network);
    request.headers = {{"X Key", "a"}};
    EXPECT_EQ(made->send(request).error().kind(), ErrorKind::Network);
    request.headers = {{"X-Key", "fine"}};
    EXPECT_EQ(made->send(request)->header("X-Seen"), "fine");
}

TEST(HttpSecrets, GoOnlyOverHttpsOrLoopback) {
    Request request;
    request.secret = Secret::Yes;
    // Names under .invalid never resolve, so this request would fail with a network error in any
    // case. Looking for "https" in the text is what shows that it was refused for its scheme.
    request.url = "http://example.invalid/token";
    auto refused = client(2s)->send(request);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), ErrorKind::Network);
    EXPECT_NE(refused.error().text().find("https"), std::string::npos);
}

TEST(HttpSecrets, NeverFollowARedirectToAnotherOrigin) {
    // Counts the requests that arrive at the second server. It is atomic because the handler runs
    // on a server thread while the test reads it.
    std::atomic<int> reached{0};
    LoopbackServer other([&reached](httplib::Server& server, const LoopbackServer&) {
        server.Get("/steal", [&reached](const httplib::Request&, httplib::Response& res) {
            ++reached;
            res.set_content("stolen", "text/plain");
        });
    });
    // Two servers on one address differ in port, and that is enough to make them two origins. This
    // one uses the other's address in its handler, so it is declared second and destroyed first.
    LoopbackServer first([&other](httplib::Server& server, const LoopbackServer&) {
        server.Get("/away", [&other](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(other.url("/steal"), 302);
        });
        server.Get("/near", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/home", 302); });
        server.Get("/home", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Authorization"), "text/plain");
        });
    });
    Request request;
    request.secret = Secret::Yes;
    request.headers = {{"Authorization", "Bearer abc"}};
    request.url = first.url("/away");
    auto refused = client(5s)->send(request);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), ErrorKind::Network);
    // Zero shows that the request was never sent on, which the error alone would not prove.
    EXPECT_EQ(reached, 0);

    // Within one origin the redirect is followed and the Authorization header goes along, since
    // /home answers with the value it received.
    request.url = first.url("/near");
    EXPECT_EQ(client(5s)->send(request)->body, "Bearer abc");
    // Without a secret the same redirect is followed.
    request.secret = Secret::No;
    request.url = first.url("/away");
    EXPECT_EQ(client(5s)->send(request)->body, "stolen");
}

// The returned task does its work only as part of the runtime, so the test waits for it with
// block_on. The server is a local here because this test does not use the fixture.
TEST(HttpClientAsync, SendsOnTheBlockingPool) {
    LoopbackServer server(add_routes);
    auto made = client(5s);
    Request request;
    request.url = server.url("/ua");
    auto answer = runtime::Runtime::shared().block_on(made->send_async(request));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->body, user_agent());
}

struct LoopbackCase {
    const char* url;
    bool loopback;
};
const LoopbackCase loopback_cases[] = {
    {"http://127.0.0.1:8080/x", true}, {"http://localhost/", true},  {"http://LOCALHOST:1/", true},
    {"http://[::1]:99/", true},        {"https://127.0.0.2/", false}, {"http://localhost.example.com/", false},
    {"http://example.com/127.0.0.1", false}, {"not a url", false},
};

TEST(HttpUrls, LoopbackHosts) {
    for (const auto& c : loopback_cases)
        EXPECT_EQ(is_loopback_url(c.url), c.loopback) << c.url;
}

TEST(HttpErrors, NetworkErrorKeepsTheLibraryText) {
    EXPECT_EQ(network_error("Couldn't connect to server").text(), CoreError::network("Couldn't connect to server").text());
    EXPECT_EQ(network_error("x").kind(), ErrorKind::Network);
}

namespace {

// A certificate nobody vouches for: verification must refuse it.
TEST(HttpTls, RefusesAnUnverifiedCertificate) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/ravilo-tls-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string cert = std::string(dir) + "/cert.pem";
    const std::string key = std::string(dir) + "/key.pem";
    // Makes a self-signed certificate for the address used below. The key is left without a
    // passphrase so that the server can load it unattended.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + key +
                             "' -out '" + cert + "' >/dev/null 2>&1";
    // A machine without a working openssl command skips the test and does not fail it.
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "openssl cannot make a certificate";
    httplib::SSLServer server(cert.c_str(), key.c_str());
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    // The port is bound before the thread starts, so its number is known here and the thread has
    // only to listen.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    // Without this wait the request could come too early and fail for a reason that has nothing to
    // do with the certificate.
    while (!server.is_running())
        std::this_thread::sleep_for(1ms);

    Request request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
    auto refused = client(5s)->send(request);
    // The server is stopped and the thread joined before anything is asserted. A failed ASSERT
    // returns at once, and destroying a thread that is still joinable would end the whole test
    // program.
    server.stop();
    thread.join();
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), ErrorKind::Network);
    // A refused connection is a network error as well, so the text has to name the certificate for
    // the test to mean anything.
    EXPECT_NE(refused.error().text().find("certificate"), std::string::npos) << refused.error().text();
}

} // namespace
