/*
 * Tests the HTTP translation engine against a server on the loopback address, without outside
 * traffic. The fixture starts the server, points the settings at its port and builds a client that
 * runs on the shared runtime. The server echoes normal text in brackets and picks a failure when
 * the text is one of its special words, so a test chooses the behaviour through the text it sends.
 * Counters and stored bodies then show how many requests were made, how many overlapped and what
 * they held.
 */
#include "core/translate/online_engine.hpp"

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/translate/translate_client.hpp"
#include "tests/support/long_reply.hpp"

namespace core::translate {
namespace {

// A loopback translation endpoint. It echoes each text bracketed and padded
// with spaces, after a short pause so that requests overlap, and answers
// special texts with the failures a real service or proxy produces.
class FakeTranslationServer {
public:
    // The route is set before the listening thread starts, so that no request can arrive without a
    // handler.
    FakeTranslationServer() {
        m_server.Post("/api/v1/translate", [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response);
        });
        // The system picks a free port, which lets several servers run side by side.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Returning earlier would let a test, or the destructor, act on a server that is not
        // listening yet.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeTranslationServer() {
        // The flag comes first so that a handler in its long sleep ends soon; otherwise the join
        // below could wait up to three seconds.
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int requests() const { return m_requests; }
    int peak_in_flight() const { return m_peak; }
    // Returns a copy taken under the lock, because handler threads may still be appending.
    std::vector<std::string> bodies() {
        const std::lock_guard lock(m_mutex);
        return m_bodies;
    }

private:
    void handle(const httplib::Request& request, httplib::Response& response) {
        ++m_requests;
        const int now = ++m_in_flight;
        // Raises the peak to now unless it is already as high. A failed exchange loads the current
        // peak into the local variable, so the loop compares again: with now at 3 and a peak of 2
        // it stores 3, and if another thread stored 4 meanwhile it stops.
        for (int peak = m_peak; now > peak && !m_peak.compare_exchange_weak(peak, now);) {
        }
        {
            const std::lock_guard lock(m_mutex);
            m_bodies.push_back(request.body);
        }
        const auto text = nlohmann::json::parse(request.body)["body"]["text"].get<std::string>();
        reply(text, response);
        // The count covers the handler and not the sending of the reply, so a client that waits
        // for its answer before the next request is not counted twice.
        --m_in_flight;
    }

    // Special words are matched against the whole text, so a sentence that merely contains one is
    // echoed.
    void reply(const std::string& text, httplib::Response& response) {
        const auto json = "application/json";
        if (text == "busy") {
            response.status = 503;
            response.set_content(R"({"error":"busy"})", json);
        } else if (text == "limit") {
            response.status = 429;
            response.set_content(R"({"error":"limit","retry":5})", json);
        } else if (text == "object") {
            response.status = 400;
            response.set_content(R"({"error":{"code":7}})", json);
        } else if (text == "proxy") {
            response.status = 502;
            response.set_content("<html>Bad gateway</html>", "text/html");
        } else if (text == "number") {
            response.set_content(R"({"result":42})", json);
        } else if (text == "garbage") {
            response.set_content("not json at all", "text/plain");
        } else if (text == "huge" || text == "huge refusal") {
            response.status = text == "huge" ? 200 : 500;
            // The shift by 20 makes this 100 MiB, far above the cap the client applies.
            test_support::long_reply(response, std::size_t{100} << 20);
        } else if (text == "long refusal") {
            response.status = 400;
            response.set_content(nlohmann::json{{"error", std::string(20'000, 'e')}}.dump(), json);
        } else if (text == "long garbage") {
            response.set_content(std::string(900'000, 'g'), "text/plain");
        } else if (text == "sleep") {
            // 300 steps of 10 ms make about three seconds, taken in short naps so that shutdown is
            // noticed quickly.
            for (int i = 0; i < 300 && !m_stopping; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content(R"({"result":"late"})", json);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The added spaces and line break are there for the engine to strip; they would show
            // in the expected outputs if it did not.
            response.set_content(nlohmann::json{{"result", "  [" + text + "]\n"}}.dump(), json);
        }
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_requests = 0;
    std::atomic<int> m_in_flight = 0;
    std::atomic<int> m_peak = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_bodies;
};

struct OnlineFixture {
    explicit OnlineFixture(std::uint64_t parallel = 4, std::uint64_t timeout_secs = 90) {
        auto settings = default_translate_settings();
        // The trailing slash makes the requests go through the joining of base URL and path, which
        // must not double it.
        settings.base_url = server.base_url() + "/";
        settings.parallel_requests = parallel;
        settings.timeout_secs = timeout_secs;
        client.emplace(TranslateClient::online(settings).value());
    }

    // Sends a list through the client and waits for it. The result keeps the order of the texts,
    // whichever reply arrives first.
    Result<std::vector<std::string>> run(const std::vector<std::string>& texts, std::string from = "uzn_Latn",
                                         std::string to = "kaa") {
        const auto ctx = JobContext::silent();
        return runtime::Runtime::shared().block_on(client->translate_many(texts, from, to, ctx));
    }
    Result<std::string> one(std::string text) {
        return runtime::Runtime::shared().block_on(client->translate(std::move(text), "uzn_Latn", "kaa"));
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    // The client is optional because its settings need the port of the running server.
    FakeTranslationServer server;
    std::optional<TranslateClient> client;
};

TEST(OnlineEngine, ThreeTextsKeepOrderAndWhitespaceWithinTheBound) {
    OnlineFixture f(4);
    const std::vector<std::string> texts{
        "  Birinchi.\n\n",
        "Ikkinchi matn. Uzun emas.\n" + std::string(1900, 'x') + "\n\nOxiri.",
        "\tUchinchi\n\n\nqator. ",
    };
    const auto outputs = f.run(texts);
    ASSERT_TRUE(outputs.has_value()) << outputs.error().text();
    // White space at the edges comes from the source text, while the padding in the reply is gone.
    EXPECT_EQ((*outputs)[0], "  [Birinchi.]\n\n");
    // The long paragraph is cut at its line break, then in the middle of the word.
    EXPECT_EQ((*outputs)[1], "[Ikkinchi matn. Uzun emas.]\n[" + std::string(1800, 'x') + "][" + std::string(100, 'x') +
                                 "]\n\n[Oxiri.]");
    // A short text goes out as one chunk, and the blank lines inside it are part of what is sent.
    EXPECT_EQ((*outputs)[2], "\t[Uchinchi\n\n\nqator.] ");
    // One request for the first text, four for the second (its first line, 1800 letters, the
    // remaining 100 and the last paragraph) and one for the third.
    EXPECT_EQ(f.server.requests(), 6);
    // An upper bound, not an exact number, because how far requests overlap depends on timing.
    EXPECT_LE(f.server.peak_in_flight(), 4);
}

TEST(OnlineEngine, ServerNeverSeesMoreThanTheConfiguredRequests) {
    OnlineFixture f(2);
    std::vector<std::string> texts(9, "Salom.");
    const auto outputs = f.run(texts);
    ASSERT_TRUE(outputs.has_value());
    EXPECT_EQ(outputs->front(), "[Salom.]");
    EXPECT_EQ(f.server.requests(), 9);
    EXPECT_LE(f.server.peak_in_flight(), 2);
}

TEST(OnlineEngine, SendsTheBodyCompactInMemberOrder) {
    OnlineFixture f;
    EXPECT_EQ(f.one("Salom"), "[Salom]");
    // The whole body is compared as a string, so a changed key order or an added space fails as
    // well.
    EXPECT_EQ(f.server.bodies(), (std::vector<std::string>{
                                     R"({"body":{"lang_from":"uzn_Latn","lang_to":"kaa","resultCase":"latin","text":"Salom"}})"}));
}

struct ReplyCase {
    const char* text;
    ErrorKind kind;
    std::string message;
};

// A status of 500 or above counts as a network error and 4xx as a service error. A success status
// with an unusable body is a network error too. The message quotes the error member when it is a
// string, and the whole body otherwise.
const ReplyCase failing_replies[] = {
    {"busy", ErrorKind::Network, "network error: translation failed (HTTP 503): busy"},
    {"proxy", ErrorKind::Network, "network error: translation failed (HTTP 502): <html>Bad gateway</html>"},
    {"limit", ErrorKind::Service, "translation failed (HTTP 429): limit"},
    {"object", ErrorKind::Service, R"(translation failed (HTTP 400): {"error":{"code":7}})"},
    {"number", ErrorKind::Network, R"(network error: unexpected translation response: {"result":42})"},
    {"garbage", ErrorKind::Network, "network error: unexpected translation response: not json at all"},
    // An error quotes only the start of a long reply.
    {"long refusal", ErrorKind::Service, "translation failed (HTTP 400): " + std::string(300, 'e') + "\u2026"},
    {"long garbage", ErrorKind::Network,
     "network error: unexpected translation response: " + std::string(300, 'g') + "\u2026"},
};

// A reply past 1 MiB stops as it arrives, answer or refusal alike, and its
// text is not quoted.
TEST(OnlineEngine, AHundredMegabyteReplyIsRefusedAtTheCap) {
    OnlineFixture f;
    for (const std::string text : {"huge", "huge refusal"}) {
        // The peak never falls, so the difference is the growth caused by this request.
        const std::size_t before = test_support::peak_resident_bytes();
        const auto translated = f.one(text);
        ASSERT_FALSE(translated.has_value()) << text;
        EXPECT_EQ(translated.error(), http::body_cap_error(http::default_max_body)) << text;
        EXPECT_EQ(translated.error().text(), "the reply is larger than 1048576 bytes");
        // Buffering the whole reply would add about 100 MiB, so growth under 32 MiB shows that the
        // transfer stopped early.
        EXPECT_LT(test_support::peak_resident_bytes() - before, std::size_t{32} << 20) << text;
    }
}

TEST(OnlineEngine, RefusalsAndOddRepliesFailWithTheirTexts) {
    OnlineFixture f;
    for (const auto& c : failing_replies) {
        const auto translated = f.one(c.text);
        ASSERT_FALSE(translated.has_value()) << c.text;
        EXPECT_EQ(translated.error().kind(), c.kind) << c.text;
        // The full text is compared, prefix included, so a change of wording must be made in the
        // table as well.
        EXPECT_EQ(translated.error().text(), c.message);
    }
}

TEST(OnlineEngine, SlowReplyTimesOutAsNetwork) {
    // The limit is one second and the server answers after about three.
    OnlineFixture f(4, 1);
    const auto translated = f.one("sleep");
    ASSERT_FALSE(translated.has_value());
    EXPECT_EQ(translated.error().kind(), ErrorKind::Network);
}

// A chunk the caller gave up on stops its transfer instead of waiting for
// the reply (the server would answer "late" after three seconds).
TEST(OnlineEngine, AbandonedChunkStopsItsTransfer) {
    FakeTranslationServer server;
    auto settings = default_translate_settings();
    settings.base_url = server.base_url();
    const auto engine = OnlineEngine::create(settings).value();
    CancelToken abandon;
    std::thread giving_up([&] {
        // Cancelling waits until the server has the request, so the token stops a transfer under
        // way and not one that never began.
        while (server.requests() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        abandon.cancel();
    });
    const auto translated = runtime::Runtime::shared().block_on(engine.translate_chunk("sleep", "uzn_Latn", "kaa", abandon));
    // Joined before the assertions, because a failed ASSERT returns at once and destroying a
    // thread that is still joinable ends the program.
    giving_up.join();
    ASSERT_FALSE(translated.has_value()) << *translated;
    EXPECT_EQ(translated.error().kind(), ErrorKind::Cancelled);
}

// A time-out far beyond any real one is cut, never wrapped into a short one:
// 2066035336255469781 seconds are 8 ms once the milliseconds overflow.
TEST(OnlineEngine, HugeTimeOutsSaturate) {
    // Times 1000, the first value is 112 times 2^64 plus 8. A wrapped time-out of 8 ms would
    // expire within the server's 20 ms pause and fail the request.
    for (const std::uint64_t secs : {std::uint64_t{2066035336255469781u}, std::numeric_limits<std::uint64_t>::max()}) {
        OnlineFixture f(4, secs);
        const auto translated = f.one("Salom");
        // The streamed error is evaluated only when the expectation fails, so a successful result
        // is not asked for its error.
        EXPECT_TRUE(translated.has_value()) << secs << ": " << translated.error().text();
    }
}

TEST(OnlineEngine, UnreachableServerIsNetwork) {
    auto settings = default_translate_settings();
    {
        // Starting and then destroying a server yields a port that was just in use and has no
        // listener any more.
        FakeTranslationServer closed;
        settings.base_url = closed.base_url();
    }
    const auto client = TranslateClient::online(settings).value();
    const auto translated = runtime::Runtime::shared().block_on(client.translate("Salom", "uzn_Latn", "kaa"));
    EXPECT_EQ(translated.error().kind(), ErrorKind::Network);
}

TEST(OnlineEngine, ScriptPairMakesNoHttpCall) {
    OnlineFixture f;
    EXPECT_EQ(f.run({"Ўзбекистон", "ШАҲАР"}, "uz_cyrillic", "uz_latin"),
              (std::vector<std::string>{"O'zbekiston", "SHAHAR"}));
    // A pair of script codes is converted locally, so the server that is ready to answer must see
    // nothing.
    EXPECT_EQ(f.server.requests(), 0);
}

TEST(OnlineEngine, JoinsBaseUrlAndPath) {
    EXPECT_EQ(endpoint_url("https://host/", "/api/v1/translate"), "https://host/api/v1/translate");
    EXPECT_EQ(endpoint_url("https://host//", "/api/v1/translate"), "https://host/api/v1/translate");
    // Trailing slashes are removed from the base but none is added, so the path has to bring its
    // own.
    EXPECT_EQ(endpoint_url("https://host", "api"), "https://hostapi");
}

TEST(OnlineEngine, ReplyResultIsTrimmedAndEmptyIsSuccess) {
    EXPECT_EQ(read_reply(200, R"({"result":"  Salom  "})"), "Salom");
    // In a raw literal the escapes reach the JSON parser, which turns them into U+3000 and U+00A0.
    // Trimming therefore has to know Unicode white space and not just ASCII.
    EXPECT_EQ(read_reply(200, R"({"result":"\u3000Salom\u00a0"})"), "Salom");
    // An empty translation is a valid answer with status 201 and must not be mistaken for a
    // missing result.
    EXPECT_EQ(read_reply(201, R"({"result":""})"), "");
    // The quoted body is repaired first, so the error text is valid UTF-8 even when the reply is
    // not.
    EXPECT_EQ(read_reply(500, "\xFF").error().text(), "translation failed (HTTP 500): \uFFFD");
}

TEST(OnlineEngine, BothEnginesOfferTheWholeCatalog) {
    auto settings = default_translate_settings();
    const auto online = TranslateClient::online(settings).value();
    const auto script_only = TranslateClient::script_only(settings);
    // Both clients must list the same number of rows as the catalog, with English first and
    // Karakalpak fourth.
    for (const auto* client : {&online, &script_only}) {
        const auto languages = client->engine->languages().value();
        ASSERT_EQ(languages.size(), 205u);
        EXPECT_EQ(languages[0].code, "eng_Latn");
        EXPECT_EQ(languages[3].code, "kaa");
    }
}

} // namespace
} // namespace core::translate
