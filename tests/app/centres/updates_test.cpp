/*
 * Drives update checks against a loopback HTTP server, so that real requests, time limits and
 * ETags decide the results. Two layers are covered: the report that app::updates::check builds
 * from a manifest and the installed models, and what UpdateCenter makes of such a report as an
 * outcome, a prompt and a ledger entry. A test picks a manifest by its path, which selects the
 * server's behaviour. It then either blocks on the check directly or starts it through the centre
 * and polls until it is over. The answer depends on who asked, on what was dismissed before and on
 * the ETag the server currently sends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/centres/updates.hpp"
#include "core/downloads/provenance.hpp"
#include "tests/core/http/loopback_server.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::updates::CheckOrigin;
using app::updates::CheckOutcome;
using app::updates::UpdateCenter;
using core::downloads::UpdateStatus;
using core::updates::UpdateReport;

// The address a report carries when the manifest names a newer version but no usable asset URL.
const std::string page = "https://example.org/download";

// The URL is pasted into the JSON text as it stands, so callers write JSON escapes themselves: the
// blank case passes a backslash and a t, which the parser turns into a tab. The notes are padded
// with spaces so that a test can see them trimmed to "Faster OCR".
std::string manifest_with(const std::string& asset_url) {
    return R"({"version": "0.3.0", "min_supported_version": "0.2.0", "notes": "  Faster OCR  ",
               "assets": {"windows-x64": {"url": ")" + asset_url + R"(", "sha256": "ab", "size": 12345}}})";
}

// The maker's file server: manifests under their case's name, and the
// recognition models' copies, whose ETag the test sets.
struct FileServer {
    // Counts manifest requests. It is atomic because the handler raises it outside the test's own
    // thread.
    std::atomic<int> manifests = 0;
    // The inner quotes are part of the header value, as HTTP writes an ETag. The provenance record
    // of the installed model holds the bare e1, and the two must still compare equal.
    std::string model_etag = "\"e1\"";
    std::mutex mutex;
    // Declared last on purpose: the handlers use the fields above through this, so those must
    // exist before the server is built and must still be there when it is destroyed.
    test_support::LoopbackServer server{[this](httplib::Server& http, const test_support::LoopbackServer& self) {
        // The body is captured by value because the handler answers long after the string passed
        // in here is gone.
        const auto json = [](std::string body) {
            return [body](const httplib::Request&, httplib::Response& response) {
                response.set_content(body, "application/json");
            };
        };
        // Runs before a route is chosen. Returning Unhandled passes the request on to its Get
        // handler, so counting does not change the answer. Requests for models have another prefix
        // and are not counted.
        http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            if (request.path.starts_with("/rovidiz/"))
                ++manifests;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        http.Get("/rovidiz/good.json", json(manifest_with("https://example.org/setup-0.3.0.exe")));
        http.Get("/rovidiz/same.json", json(R"({"version": "0.2.14"})"));
        http.Get("/rovidiz/no-version.json", json(R"({"assets": {}})"));
        http.Get("/rovidiz/bad-version.json", json(R"({"version": "latest"})"));
        http.Get("/rovidiz/no-assets.json", json(R"({"version": "0.3.0", "notes": "   "})"));
        http.Get("/rovidiz/blank-url.json", json(manifest_with(" \\t ")));
        http.Get("/rovidiz/file-url.json", json(manifest_with("file:///C:/Users/Public/setup.exe")));
        http.Get("/rovidiz/unc-url.json", json(manifest_with(R"(\\\\host\\share\\setup.exe)")));
        // 10 << 20 is 10,485,760 characters in the URL alone. The JSON is well formed, so the size
        // is what makes this case fail.
        http.Get("/rovidiz/huge.json", json(manifest_with(std::string(10 << 20, 'x'))));
        // Stalls for 2 s against the 1 s limit set in sources(), so the check gives up before this
        // answer comes.
        http.Get("/rovidiz/slow.json", [&self](const httplib::Request&, httplib::Response& response) {
            self.stall(2s);
            response.set_content(R"({"version": "0.2.14"})", "application/json");
        });
        // At 400 ms this stays inside the 1 s limit, yet is slow enough for a test to act while
        // the check is still running.
        http.Get("/rovidiz/late.json", [&self](const httplib::Request&, httplib::Response& response) {
            self.stall(400ms);
            response.set_content(R"({"version": "0.2.14"})", "application/json");
        });
        http.Get("/rovidiz/missing.json", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        // Only the ETag matters here, so no body is set. The lock guards the string while a
        // handler copies it into the header.
        http.Get("/best/eng.traineddata", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.set_header("ETag", model_etag);
        });
    }};
};

class Checks : public testing::Test {
protected:
    // The running version is 0.2.14, so same.json offers nothing new while 0.3.0 is an update. For
    // the installed model, {code} in the source's address becomes eng, which gives the path the
    // server answers.
    app::updates::CheckSources sources(const std::string& manifest) const {
        core::config::ModelSettings settings;
        settings.sources = {{"b", "best", files.server.url("/best/{code}.traineddata")}};
        return {core::tessdata::ModelManager(dir.path(), settings), files.server.url("/rovidiz/" + manifest), page,
                "0.2.14", {.time = 1s}};
    }
    // One English model whose copy was downloaded with the ETag "e1".
    void install_model() const {
        fs::create_directories(dir / "best");
        // Folder and file name follow the source's variant "best" and the code "eng". The same
        // pair appears in the ledger as "best:eng".
        const fs::path file = dir / "best" / "eng.traineddata";
        test_support::write_file(file, "model");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE((core::downloads::Provenance{"u", "e1", {}, {}, {}}.write(file)));
    }
    // Goes around UpdateCenter: it blocks until the check is done and returns the bare report,
    // with no origin, prompt or ledger involved.
    UpdateReport check(const std::string& manifest) const {
        return core::runtime::Runtime::shared().block_on(app::updates::check(sources(manifest)));
    }
    // Polls as the frames would until the check is over; the last outcome.
    std::optional<CheckOutcome> finish(UpdateCenter& centre) const {
        std::optional<CheckOutcome> outcome;
        // The cap of 5000 rounds with 2 ms of sleep gives a stuck check at least 10 seconds before
        // the test fails instead of hanging. The loop ends right after the poll that finished the
        // check, so the outcome kept is that poll's. If no check is running, nothing is polled and
        // the result is empty.
        for (int frame = 0; frame < 5000 && centre.checking(); ++frame) {
            outcome = centre.poll();
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_FALSE(centre.checking());
        return outcome;
    }
    // The value of now is what the centre writes to its ledger as the time of the last check;
    // tests that don't look at it use 100.
    std::optional<CheckOutcome> run(UpdateCenter& centre, CheckOrigin origin, const std::string& manifest,
                                    std::uint64_t now = 100) const {
        centre.start_check(sources(manifest), runner, origin, now);
        return finish(centre);
    }

    test_support::TempDir dir;
    FileServer files;
    // The callback does nothing, since finish() polls on its own timer. As the last member the
    // runner is destroyed first, while the server and the folder still exist.
    app::jobs::JobRunner runner{[] {}};
};

// Gives outcomes a printable name, so that a failed comparison shows words. An empty optional is
// "nothing", which is how a quiet check looks to the caller. Any alternative not named in the
// chain comes out as "Failed".
const char* name(const std::optional<CheckOutcome>& outcome) {
    if (!outcome)
        return "nothing";
    return std::visit(
        [](const auto& value) -> const char* {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, CheckOutcome::Available>)
                return "Available";
            else if constexpr (std::is_same_v<T, CheckOutcome::UpToDate>)
                return "UpToDate";
            else if constexpr (std::is_same_v<T, CheckOutcome::Unreachable>)
                return "Unreachable";
            else
                return "Failed";
        },
        outcome->value);
}

// The manifest must yield a readable version to count as reachable; the asset is optional. A
// version without a usable web address still gives an offer, but one that leads to the download
// page.
TEST_F(Checks, EveryManifestTheServerCanSend) {
    struct Case {
        std::string manifest;
        std::optional<core::release::AppRelease> app;
        bool reachable;
    };
    const core::release::AppRelease asset{"0.3.0", "https://example.org/setup-0.3.0.exe", 12345};
    // The size goes together with the asset: blank-url.json also says 12345, but once its URL is
    // refused the offer has no size.
    const core::release::AppRelease fallback{"0.3.0", page, std::nullopt};
    const std::vector<Case> cases = {
        {"good.json", asset, true},
        {"same.json", std::nullopt, true},
        {"no-assets.json", fallback, true},
        {"blank-url.json", fallback, true},
        // Not a web address: the download page instead, never the file or the share.
        {"file-url.json", fallback, true},
        {"unc-url.json", fallback, true},
        {"no-version.json", std::nullopt, false},
        {"bad-version.json", std::nullopt, false},
        {"missing.json", std::nullopt, false},
        {"slow.json", std::nullopt, false},
        {"huge.json", std::nullopt, false},
    };
    // No model is installed in this test, so the model list stays empty and reachable depends on
    // the manifest alone.
    for (const Case& c : cases) {
        const UpdateReport report = check(c.manifest);
        EXPECT_EQ(report.app, c.app) << c.manifest;
        EXPECT_EQ(report.reachable, c.reachable) << c.manifest;
        EXPECT_TRUE(report.models.empty()) << c.manifest;
    }
    const UpdateReport good = check("good.json");
    EXPECT_EQ(good.min_supported_version, "0.2.0");
    // The notes are stored with the version they belong to, and without the outer spaces of the
    // manifest.
    EXPECT_EQ(good.notes, (core::updates::ReleaseNotes{"0.3.0", "Faster OCR"}));
    EXPECT_FALSE(check("no-assets.json").notes) << "blank notes are no notes";
    EXPECT_FALSE(check("missing.json").min_supported_version);
}

// One answering server is enough: the manifest is a 404 here, but the model's ETag was read, so
// the report is reachable while it offers no app.
TEST_F(Checks, TheModelServerAloneMakesTheCheckReachable) {
    install_model();
    UpdateReport report = check("missing.json");
    ASSERT_EQ(report.models.size(), 1u);
    EXPECT_EQ(report.models[0].status, UpdateStatus::UpToDate);
    EXPECT_TRUE(report.reachable);
    EXPECT_FALSE(report.app);
    // The installed copy was recorded with e1. With e2 on the server the same model now counts as
    // having an update.
    files.model_etag = "\"e2\"";
    report = check("good.json");
    ASSERT_EQ(report.models.size(), 1u);
    EXPECT_EQ(report.models[0].status, UpdateStatus::Available);
    EXPECT_TRUE(report.app);
}

// Both origins get "Available". The answers "UpToDate" and "Unreachable" reach only someone who
// pressed the button; an automatic check with the same result returns nothing.
TEST_F(Checks, AManualCheckAnswersAndAnAutomaticOneOnlyOffers) {
    struct Case {
        CheckOrigin origin;
        std::string manifest;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {CheckOrigin::Manual, "good.json", "Available"},   {CheckOrigin::Manual, "same.json", "UpToDate"},
        {CheckOrigin::Manual, "missing.json", "Unreachable"}, {CheckOrigin::Automatic, "good.json", "Available"},
        {CheckOrigin::Automatic, "same.json", "nothing"},   {CheckOrigin::Automatic, "missing.json", "nothing"},
    };
    for (const Case& c : cases) {
        // A new centre for each case, so that no prompt from an earlier row can satisfy a later
        // one.
        UpdateCenter centre({});
        EXPECT_STREQ(name(run(centre, c.origin, c.manifest, 77)), c.outcome.c_str()) << c.manifest;
        // The time is recorded whatever the result, also when the server could not be reached.
        EXPECT_EQ(centre.ledger.last_check, 77u);
        EXPECT_EQ(centre.prompt.has_value(), c.outcome == "Available") << c.manifest;
    }
}

// A dismissal is remembered by content: the app by its version, a model by its ETag. The same
// offer stays hidden from automatic checks, a different one is shown again, and a manual check
// ignores the record.
TEST_F(Checks, DeclinedOffersStayQuietUntilTheUserAsks) {
    install_model();
    files.model_etag = "\"e2\"";
    UpdateCenter centre({});
    ASSERT_STREQ(name(run(centre, CheckOrigin::Automatic, "good.json")), "Available");
    ASSERT_TRUE(centre.prompt);
    EXPECT_EQ(centre.prompt->models.size(), 1u);
    // Writes everything the prompt offered to the ledger and closes it: 0.3.0 for the app and e2
    // for best:eng.
    centre.dismiss_prompt();
    EXPECT_FALSE(centre.prompt);
    EXPECT_EQ(centre.ledger.dismissed_app, "0.3.0");
    EXPECT_EQ(centre.ledger.dismissed_models.at("best:eng"), "e2");

    // The server still sends the same version and ETag, so both offers match the ledger and the
    // automatic check stays silent.
    EXPECT_STREQ(name(run(centre, CheckOrigin::Automatic, "good.json")), "nothing");
    EXPECT_FALSE(centre.prompt);
    EXPECT_TRUE(centre.report.app) << "the full report is kept all the same";
    EXPECT_STREQ(name(run(centre, CheckOrigin::Manual, "good.json")), "Available");
    ASSERT_TRUE(centre.prompt);
    EXPECT_TRUE(centre.prompt->app);

    // Later: the prompt goes without a record, and the next automatic check offers a newer copy.
    centre.prompt.reset();
    // e3 is not the dismissed e2, so the model is offered again. The manifest now names the
    // running version, so the prompt holds the model without an app.
    files.model_etag = "\"e3\"";
    EXPECT_STREQ(name(run(centre, CheckOrigin::Automatic, "same.json")), "Available");
    ASSERT_TRUE(centre.prompt);
    EXPECT_FALSE(centre.prompt->app);
    // A check that finds nothing leaves the unanswered prompt in place.
    files.model_etag = "\"e1\"";
    EXPECT_STREQ(name(run(centre, CheckOrigin::Manual, "same.json")), "UpToDate");
    EXPECT_TRUE(centre.prompt);
    // The report, unlike the prompt, follows the latest check: the ETag is back to e1, which
    // matches the installed copy.
    EXPECT_EQ(centre.report.models[0].status, UpdateStatus::UpToDate);
}

// A second request while a check runs starts no new job. It can only raise the origin from
// automatic to manual, so that the user who pressed the button gets an answer.
TEST_F(Checks, AManualRequestDuringAnAutomaticCheckGetsTheAnswer) {
    UpdateCenter centre({});
    centre.start_check(sources("late.json"), runner, CheckOrigin::Automatic, 100);
    centre.start_check(sources("late.json"), runner, CheckOrigin::Manual, 105);
    EXPECT_EQ(centre.running_origin(), CheckOrigin::Manual);
    EXPECT_EQ(centre.ledger.last_check, 100u) << "no second start";
    // Relies on the 400 ms stall: the server has not answered yet when this poll runs.
    EXPECT_FALSE(centre.poll()) << "still running: nothing yet, and the handle stays";
    EXPECT_TRUE(centre.checking());
    EXPECT_STREQ(name(finish(centre)), "UpToDate");
    EXPECT_EQ(files.manifests, 1) << "one job for both presses";
    // An automatic request does not turn a manual check quiet.
    centre.start_check(sources("late.json"), runner, CheckOrigin::Manual, 200);
    // "UpToDate" below proves the origin stayed manual, because an automatic check with this
    // result would return nothing.
    centre.start_check(sources("late.json"), runner, CheckOrigin::Automatic, 201);
    EXPECT_STREQ(name(finish(centre)), "UpToDate");
}

// Models are addressed as variant and code joined by a colon. "fast:eng" shares the code but not
// the variant, so the entry for "best" must keep its status.
TEST(UpdateCenter, MarkCurrentTouchesOnlyItsModel) {
    UpdateCenter centre({});
    core::tessdata::UpdateCheck eng{.code = "eng", .variant = "best", .status = UpdateStatus::Available};
    centre.report.models = {eng};
    centre.mark_current("fast:eng");
    EXPECT_EQ(centre.report.models[0].status, UpdateStatus::Available);
    centre.mark_current("best:eng");
    EXPECT_EQ(centre.report.models[0].status, UpdateStatus::UpToDate);
}

} // namespace
