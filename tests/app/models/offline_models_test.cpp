/*
 * Runs OfflineModels with real jobs against a local model server and a temporary store. A test
 * publishes a release, starts a check or an install, and polls until the job ends, collecting the
 * events in order. It then compares those events, the state kept in models, and the server's
 * request log, which shows what was really downloaded. The manager takes its time from a field of
 * the fixture, so recheck intervals are tested without waiting.
 */
#include "app/offline_models/offline_models.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/offline_models/install_job.hpp"
#include "tests/app/models/model_server.hpp"
#include "tests/core/offline/tiny_release.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/app/support/job_watch.hpp"

namespace app::offline_models {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::ModelGap;

// The fixture release is made with this key and the kit gets the same one; the two must agree for
// an install to open the files.
const auto key = *core::model_crypto::ModelKey::from_hex(std::string(64, '5'));

// Built on first use and then shared by the tests, so treat it as read-only.
const core::offline::fixtures::TinyRelease& tiny() {
    static const core::offline::fixtures::TinyRelease release(key);
    return release;
}

// The tiny release under another identity, or for a newer application.
std::string manifest_text(const std::string& core_id, const std::string& min_app = {}) {
    // Only the identity changes; the file entries stay those of the tiny release. For ("tiny-4",
    // "0.3.0") the core_id entry becomes "min_app_version":"0.3.0","core_id":"tiny-4". The
    // searched text must occur in the manifest exactly as spelled, since replace throws when find
    // returns npos.
    std::string text = tiny().manifest;
    const std::string from = R"("core_id":"tiny")";
    text.replace(text.find(from), from.size(),
                 (min_app.empty() ? "" : R"("min_app_version":")" + min_app + R"(",)") + R"("core_id":")" + core_id + '"');
    return text;
}

// Reduces events to short names so a test can compare a whole sequence at once. An event that is
// not one of the three named types reads as "app", so a new event type needs its own branch here.
std::vector<std::string> kinds(const std::vector<ModelEvent>& events) {
    std::vector<std::string> names;
    for (const auto& event : events)
        names.push_back(std::visit(
            [](const auto& e) -> std::string {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, ModelEvent::Installed>) return "installed";
                else if constexpr (std::is_same_v<E, ModelEvent::Failed>) return "failed";
                else if constexpr (std::is_same_v<E, ModelEvent::UpdateAvailable>) return "update";
                else return "app";
            },
            event.value));
    return names;
}

class PackManager : public ::testing::Test {
protected:
    PackManager() {
        kit.paths = core::paths::AppPaths::rooted(dir / "data", dir / "config", dir / "cache");
        kit.settings = core::config::Settings::defaults();
        // The /packs prefix is part of the paths the tests look up in the server's log.
        kit.settings.offline.models_url = server.url("/packs");
        // This default decides what a whole-model install fetches besides the core: "uz" leads to
        // the pack uzn_Latn.
        kit.settings.offline.default_languages = {"uz"};
        // Keeps the waits between retries short, so tests with cut downloads stay quick.
        kit.settings.offline.download_backoff_ms = 1;
        kit.model_key = key;
    }
    fs::path store() const { return dir / "data/offline"; }
    // Publishes a release as the model server's current one.
    void serve(const std::string& core_id, const std::string& min_app = {}) {
        server.publish("manifest.json", manifest_text(core_id, min_app));
        for (const auto& [name, bytes] : tiny().sealed)
            server.publish(core_id + "/" + name, bytes);
    }
    // Polls each frame until nothing runs; every event in order.
    std::vector<ModelEvent> settle() {
        std::vector<ModelEvent> events;
        // The limit keeps a stuck job from hanging the run. The loop body comes first, so there is
        // at least one poll even when nothing was started.
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        do {
            std::this_thread::sleep_for(2ms);
            for (auto& e : models.poll())
                events.push_back(std::move(e));
        } while ((models.check_job || models.install_job) && std::chrono::steady_clock::now() < give_up);
        return events;
    }
    std::vector<ModelEvent> check() {
        models.check(kit, runner);
        return settle();
    }
    // The refresh after the job re-reads the store, so models.status describes what is on disk
    // when a test looks at it.
    std::vector<ModelEvent> install(ModelTask task) {
        models.start(std::move(task), kit, runner);
        auto events = settle();
        models.refresh(kit);
        return events;
    }
    // Null unless there is exactly one event and it is a failure, so a non-null result also proves
    // nothing else was reported. The pointer leads into the given vector, which must outlive it:
    // keep the events in a variable.
    const jobs::JobError* failure(const std::vector<ModelEvent>& events) const {
        if (events.size() != 1)
            return nullptr;
        const auto* failed = std::get_if<ModelEvent::Failed>(&events[0].value);
        return failed ? &failed->error : nullptr;
    }

    test_support::TempDir dir;
    testing::ModelServer server;
    testing::JobWatch watch;
    // Initialised from watch, so watch has to be declared first.
    jobs::JobRunner runner = watch.runner();
    kit::Kit kit;
    Instant now = std::chrono::steady_clock::now();
    // The clock reads the field now at each call, so assigning now in a test moves the manager's
    // time. Declared last, the manager is also destroyed before the runner, the kit and the
    // server.
    OfflineModels models{"0.2.14", [this] { return now; }};
};

TEST_F(PackManager, UpdateAvailableOncePerNewerRelease) {
    fs::create_directories(store());
    // Puts the release on disk without a job, so no install event or clock change mixes into the
    // checks below.
    tiny().install(store());
    models.refresh(kit);
    ASSERT_TRUE(models.status);
    EXPECT_FALSE(models.update_available());

    serve("tiny");
    EXPECT_TRUE(check().empty()); // the installed release
    EXPECT_FALSE(models.update_available());
    EXPECT_FALSE(models.app_required());

    serve("tiny-2");
    EXPECT_EQ(kinds(check()), std::vector<std::string>{"update"});
    EXPECT_TRUE(models.update_available());
    EXPECT_TRUE(check().empty());
    serve("tiny-3"); // still an update on offer: nothing new to say
    EXPECT_TRUE(check().empty());
    // A check that raises no event still replaces the remembered release.
    EXPECT_EQ(models.remote->manifest.core_id, "tiny-3");
}

TEST_F(PackManager, AppRequiredWhenTheReleaseNeedsANewerVersion) {
    // A needed version equal to the running one is enough; 0.2.15 below is the first that is too
    // new.
    serve("tiny", "0.2.14");
    EXPECT_TRUE(check().empty());
    EXPECT_FALSE(models.app_required());

    serve("tiny-2", "0.2.15");
    EXPECT_EQ(kinds(check()), std::vector<std::string>{"app"}); // even with nothing installed
    EXPECT_EQ(models.app_required(), "0.2.15");
    EXPECT_TRUE(check().empty());

    // Installed, the same release never asks for the application.
    fs::create_directories(store());
    tiny().install(store());
    models.refresh(kit);
    // This check also ends the earlier need for a newer application. That is why tiny-4 raises
    // "app" again, while the repeated check of tiny-2 stayed silent.
    serve("tiny", "0.3.0");
    EXPECT_TRUE(check().empty());
    EXPECT_FALSE(models.app_required());
    serve("tiny-4", "0.3.0");
    EXPECT_EQ(kinds(check()), std::vector<std::string>{"app"});
    // tiny-4 differs from the installed release, yet it is not offered as an update while this
    // application cannot use it.
    EXPECT_FALSE(models.update_available());
    // Installing it is refused before anything is downloaded or cleared.
    ASSERT_TRUE(core::offline::mark_staging(store() / "update-tiny-2"));
    const auto events = install({ModelTask::Sync{}});
    ASSERT_TRUE(failure(events));
    EXPECT_EQ(*failure(events), jobs::JobError::from(core::CoreError::model({ModelGap::AppOutdated{"0.3.0"}})));
    EXPECT_TRUE(fs::exists(store() / "update-tiny-2"));
    EXPECT_EQ(server.count("GET", "/packs/tiny-4/" + tiny().sealed.begin()->first), 0u);
}

TEST_F(PackManager, OneCheckAtATimeAndAFailureStaysUntilTheNextStarts) {
    models.check(kit, runner);
    // The second call is dropped while the first check runs, hence the single manifest request
    // below.
    models.check(kit, runner);
    EXPECT_TRUE(settle().empty());
    EXPECT_EQ(server.count("GET", "/packs/manifest.json"), 1u);
    ASSERT_TRUE(models.check_error); // nothing published: 404
    EXPECT_EQ(*models.check_error,
              jobs::JobError::from(core::CoreError::model({ModelGap::Unavailable{"manifest.json", 404}})));
    serve("tiny");
    // Called directly instead of through check(), because the old error must be gone as soon as
    // the check starts, before any poll.
    models.check(kit, runner);
    EXPECT_FALSE(models.check_error);
    settle();
    EXPECT_FALSE(models.check_error);
    EXPECT_TRUE(models.remote);
}

TEST_F(PackManager, RecheckFollowsTheClockAndNeverRunsWithAZeroInterval) {
    constexpr auto six_hours = std::chrono::seconds(21600);
    // With no check made yet there is no start time to count from, so even 100 hours later nothing
    // is due.
    EXPECT_FALSE(models.recheck_due(now + 100h, six_hours)); // never the first check of a run
    serve("tiny");
    const Instant started = now;
    models.check(kit, runner);
    // Seven hours exceed the interval, but a running check blocks another one.
    EXPECT_FALSE(models.recheck_due(started + 7h, six_hours)); // a check runs
    settle();
    now = started + 1h; // a slow check still counts from its start
    // The limit is inclusive: one nanosecond short of six hours is not due, exactly six hours is.
    EXPECT_FALSE(models.recheck_due(started + six_hours - 1ns, six_hours));
    EXPECT_TRUE(models.recheck_due(started + six_hours, six_hours));
    EXPECT_FALSE(models.recheck_due(started + 1000h, std::chrono::seconds(0)));
    // A time before the last check counts as not due.
    EXPECT_FALSE(models.recheck_due(started - 1h, six_hours));
}

TEST_F(PackManager, AWholeModelInstallThenALanguageThenANewCore) {
    serve("tiny");
    // Moves the clock off its initial value, so the later comparison with clock.last shows that
    // the install recorded the time.
    now += 5h;
    auto events = install({ModelTask::Sync{}});
    ASSERT_EQ(kinds(events), std::vector<std::string>{"installed"});
    ASSERT_TRUE(models.status);
    EXPECT_EQ(models.status->installed_codes(), std::vector<std::string>{"uzn_Latn"});
    EXPECT_EQ(models.clock.last, now); // the install restarts the recheck interval
    EXPECT_EQ(models.remote->manifest.core_id, "tiny");

    // A base catalog code finds its pack by the release's own code.
    events = install({ModelTask::Language{"kaa"}});
    ASSERT_EQ(kinds(events), std::vector<std::string>{"installed"});
    EXPECT_EQ(models.status->installed_codes(), (std::vector<std::string>{"uzn_Latn", "kaa_Cyrl"}));

    // A language the release lacks is missing, not installed.
    events = install({ModelTask::Language{"rus_Cyrl"}});
    ASSERT_TRUE(failure(events));
    EXPECT_EQ(*failure(events), jobs::JobError::from(core::CoreError::model({ModelGap::Language{"rus_Cyrl"}})));

    // The same release again downloads nothing and keeps the cached engine.
    const auto gets = server.log().size();
    // A null engine under a default tag is enough, because the test only asks whether the entry
    // survives an install.
    kit.engine_cache.slot().entry().emplace(core::engine_cache::EngineTag{}, nullptr);
    ASSERT_EQ(kinds(install({ModelTask::Sync{}})), std::vector<std::string>{"installed"});
    EXPECT_EQ(server.log().size(), gets + 1); // the manifest only
    EXPECT_TRUE(kit.engine_cache.tag());

    // A new core replaces the release, keeps the added language and drops the cached engine.
    serve("tiny-2");
    ASSERT_EQ(kinds(install({ModelTask::Sync{}})), std::vector<std::string>{"installed"});
    EXPECT_EQ(models.status->core_id, "tiny-2");
    EXPECT_EQ(models.status->installed_codes(), (std::vector<std::string>{"uzn_Latn", "kaa_Cyrl"}));
    EXPECT_FALSE(kit.engine_cache.tag());
}

TEST_F(PackManager, ACutDownloadResumesWithARange) {
    serve("tiny");
    const std::string core = "/packs/tiny/" + core::offline::ModelManifest::parse(tiny().manifest)->core()->encrypted_name();
    // Cuts the first transfer of the core halfway; with once set, the next request is served
    // whole.
    server.script("GET " + core, {.cut_at = 0.5, .once = true});
    ASSERT_EQ(kinds(install({ModelTask::Sync{}})), std::vector<std::string>{"installed"});
    std::vector<std::string> ranges;
    for (const auto& logged : server.log())
        if (logged.path == core)
            ranges.push_back(logged.range);
    ASSERT_EQ(ranges.size(), 2u);
    // The first request has no range. The second must start past byte 0, since "bytes=0-" would
    // mean the part already received was thrown away.
    EXPECT_EQ(ranges[0], "");
    EXPECT_TRUE(ranges[1].starts_with("bytes=")) << ranges[1];
    EXPECT_NE(ranges[1], "bytes=0-");
}

TEST_F(PackManager, RetriesWrapSinglePacksAndEndInALanguageGap) {
    serve("tiny");
    // With the core and uzn_Latn in place, the kaa pack is what remains to be fetched in the loop.
    ASSERT_EQ(kinds(install({ModelTask::Sync{}})), std::vector<std::string>{"installed"});
    for (const std::uint32_t retries : {0u, 3u}) {
        kit.settings.offline.download_retries = retries;
        // Every transfer of the pack is cut: a network failure each time.
        for (const auto& [name, bytes] : tiny().sealed)
            if (name.find("kaa") != std::string::npos)
                server.script("GET /packs/tiny/" + name, {.cut_at = 0.01});
        const auto before = server.log().size();
        const auto events = install({ModelTask::Language{"kaa"}});
        ASSERT_TRUE(failure(events)) << retries;
        // The caller gets the missing language under the release's own code, kaa_Cyrl, and not the
        // network error behind it.
        EXPECT_EQ(*failure(events), jobs::JobError::from(core::CoreError::model({ModelGap::Language{"kaa_Cyrl"}})));
        // The setting counts attempts in total, with at least one: 0 gives one request and 3 gives
        // three.
        EXPECT_EQ(server.log().size() - before, std::max(retries, 1u)) << retries;
    }
}

TEST_F(PackManager, CancelStopsTheInstallAndKeepsWhatWasInstalled) {
    EXPECT_FALSE(models.is_cancelling());
    models.cancel(); // nothing runs: nothing happens
    serve("tiny");
    // The closed server holds its requests, which keeps the install running while the test acts on
    // it.
    server.open = false;
    models.start({ModelTask::Sync{}}, kit, runner);
    models.start({ModelTask::Language{"kaa"}}, kit, runner); // ignored while one runs
    // Waits for a request to arrive, so the cancel hits a download in progress and not a job that
    // has yet to begin.
    while (server.in_flight() == 0)
        std::this_thread::sleep_for(1ms);
    // Null means a whole-model install is running, which shows that the second start did not
    // replace the first.
    EXPECT_EQ(models.installing_language(), nullptr);
    models.cancel();
    EXPECT_TRUE(models.is_cancelling());
    // Opened only after the cancel; in the other order the install could finish first.
    server.open = true;
    const auto events = settle();
    ASSERT_TRUE(failure(events));
    EXPECT_EQ(*failure(events), jobs::JobError(jobs::JobError::Cancelled{}));
    EXPECT_FALSE(models.is_cancelling());
    models.refresh(kit);
    // Nothing was installed beforehand, so the cancelled job must leave no model behind.
    EXPECT_FALSE(models.status);
}

TEST_F(PackManager, DownloadSizeIsTheWholeSelection) {
    // Without a known release there is no size to give.
    EXPECT_FALSE(models.download_size(kit));
    serve("tiny");
    check();
    const auto manifest = core::offline::ModelManifest::parse(tiny().manifest).value();
    // The selection is the core plus the pack for the default language "uz". The kaa pack is in
    // the release but not selected, so it is not added.
    const std::uint64_t expected = manifest.core()->stored_size() + manifest.pack("uzn_Latn")->stored_size();
    EXPECT_EQ(models.download_size(kit), expected);
}

} // namespace
} // namespace app::offline_models
