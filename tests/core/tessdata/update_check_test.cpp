/*
 * Tests update detection by running a ModelManager against a loopback HTTP server and a temporary
 * model folder. A test installs model files, fills the table of answers, then calls check(), which
 * runs the asynchronous check to its end. The server's handler looks up each path and replies with
 * digest, ETag and size headers, or with a 500. It also counts requests, so tests can judge how
 * many probes were sent and how many overlapped. Answers and the hold flag must be set before the
 * call that sends requests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

#include "core/downloads/provenance.hpp"
#include "core/downloads/sha256.hpp"
#include "core/tessdata/model_manager.hpp"
#include "tests/core/http/loopback_server.hpp"

namespace core::tessdata {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using downloads::Provenance;
using downloads::RemoteVersion;
using downloads::UpdateStatus;
using runtime::Runtime;
using test_support::LoopbackServer;

const fs::path debian = "/usr/share/tesseract-ocr/5/tessdata";

// What the server answers for one path; a path it does not know gets 500.
struct Answer {
    std::optional<std::string> linked_sha;
    std::optional<std::string> etag;
    std::optional<std::string> size;
};

class Updates : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("update-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    void routes(httplib::Server& http, const LoopbackServer& self) {
        http.Get(R"(/.*)", [this, &self](const httplib::Request& request, httplib::Response& response) {
            const int now = ++inside;
            const int order = ++arrived;
            // Raises most to now unless another thread got there first. A failed exchange reloads
            // seen: with now 3, if another handler has stored 4, seen becomes 4 and the loop ends.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // Hold the first answers a while, so that a probe started beyond
            // the limit would be seen in flight beside them.
            if (hold && order <= 6)
                for (int waited = 0; arrived < 7 && waited < 100; ++waited)
                    self.stall(10ms);
            std::optional<Answer> answer;
            {
                std::lock_guard lock(mutex);
                if (auto found = answers.find(request.path); found != answers.end())
                    answer = found->second;
            }
            // Leaves the count before any reply goes out, so a probe started on receipt of this
            // reply is not counted as overlapping it.
            --inside;
            if (!answer) {
                response.status = 500;
                return;
            }
            if (answer->linked_sha)
                response.set_header("X-Linked-Etag", *answer->linked_sha);
            if (answer->etag)
                response.set_header("ETag", *answer->etag);
            if (answer->size)
                response.set_header("X-Linked-Size", *answer->size);
        });
    }

    ModelManager manager() const {
        config::ModelSettings settings;
        settings.sources = {{"b", "best", server.url("/best/{code}.traineddata")},
                            {"f", "fast", server.url("/fast/{code}.traineddata")}};
        return ModelManager(root, settings);
    }
    // By default the content is the English model whatever the code says. copy_file throws if the
    // target exists, so install each variant and code once per test.
    fs::path install(const std::string& variant, const std::string& code, const std::string& from = "eng") const {
        fs::create_directories(root / variant);
        const fs::path file = root / variant / (code + ".traineddata");
        fs::copy_file(debian / (from + ".traineddata"), file);
        return file;
    }
    // Sorted by key, "variant:code", so tests can index the result without relying on the order in
    // which probes finish.
    std::vector<UpdateCheck> check() const {
        auto checks = Runtime::shared().block_on(manager().check_updates());
        EXPECT_TRUE(checks) << checks.error().text();
        std::ranges::sort(*checks, {}, &UpdateCheck::key);
        return *checks;
    }

    fs::path root;
    std::mutex mutex;
    std::map<std::string, Answer> answers;
    std::atomic<int> inside = 0, most = 0, arrived = 0;
    // While set, each of the first six handlers waits for the seventh request, for at most 100
    // stalls of 10 ms.
    std::atomic<bool> hold = false;
    // Declared last because its handler uses the members above: they are built before the server
    // and destroyed after it.
    LoopbackServer server{[this](httplib::Server& http, const LoopbackServer& self) { routes(http, self); }};
};

TEST_F(Updates, ComparesDigestsThenEtagsAndSkipsUnlistedModels) {
    const fs::path eng = install("best", "eng");
    const fs::path uzb = install("best", "uzb", "uzb");
    const fs::path uzb_cyrl = install("best", "uzb_cyrl", "uzb_cyrl");
    install("fast", "eng");
    install("custom", "eng");
    install("pack", "uzb", "uzb");
    install("mirror", "eng");
    const std::string eng_sha = downloads::sha256_file(eng).value();
    // Upper case here, lower case in the expected result: digests must match regardless of case,
    // and without the quotes of the header.
    std::string upper = eng_sha;
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    ASSERT_TRUE((Provenance{"u", "ABC", {}, {}, {}}.write(uzb)));
    ASSERT_TRUE((Provenance{"u", "mine", {}, {}, {}}.write(uzb_cyrl)));
    answers = {
        {"/best/eng.traineddata", {"\"" + upper + "\"", "\"e1\"", "42"}},
        {"/best/uzb.traineddata", {{}, "\"abc\"", {}}},
        {"/best/uzb_cyrl.traineddata", {{}, "\"other\"", {}}},
    };
    const std::uint64_t eng_size = fs::file_size(eng);
    const auto first = check();
    ASSERT_EQ(first.size(), 4u);
    // The server reports 42 bytes, not the file's real size, yet the model is up to date: the
    // matching digest decides.
    EXPECT_EQ(first[0], (UpdateCheck{"eng", "best", "English", eng_size, RemoteVersion{42, eng_sha, "e1"},
                                     UpdateStatus::UpToDate}));
    EXPECT_EQ(first[1].key(), "best:uzb");
    EXPECT_EQ(first[1].status, UpdateStatus::UpToDate);
    EXPECT_EQ(first[2].key(), "best:uzb_cyrl");
    EXPECT_EQ(first[2].status, UpdateStatus::Available);
    EXPECT_EQ(first[3], (UpdateCheck{"eng", "fast", "English", eng_size, {}, UpdateStatus::Unknown}));

    // The digest was recorded; from now on the sidecar speaks for the file.
    const auto recorded = Provenance::read(eng);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, (Provenance{server.url("/best/eng.traineddata"), {}, eng_sha, eng_size, {}}));
    // The file itself still matches the server. Only a check that trusts the recorded digest over
    // a fresh hash reports an update here.
    ASSERT_TRUE((Provenance{"u", {}, std::string(64, '0'), eng_size, {}}.write(eng)));
    EXPECT_EQ(check()[0].status, UpdateStatus::Available);
}

TEST_F(Updates, AtMostSixProbesAreInFlight) {
    const std::vector<std::string> codes = {"afr", "amh", "ara", "asm", "aze", "bel", "ben"};
    for (const std::string& code : codes) {
        install("best", code);
        answers["/best/" + code + ".traineddata"] = {{}, "\"x\"", {}};
    }
    hold = true;
    // With the limit kept, the seventh probe arrives only after a held one gives up waiting, so
    // this call takes about a second.
    EXPECT_EQ(check().size(), 7u);
    EXPECT_EQ(arrived.load(), 7);
    EXPECT_LE(most.load(), 6);
}

TEST_F(Updates, RemoteSizesAskOnlyForCatalogRows) {
    answers = {{"/best/eng.traineddata", {{}, {}, "1234"}}};
    // "rus" is asked for and gets a 500, "klingon" is not asked for at all; both come back without
    // a size.
    auto sizes = Runtime::shared().block_on(manager().remote_sizes({"eng", "klingon", "rus"}, "best"));
    std::ranges::sort(sizes, {}, &RemoteSize::code);
    EXPECT_EQ(sizes, (std::vector<RemoteSize>{{"eng", 1234}, {"klingon", std::nullopt}, {"rus", std::nullopt}}));
    EXPECT_EQ(arrived.load(), 2); // none for the code the catalog lacks
}

} // namespace
} // namespace core::tessdata
