/*
 * Drives AppCtx::poll_background, the per-frame call that turns ended jobs, inbox paths and
 * pending flags into toasts, navigation and saved settings. The tests put state straight into the
 * members of a TestCtx, poll, and read the outcome from the context or from the files under its
 * paths. Real jobs run in the background, so a test waits for them to go idle before one poll, or
 * polls in a loop until the result shows. The recheck tests advance t.clock by hand instead of
 * waiting for real time.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/context/app_ctx.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/core/account/fake_service.hpp"
#include "tests/support/files.hpp"

namespace {

using app::context::ToastKind;
using app::jobs::JobError;
using app::testing::TestCtx;
using app::testing::test_settings;
namespace fs = std::filesystem;

// 64 hex digits, so 32 bytes once decoded. The tests call .value() on the parsed key, so the text
// must stay one that from_hex accepts.
const char* const key_hex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Keeps the order of the toast list, so comparing the result with a vector checks order and number
// too: one toast too many fails a test just as a missing one does.
std::vector<std::string> texts(const app::context::AppCtx& ctx) {
    std::vector<std::string> out;
    for (const app::widgets::toast::Toast& toast : ctx.toasts.list())
        out.push_back(toast.text);
    return out;
}

// Two languages installed and one missing. The language test expects all three in its list, so a
// language does not have to be installed to be known.
core::offline::ModelStatus installed_status() {
    core::offline::ModelStatus status;
    status.core_id = "r1";
    status.installed = {{"uzn_Latn", 10}, {"rus_Cyrl", 20}};
    status.missing = {{"kaa_Latn", 30}};
    status.core_size = 1000;
    return status;
}

// The expected toasts follow the order in which the poll visits its sources, not the order of the
// setup: the inbox is filled last here, yet its toast comes first.
TEST(PollBackground, EveryCentreInItsOrder) {
    TestCtx t;
    app::context::AppCtx& ctx = t.ctx;
    // Two finished reports: a refusal for now, then one that never reached the service.
    test_support::FakeService service;
    // Status 429 is what separates "try later" from the other report failures; the first expected
    // ad text depends on it.
    service.reply("ravilo.rovidiz.v1.RovidizService/ReportAd", 429, R"({"code":"resource_exhausted","message":"x"})");
    core::config::AccountSettings reachable = ctx.settings.account;
    reachable.api_base_url = service.base_url();
    ctx.ads.sidebar.ad.emplace().impression_token = "imp";
    ASSERT_TRUE(ctx.ads.report(ctx.jobs, reachable, false, app::widgets::ad_attribution::AdReportReason::Other));
    // Uses the context's own account settings rather than the fake service's address, so this
    // report ends as offline. It is sent second and its toast must come second.
    ASSERT_TRUE(ctx.ads.report(ctx.jobs, ctx.settings.account, false, app::widgets::ad_attribution::AdReportReason::Other));
    // Both reports must have ended before the poll below, as there is just one poll and a job
    // still running would leave its toast out.
    ASSERT_TRUE(t.watch.wait_idle(std::chrono::seconds(10)));
    ctx.spell.events = {{app::spelling::SpellEvent::Installed{}}};
    // A manual check that reaches nothing.
    ctx.check_updates(app::updates::CheckOrigin::Manual);
    ASSERT_TRUE(t.watch.wait_idle(std::chrono::seconds(30)));
    // The path does not exist. The toast names just the last part, "notes.xyz", not the whole
    // path.
    ctx.inbox.deliver({"/docs/notes.xyz"});

    // A single frame has to deliver all five toasts; a second poll would hide a source that lags
    // by a frame.
    ctx.poll_background();

    const auto& i18n = ctx.i18n;
    const std::vector<std::string> expected = {
        i18n.tf("open.not_found", {{"name", "notes.xyz"}}), // 1. the inbox
        std::string(i18n.t("ads.report_try_later")), // 7. ad reports, in order
        std::string(i18n.t("job.offline")),
        std::string(i18n.t("spell.installed")),    // 10.
        std::string(i18n.t("updates.unreachable")), // 13.
    };
    EXPECT_EQ(texts(ctx), expected);
    EXPECT_TRUE(ctx.heartbeat.next()) << "the first frame sends a heartbeat";
}

TEST(PollBackground, OnePathOfTheInboxPerFrameInDeliveryOrder) {
    TestCtx t;
    const fs::path pdf = t.dir / "a.pdf";
    const fs::path text = t.dir / "b.txt";
    test_support::write_file(pdf, "%PDF-1.4\n%%EOF\n");
    test_support::write_file(text, "salom\n");
    // Preconditions for the checks below: both files must have a route to open, or the polls would
    // have nothing to navigate to.
    ASSERT_TRUE(app::route::Route::opening(pdf));
    ASSERT_TRUE(app::route::Route::opening(text));
    t.ctx.inbox.deliver({pdf, text});
    t.ctx.poll_background();
    ASSERT_TRUE(t.ctx.pending_nav);
    EXPECT_EQ(t.ctx.pending_nav->files, std::vector<fs::path>{pdf});
    EXPECT_EQ(t.ctx.pending_nav->route, app::route::Route::opening(pdf));
    // The first navigation was not taken up, and the next path still replaces it. Whoever consumes
    // pending_nav has to do so between frames.
    t.ctx.poll_background();
    EXPECT_EQ(t.ctx.pending_nav->files, std::vector<fs::path>{text});
    EXPECT_EQ(t.ctx.pending_nav->route, app::route::Route::opening(text));
    EXPECT_FALSE(t.ctx.pending_nav->intent);
    // Cleared so that the next poll, with the inbox now empty, can be seen to set nothing.
    t.ctx.pending_nav.reset();
    t.ctx.poll_background();
    EXPECT_FALSE(t.ctx.pending_nav);
}

TEST(PollBackground, SignInResults) {
    struct Case {
        app::account::AccountEvent event;
        std::vector<std::string> keys; // the toast texts, "key" or "key: error"
    };
    // Lends its translations to the table. The events go to a fresh context for each case, so
    // toasts do not add up from one case to the next.
    TestCtx t;
    const auto& i18n = t.ctx.i18n;
    // A cancelled sign-in is expected to stay silent, while a rejected one shows the title, then
    // ": " and the error's own words.
    const std::vector<Case> cases = {
        {{app::account::AccountEvent::SignedIn{}}, {std::string(i18n.t("account.signed_in"))}},
        {{app::account::AccountEvent::BrowserSignInCancelled{}}, {std::string(i18n.t("account.denied"))}},
        {{app::account::AccountEvent::SignInFailed{JobError(JobError::Cancelled{})}}, {}},
        {{app::account::AccountEvent::SignInFailed{JobError(JobError::Rejected{"wrong password"})}},
         {std::string(i18n.t("account.login_failed")) + ": wrong password"}},
        {{app::account::AccountEvent::SessionEnded{}}, {std::string(i18n.t("account.session_ended"))}},
    };
    for (const Case& c : cases) {
        TestCtx fresh;
        fresh.ctx.account_event(c.event);
        EXPECT_EQ(texts(fresh.ctx), c.keys);
    }
}

TEST(PollBackground, TheModelLanguagesAreKeptOnlyWhenKnownAndChanged) {
    TestCtx t;
    t.ctx.ui.model_languages = {"uz", "ru"};
    t.ctx.poll_background();
    EXPECT_EQ(t.ctx.ui.model_languages, (std::vector<std::string>{"uz", "ru"})) << "nothing known clears nothing";
    EXPECT_FALSE(fs::exists(app::ui_state::UiState::file(t.ctx.paths.config)));

    // uzn_Latn and rus_Cyrl match the "uz" and "ru" already kept, so they add no duplicates;
    // kaa_Latn adds "kaa" at the end.
    t.ctx.offline_models.status = installed_status();
    t.ctx.poll_background();
    EXPECT_EQ(t.ctx.ui.model_languages, (std::vector<std::string>{"uz", "ru", "kaa"}));
    // Read back from disk, which shows that the changed list was saved in the same poll.
    EXPECT_EQ(app::ui_state::UiState::load(t.ctx.paths.config).model_languages, t.ctx.ui.model_languages);
}

TEST(PollBackground, TheFirstOfflineCheckRunsOnceAndOnlyWithAKey) {
    {
        TestCtx t;
        // Cleared explicitly, so the result does not depend on whether the context starts with a
        // key.
        t.ctx.model_key.reset();
        t.ctx.poll_background();
        EXPECT_FALSE(t.ctx.offline_check_started);
        EXPECT_FALSE(t.ctx.offline_models.clock.last);
    }
    TestCtx t;
    t.ctx.model_key = core::model_crypto::ModelKey::from_hex(key_hex).value();
    // Zero turns the periodic check off, so any check seen later could only be the first one
    // running again.
    t.ctx.settings.offline.model_recheck_secs = 0;
    t.ctx.poll_background();
    EXPECT_TRUE(t.ctx.offline_check_started);
    ASSERT_TRUE(t.ctx.offline_models.clock.last);
    EXPECT_EQ(*t.ctx.offline_models.clock.last, t.clock.now()) << "the model state reads the context's clock";
    const auto first = *t.ctx.offline_models.clock.last;
    // The check must be over before the clock moves; otherwise an unchanged start time could just
    // mean that it was still running.
    while (t.ctx.offline_models.checking())
        t.ctx.poll_background();
    t.clock.advance(std::chrono::hours(48));
    t.ctx.poll_background();
    EXPECT_EQ(*t.ctx.offline_models.clock.last, first)
        << "no second first check, and no periodic one with model_recheck_secs 0";
}

TEST(PollBackground, ThePeriodicOfflineCheckCountsFromTheLastStart) {
    TestCtx t;
    t.ctx.model_key = core::model_crypto::ModelKey::from_hex(key_hex).value();
    t.ctx.settings.offline.enabled = true;
    t.ctx.settings.offline.model_recheck_secs = 600;
    t.ctx.poll_background();
    // Throws if the first poll started no check, so the comparisons below have a real start time
    // to count from.
    const auto first = t.ctx.offline_models.clock.last.value();
    while (t.ctx.offline_models.checking())
        t.ctx.poll_background();
    // With a 600 second interval, 599 seconds start nothing and one more second does: the limit
    // itself counts as due.
    t.clock.advance(std::chrono::seconds(599));
    t.ctx.poll_background();
    EXPECT_EQ(t.ctx.offline_models.clock.last, first);
    t.clock.advance(std::chrono::seconds(1));
    t.ctx.poll_background();
    EXPECT_EQ(t.ctx.offline_models.clock.last, t.clock.now());
}

// An install job that has ended with `outcome`, as the model state holds it.
app::offline_models::InstallJob ended_install(const app::jobs::JobRunner& runner, app::offline_models::ModelTask task,
                                              app::jobs::Outcome<std::optional<core::offline::RemoteManifest>> outcome) {
    // The body's own result is never read: the handle is finished from here.
    auto handle = runner.spawn([](core::JobContext&) -> core::Result<std::optional<core::offline::RemoteManifest>> {
        return core::fail(core::CoreError::config("unused"));
    });
    // Sets the outcome by hand, so the next poll finds an ended job without waiting for the worker
    // or depending on its timing.
    handle.finish(std::move(outcome));
    return {std::move(handle), std::move(task)};
}

TEST(PollBackground, InstalledModelEventsFollowTheInstall) {
    using app::offline_models::ModelTask;
    struct Case {
        ModelTask task;
        bool enable_on_install;
        std::string_view toast;
    };
    // The two Sync cases differ just in enable_on_install and expect the same toast; a single
    // added language has a text of its own.
    for (const Case& c : std::vector<Case>{{{ModelTask::Sync{}}, true, "offline_model.ready"},
                                           {{ModelTask::Sync{}}, false, "offline_model.ready"},
                                           {{ModelTask::Language{"kaa"}}, false, "offline_model.language_added"}}) {
        TestCtx t;
        t.ctx.settings.offline.enabled = false;
        t.ctx.offline_models.model_dialog = true;
        t.ctx.offline_models.enable_on_install = c.enable_on_install;
        // An empty optional is still a success, one that carries no manifest. A failure would be a
        // std::unexpected, as in the next test.
        t.ctx.offline_models.install_job = ended_install(t.ctx.jobs, c.task, std::optional<core::offline::RemoteManifest>{});
        t.ctx.offline_models.status = installed_status(); // as a refresh with a key would read it
        t.ctx.model_key.reset();
        t.ctx.poll_background();
        EXPECT_FALSE(t.ctx.offline_models.model_dialog);
        // The request to switch on is used up by the ended install even when the switch could not
        // be turned on.
        EXPECT_FALSE(t.ctx.offline_models.enable_on_install);
        EXPECT_EQ(texts(t.ctx), std::vector<std::string>{std::string(t.ctx.i18n.t(c.toast))});
        // Without a key the refresh finds no installed model, so the switch stays off.
        EXPECT_FALSE(t.ctx.settings.offline.enabled);
        // Nothing in the settings changed, so no file may be written.
        EXPECT_FALSE(fs::exists(t.ctx.paths.settings_file()));
    }
}

TEST(PollBackground, AFailedInstallKeepsTheSwitchPendingOnlyWhileTheDialogIsOpen) {
    for (const bool dialog : {true, false}) {
        TestCtx t;
        t.ctx.offline_models.model_dialog = dialog;
        t.ctx.offline_models.enable_on_install = true;
        t.ctx.offline_models.install_job =
            ended_install(t.ctx.jobs, {app::offline_models::ModelTask::Sync{}},
                          std::unexpected(JobError(JobError::DiskFull{})));
        t.ctx.poll_background();
        // The flag is expected to equal `dialog`: true stays true while the dialog is open, and
        // becomes false when it is closed. The error toast appears in both cases.
        EXPECT_EQ(t.ctx.offline_models.enable_on_install, dialog);
        EXPECT_EQ(texts(t.ctx), std::vector<std::string>{std::string(t.ctx.i18n.t("job.disk_full"))});
    }
}

TEST(PollBackground, SpellingChoicesReachTheSettings) {
    TestCtx t;
    t.ctx.spell.language = "ru";
    t.ctx.spell.enabled = true;
    t.ctx.poll_background();
    EXPECT_FALSE(fs::exists(t.ctx.paths.settings_file())) << "unchanged: not copied";
    // This flag, not a comparison of values, makes the poll copy the choices; the poll then clears
    // it so that they are saved once.
    t.ctx.spell.settings_changed = true;
    t.ctx.poll_background();
    EXPECT_FALSE(t.ctx.spell.settings_changed);
    EXPECT_EQ(t.ctx.settings.spelling.language, "ru");
    EXPECT_TRUE(t.ctx.settings.spelling.enabled);
    EXPECT_EQ(core::config::Settings::load(t.ctx.paths)->spelling.language, "ru");
}

TEST(PollBackground, AdModeTextsAndTheAdCentre) {
    struct Case {
        std::string_view text;
        app::context::AdMode mode;
    };
    using app::context::AdMode;
    // Surrounding white space and letter case are ignored, so " Sidebar " and "INTERSTITIAL\t"
    // match. Unknown or empty text falls back to None.
    for (const Case& c : std::vector<Case>{{"none", AdMode::None},
                                           {" Sidebar ", AdMode::Sidebar},
                                           {"INTERSTITIAL\t", AdMode::Interstitial},
                                           {"banner", AdMode::None},
                                           {"", AdMode::None}})
        EXPECT_EQ(app::context::ad_mode_of(c.text), c.mode) << c.text;

    TestCtx t;
    t.ctx.settings.ads.free_mode = "banner";
    t.ctx.ads.interstitial = app::ads::InterstitialView{};
    t.ctx.poll_background();
    EXPECT_FALSE(t.ctx.ads.interstitial) << "an unknown mode clears the ad centre";
}

TEST(PollBackground, AQueuedModelDownloadStartsAtOnce) {
    TestCtx t;
    t.ctx.poll_background();
    EXPECT_EQ(t.ctx.downloads.active_count(), 0u);
    // No poll follows the request, so the count below shows that request_model itself starts the
    // download.
    t.ctx.request_model({"uzb", "Uzbek", "best", "http://127.0.0.1:9/uzb.traineddata", false});
    EXPECT_EQ(t.ctx.downloads.active_count(), 1u);
}

// A failed update of an installed model is reported; other downloads stay quiet here.
TEST(PollBackground, AFailedUpdateDownloadIsReported) {
    for (const bool update : {true, false}) {
        TestCtx t;
        t.ctx.request_model({"uzb", "Uzbek", "best", "http://127.0.0.1:9/uzb.traineddata", update});
        // At most 400 frames of 25 ms, about 10 seconds. The loop stops at the first finished
        // download, so its toast must be there by the end of that same poll.
        for (int frame = 0; frame < 400 && t.ctx.downloads.finished() == 0; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            t.ctx.poll_background();
        }
        ASSERT_EQ(t.ctx.downloads.finished(), 1u);
        if (update) {
            ASSERT_EQ(t.ctx.toasts.list().size(), 1u);
            EXPECT_EQ(t.ctx.toasts.list()[0].kind, ToastKind::Error);
        } else {
            EXPECT_TRUE(t.ctx.toasts.list().empty());
        }
    }
}

} // namespace

namespace {

// The heartbeat as the frame runs it: the reply's counts are saved, and a
// newer release starts one silent update check whose ledger is written.
TEST(PollBackground, AHeartbeatReplyIsKeptAndANewerReleaseIsChecked) {
    // Declared before the context, so it is destroyed after it and is still there while the
    // context shuts down.
    test_support::FakeService service;
    service.reply(std::string(app::context::heartbeat_path), 200,
                  R"({"ok":true,"minSupportedVersion":"99.0.0","latestVersion":"99.1.0","updateMessage":"  Please update  "})");
    core::config::Settings settings = test_settings();
    // The address has to be in the settings before the context is built, since the first frame
    // already sends the heartbeat.
    settings.account.api_base_url = service.base_url();
    TestCtx t(settings);
    // Stops as soon as a reply is held, with no extra frame: saving the counts and starting the
    // update check must be done by then.
    for (int frame = 0; frame < 2000 && !t.ctx.heartbeat.reply(); ++frame) {
        t.ctx.poll_background();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(t.ctx.heartbeat.reply());
    EXPECT_EQ(t.ctx.ui.usage.sessions, 0u) << "the session count was confirmed";
    EXPECT_EQ(app::ui_state::UiState::load(t.ctx.paths.config).usage.sessions, 0u);
    EXPECT_EQ(t.ctx.required_update(), "99.0.0");
    // The reply pads the message with spaces on both sides; they are trimmed before it is shown.
    EXPECT_EQ(t.ctx.update_message(), "Please update");
    // The newer version started a check (it may have ended since).
    EXPECT_EQ(core::updates::UpdateLedger::load(t.ctx.paths.update_ledger()).last_check,
              static_cast<std::uint64_t>(t.clock.unix_seconds()));
    EXPECT_TRUE(t.ctx.toasts.list().empty()) << "all of it silent";
}

} // namespace
