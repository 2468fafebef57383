/*
 * Runs the hybrid engine against loopback servers that play the online translator and the model
 * channel, with a tiny sealed model on disk as the offline side. A request passes from the client
 * to the engine, which tries the service first and turns to the offline packs when it cannot be
 * reached, fetching a missing pack from the channel. The connectivity object remembers the lost
 * connection and the probe tells which source was used, so the tests read both after a request.
 * Two smaller tests cover language codes and the retry interval without any server.
 */
#include "core/offline/hybrid_engine.hpp"

#include <atomic>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "core/config/settings.hpp"
#include "core/offline/model_store.hpp"
#include "core/offline/offline_engine.hpp"
#include "core/offline/on_demand_packs.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/core/offline/tiny_release.hpp"
#include "core/translate/online_engine.hpp"
#include "core/translate/translate_client.hpp"

namespace core::offline {
namespace {
namespace fs = std::filesystem;
using runtime::Runtime;

// Seals the tiny release and also opens it from the store, so both sides must use this one key.
const auto key = *model_crypto::ModelKey::from_hex(std::string(64, '9'));

// A loopback peer: the translation endpoint and a model channel.
class Service {
public:
    // The routes are set before listening starts, and the port is bound before the thread runs, so
    // base() is right as soon as the constructor returns.
    Service() {
        m_server.Post("/api/v1/translate", [this](const httplib::Request& req, httplib::Response& res) {
            // The listener goes while this reply is out: the next chunk finds no service.
            if (++translations == stop_after)
                m_server.stop();
            auto body = nlohmann::json::parse(req.body);
            const auto text = body["body"]["text"].get<std::string>();
            // Text with this word gets an error reply from a live service, which the engine must
            // tell apart from no reply at all.
            if (text.find("refused") != std::string::npos) {
                res.status = 400;
                res.set_content(R"({"error":"refused by the service"})", "application/json");
                return;
            }
            // The prefix marks the reply as the service's, which is how the tests tell online from
            // offline results.
            res.set_content(nlohmann::json{{"result", "online:" + body["body"]["text"].get<std::string>()}}.dump(),
                            "application/json");
        });
        m_server.Get(R"(/models/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            // The capture keeps the rest of the path, slashes included:
            // /models/tiny/kaa_Cyrl.gguf.enc gives tiny/kaa_Cyrl.gguf.enc, the form of the keys in
            // files.
            std::string name = req.matches[1];
            // Counted before the lookup, so requests that end in 404 count too.
            ++downloads[name];
            auto found = files.find(name);
            if (found == files.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "application/octet-stream");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Holds the constructor until the server runs, so a test's first request finds a live
        // peer.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The thread uses m_server, so it must be joined before the members are destroyed.
    ~Service() { stop(); }
    // May be called again after a test has stopped the service itself: the second call finds
    // nothing left to join.
    void stop() {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string base() const { return fmt::format("http://127.0.0.1:{}", m_port); }

    // Filled by Release before the first request, because the handlers read it without a lock.
    std::map<std::string, std::string> files;
    std::map<std::string, std::atomic<int>> downloads;
    std::atomic<int> translations = 0;
    // The count is raised before it is compared, so it is at least 1 and never equals 0.
    int stop_after = 0; // the translation after which the service stops; 0: never

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// A release of the tiny model: complete on the channel, and in the store
// with its Karakalpak pack left out.
struct Release {
    fixtures::TinyRelease release{key};
    platform::TempDir store = *platform::TempDir::create("hybrid-store-");

    // Puts the sealed files on the channel under tiny/ and the manifest at its root, then installs
    // the store without the one pack, which leaves that pack to be fetched on demand.
    explicit Release(Service& channel) {
        for (const auto& [name, bytes] : release.sealed)
            channel.files["tiny/" + name] = bytes;
        channel.files["manifest.json"] = release.manifest;
        release.install(store.path(), {"kaa_Cyrl.gguf.enc"});
    }
};

// The engine works with the same connectivity and probe that the tests read here to see what it
// recorded.
struct Chain {
    std::shared_ptr<hybrid::HybridEngine> engine;
    hybrid::Connectivity connectivity{std::chrono::seconds(30)};
    hybrid::SourceProbe probe;
};

// Service and channel are separate servers, so a test can stop the translator while packs can
// still be downloaded. With force set the engine stays offline even though the service is up.
Chain build_chain(Service& service, Service& channel, Release& release, bool force = false) {
    auto settings = config::Settings::defaults().translate;
    settings.base_url = service.base();
    settings.timeout_secs = 5;
    auto online = std::make_shared<translate::OnlineEngine>(*translate::OnlineEngine::create(settings));
    mt_sys::silence_logs();
    auto offline = *OfflineEngine::load(key, release.store.path(), 1, 1, 2, "native");
    ModelStore store(release.store.path(), channel.base() + "/models/", key);
    auto packs = std::make_shared<OnDemandPacks>(offline, store, JobContext::silent());
    Chain chain;
    // Karakalpak is listed as covered although its pack is not in the store yet, since
    // OnDemandPacks can fetch it.
    chain.engine = std::make_shared<hybrid::HybridEngine>(hybrid::OfflineLanguages({"uzn_Latn", "kaa_Cyrl"}), "Tiny",
                                                          chain.connectivity, online, packs, chain.probe, force);
    return chain;
}

// A client over the chain with short chunks.
translate::TranslateClient client_of(const Chain& chain, std::uint64_t parallel) {
    auto settings = config::Settings::defaults().translate;
    // Short enough to split longer texts: "Salom dunyo. Yaxshimisiz?" has 25 characters and does
    // not fit in one chunk.
    settings.chunk_chars = 20;
    settings.parallel_requests = parallel;
    return translate::TranslateClient(settings, chain.engine);
}

TEST(HybridEngine, GoesOfflineWhenTheServiceStopsAndFetchesTheMissingPackOnce) {
    Service service, channel;
    Release release(channel);
    Chain chain = build_chain(service, channel, release);
    // Up to four chunks run at once, so several can ask for the missing pack together.
    const translate::TranslateClient client = client_of(chain, 4);
    std::vector<std::string> texts{"Salom dunyo. Yaxshimisiz?", "Rahmat, yaxshi.\nXayr!", "Kitob stol ustida."};
    auto& rt = Runtime::shared();

    auto online = rt.block_on(client.translate_many(texts, "uzn_Latn", "kaa", JobContext::silent()));
    ASSERT_TRUE(online) << online.error().text();
    EXPECT_TRUE((*online)[0].starts_with("online:"));
    EXPECT_EQ(chain.probe.get(), hybrid::Source(hybrid::Online{}));
    EXPECT_FALSE(chain.connectivity.is_offline());

    // Only the translator goes; the channel must stay up for the pack.
    service.stop();
    auto offline = rt.block_on(client.translate_many(texts, "uzn_Latn", "kaa", JobContext::silent()));
    ASSERT_TRUE(offline) << offline.error().text();
    ASSERT_EQ(offline->size(), 3u);
    EXPECT_FALSE((*offline)[0].starts_with("online:"));
    // The line break inside the second text has to survive the offline path too.
    EXPECT_NE((*offline)[1].find('\n'), std::string::npos);
    EXPECT_TRUE(chain.connectivity.is_offline());
    EXPECT_EQ(chain.probe.get(), hybrid::Source(hybrid::Offline{"Tiny"}));
    // One download covers all the chunks of the request, however many needed the pack.
    EXPECT_EQ(channel.downloads["tiny/kaa_Cyrl.gguf.enc"].load(), 1);
    EXPECT_TRUE(fs::exists(release.store.path() / "kaa_Cyrl.gguf.enc"));
}

// The service stops while one request is running: the chunks after it go
// offline within the same request, and the request still succeeds whole.
TEST(HybridEngine, ARequestFinishesOfflineWhenTheServiceStopsInsideIt) {
    Service service, channel;
    // Must be set before the first request, as the handler compares against it on each
    // translation.
    service.stop_after = 1;
    Release release(channel);
    Chain chain = build_chain(service, channel, release);
    // One request at a time keeps the order fixed: the first chunk gets the last online reply, and
    // the others start after the service has gone.
    const translate::TranslateClient client = client_of(chain, 1);
    // Each text is under 20 characters and so makes a single chunk, which lets the checks below go
    // text by text.
    std::vector<std::string> texts{"Salom dunyo.", "Rahmat, yaxshi.", "Kitob stol ustida."};
    // Both sides use the language whose pack is already in the store, so this test does not depend
    // on a download.
    auto translated = Runtime::shared().block_on(client.translate_many(texts, "uzn_Latn", "uzn_Latn", JobContext::silent()));
    ASSERT_TRUE(translated) << translated.error().text();
    EXPECT_TRUE((*translated)[0].starts_with("online:")) << (*translated)[0];
    EXPECT_FALSE((*translated)[1].starts_with("online:")) << (*translated)[1];
    EXPECT_FALSE((*translated)[2].starts_with("online:")) << (*translated)[2];
    // The two later chunks never reached the handler.
    EXPECT_EQ(service.translations.load(), 1);
    EXPECT_TRUE(chain.connectivity.is_offline());
    EXPECT_EQ(chain.probe.get(), hybrid::Source(hybrid::Offline{"Tiny"}));
}

// A refusal by a reachable service is its answer, not a lost connection: the
// request fails with it and later chunks still go online.
TEST(HybridEngine, AServiceErrorKeepsTheRestOnline) {
    Service service, channel;
    Release release(channel);
    Chain chain = build_chain(service, channel, release);
    auto& rt = Runtime::shared();
    // Calls the engine directly, so the error is seen as the engine returns it.
    auto refused = rt.block_on(chain.engine->translate_chunk("refused text", "uzn_Latn", "kaa", {}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Service) << refused.error().text();
    EXPECT_FALSE(chain.connectivity.is_offline());
    auto next = rt.block_on(chain.engine->translate_chunk("Salom.", "uzn_Latn", "kaa", {}));
    ASSERT_TRUE(next) << next.error().text();
    EXPECT_TRUE(next->starts_with("online:"));
    // The refused call counts as well, since the handler raises the count before it looks at the
    // text.
    EXPECT_EQ(service.translations.load(), 2);
}

TEST(HybridEngine, UncoveredPairsNeedTheInternet) {
    Service service, channel;
    Release release(channel);
    Chain chain = build_chain(service, channel, release, true);
    auto& rt = Runtime::shared();
    auto result = rt.block_on(chain.engine->translate_chunk("Salom.", "uzn_Latn", "ru", {}));
    ASSERT_FALSE(result);
    // The source is covered here, so the message names the target.
    EXPECT_EQ(result.error().text(), "ru needs an internet connection");
    // Neither language is covered and the source is the one named. Admission already refuses,
    // before any chunk is sent.
    EXPECT_EQ(chain.engine->admit(10, "de", "ru").error().text(), "de needs an internet connection");
    EXPECT_EQ(service.translations.load(), 0); // forced offline: never online
}

TEST(OfflineLanguages, ReduceCodesToLowerCaseBaseLanguages) {
    hybrid::OfflineLanguages languages({"uzn_Latn", "kaa_Cyrl"});
    // Script suffix and letter case do not matter, and uz and uzb count as the same language as
    // the listed uzn.
    for (std::string_view code : {"uz", "uzb_Cyrl", "UZ_latn", "kaa"})
        EXPECT_TRUE(languages.covers(code)) << code;
    EXPECT_FALSE(languages.covers("ru"));
}

TEST(Connectivity, RetriesOnlineAfterTheInterval) {
    hybrid::Connectivity connectivity(std::chrono::seconds(30));
    auto start = hybrid::Clock::now();
    connectivity.record_failure(start);
    // The interval includes its end: 29 s is too early, 30 s is enough.
    EXPECT_FALSE(connectivity.should_try_online(start + std::chrono::seconds(29)));
    EXPECT_TRUE(connectivity.should_try_online(start + std::chrono::seconds(30)));
    // If this later mark replaced the first, the next try would move to 70 s and the check below
    // would fail.
    connectivity.mark_offline(start + std::chrono::seconds(40)); // an earlier instant stays
    EXPECT_TRUE(connectivity.should_try_online(start + std::chrono::seconds(30)));
    connectivity.mark_online();
    EXPECT_FALSE(connectivity.is_offline());
}

} // namespace
} // namespace core::offline
