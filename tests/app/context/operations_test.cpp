/*
 * Drives the application context through the operations a user or the clock sets off: ad pacing,
 * opening files, choosing languages, update checks, activity, notifications, sign-in and account
 * deletion. The tests call a method on TestCtx's context, then look at its state, its toasts and,
 * where a change must outlast the run, at what is loaded back from disk. They set and advance
 * t.clock themselves, so intervals can be checked to the second. An update check runs in the
 * background and has to be waited for, then polled.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/context/app_ctx.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/support/files.hpp"

namespace {

using app::context::ToastKind;
using app::testing::TestCtx;
using app::testing::test_settings;
namespace fs = std::filesystem;

// Tells a skipped save from a made one: the file is absent until the UI state is first written.
bool ui_file_written(const app::context::AppCtx& ctx) {
    return fs::exists(app::ui_state::UiState::file(ctx.paths.config));
}

// One translation after another, `gap` seconds apart, each interstitial
// closed before the next start; which of them opened one (1-based).
std::vector<int> shown_at(TestCtx& t, int translations, std::chrono::seconds gap) {
    std::vector<int> shown;
    for (int n = 1; n <= translations; ++n) {
        t.ctx.begin_translation();
        if (t.ctx.ads.interstitial)
            shown.push_back(n);
        // An open interstitial keeps the next from opening, so it has to be cleared before the
        // next start, and only after the check above has seen it.
        t.ctx.ads.clear();
        t.clock.advance(gap);
    }
    return shown;
}

TEST(AdPacing, TheDefaultsShowTheFourthThenEveryThirdAtLeastTenMinutesApart) {
    TestCtx t;
    t.clock.set_unix(20000 * 86400); // midnight, so a whole day lies ahead
    // The first three are free, the fourth opens, then every third: 4, 7, 10. Three gaps of 700 s
    // are 2100 s, well over the minimum, and the ten starts span 6300 s, so no new day begins in
    // between.
    EXPECT_EQ(shown_at(t, 10, std::chrono::seconds(700)), (std::vector<int>{4, 7, 10}));
    EXPECT_EQ(t.ctx.ui.ads.install_translations, 10u);
    EXPECT_EQ(t.ctx.ui.ads.since_last, 0u);
    EXPECT_EQ(t.ctx.ui.usage.online_translations, 10u);
    EXPECT_EQ(app::ui_state::UiState::load(t.ctx.paths.config).ads, t.ctx.ui.ads);
}

TEST(AdPacing, TheMinimumIntervalHoldsBackACountedTurn) {
    TestCtx t;
    t.clock.set_unix(20000 * 86400);
    // 200 s apart: the fourth opens, the seventh is only 600 s later (allowed), the tenth too.
    EXPECT_EQ(shown_at(t, 10, std::chrono::seconds(200)), (std::vector<int>{4, 7, 10}));
    TestCtx slow;
    slow.clock.set_unix(20000 * 86400);
    // 100 s apart: three translations make 300 s, so the turn waits until 600 s have passed.
    EXPECT_EQ(shown_at(slow, 16, std::chrono::seconds(100)), (std::vector<int>{4, 10, 16}));
}

TEST(AdPacing, TheDailyCapResetsWithTheDay) {
    TestCtx t;
    t.clock.set_unix(20000 * 86400);
    t.ctx.settings.ads.interstitial_every = 0; // counts as 1
    t.ctx.settings.ads.interstitial_free_translations = 0;
    t.ctx.settings.ads.interstitial_min_interval_secs = 0;
    // With the free translations and the interval at 0, only this cap can stop the third and
    // fourth.
    t.ctx.settings.ads.interstitial_daily_cap = 2;
    EXPECT_EQ(shown_at(t, 4, std::chrono::seconds(1)), (std::vector<int>{1, 2}));
    // Five seconds into day 20001: the day's count starts again, so two more may open. The day
    // number is the unix time divided by 86400.
    t.clock.set_unix(20001 * 86400 + 5);
    EXPECT_EQ(shown_at(t, 3, std::chrono::seconds(1)), (std::vector<int>{1, 2}));
    EXPECT_EQ(t.ctx.ui.ads.day, 20001);
}

TEST(AdPacing, NoInterstitialWhileADocumentTranslatesOrOneIsOpen) {
    TestCtx t;
    t.ctx.settings.ads.interstitial_free_translations = 0;
    t.ctx.settings.ads.interstitial_every = 1;
    {
        // The returned pointer stands for the running document. While it is held,
        // begin_translation() opens nothing; the end of this block lets it go.
        std::shared_ptr<const int> share = t.ctx.begin_document_translation();
        EXPECT_EQ(t.ctx.ui.usage.documents, 1u);
        EXPECT_EQ(t.ctx.ui.ads.shown_today, 0u) << "a document translation never opens one itself";
        t.ctx.begin_translation();
        EXPECT_EQ(t.ctx.ui.ads.shown_today, 0u);
    }
    t.ctx.ads.interstitial = app::ads::InterstitialView{};
    t.ctx.begin_translation();
    EXPECT_EQ(t.ctx.ui.ads.shown_today, 0u);
    t.ctx.ads.interstitial.reset();
    t.ctx.begin_translation();
    EXPECT_EQ(t.ctx.ui.ads.shown_today, 1u);
    // The document and the three later starts, including those that opened nothing, make 4.
    EXPECT_EQ(t.ctx.ui.ads.install_translations, 4u);
}

TEST(AdPacing, TheFourthOpensTheInterstitialUnlessATextFieldHoldsTheKeyboard) {
    TestCtx t;
    for (int n = 1; n <= 3; ++n) {
        t.ctx.begin_translation();
        EXPECT_FALSE(t.ctx.ads.interstitial) << n;
    }
    t.ctx.begin_translation();
    ASSERT_TRUE(t.ctx.ads.interstitial);
    EXPECT_EQ(t.ctx.ads.interstitial->countdown, std::chrono::seconds(10));
    EXPECT_EQ(t.ctx.ui.ads.last_shown, t.clock.unix_seconds());
    t.ctx.ads.clear();

    // Three more starts make the next one due by count, but 599 s is one short of the 600 s
    // minimum. The count keeps rising meanwhile, so the turn isn't lost.
    t.clock.advance(std::chrono::seconds(599));
    for (int n = 0; n < 3; ++n)
        t.ctx.begin_translation();
    EXPECT_FALSE(t.ctx.ads.interstitial) << "599 s after the last one";
    EXPECT_EQ(t.ctx.ui.ads.since_last, 3u);

    // Typing: the text screen translates as the user types.
    t.clock.advance(std::chrono::seconds(1));
    t.ctx.text_focus = true;
    t.ctx.begin_translation();
    EXPECT_FALSE(t.ctx.ads.interstitial);
    EXPECT_EQ(t.ctx.ui.ads.since_last, 4u) << "counted all the same";
    t.ctx.text_focus = false;
    t.ctx.begin_translation();
    EXPECT_TRUE(t.ctx.ads.interstitial) << "the due one opens at the next start";
    EXPECT_EQ(app::ui_state::UiState::load(t.ctx.paths.config).ads, t.ctx.ui.ads);
}

// xdg-open first on PATH while this lives; each call's address is one line of the log.
class RecordedOpener {
public:
    // Writes a small shell script named xdg-open and puts its folder at the front of PATH, so a
    // lookup by name from this process finds it before the system's own. It must exist before a
    // link is opened.
    explicit RecordedOpener(const fs::path& dir) : m_log(dir / "opened.txt") {
        fs::create_directories(dir / "bin");
        const fs::path script = dir / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_log.string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        // Copied into a string, since the pointer from getenv may not outlast the setenv below.
        // The destructor puts this value back, PATH being shared by the whole process.
        m_old = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", ((dir / "bin").string() + ":" + m_old).c_str(), 1);
    }
    ~RecordedOpener() { ::setenv("PATH", m_old.c_str(), 1); }
    // The addresses opened, waiting a little for `count` of them.
    std::vector<std::string> opened(std::size_t count) const {
        std::vector<std::string> out;
        for (int i = 0; i < 300 && out.size() < count; ++i) {
            // The script may write its line a little later, so the whole log is read afresh each
            // round, for up to 300 rounds of 10 ms, about 3 s. When that runs out, the shorter
            // list is returned and the caller's comparison fails.
            out.clear();
            std::ifstream in(m_log);
            for (std::string line; std::getline(in, line);)
                out.push_back(line);
            if (out.size() < count)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return out;
    }

private:
    fs::path m_log;
    std::string m_old;
};

TEST(AdMenu, LinksPassTheWebCheckAndHidingRemembersTheKey) {
    TestCtx t;
    RecordedOpener opener(t.dir.path());
    using app::widgets::ad_attribution::AdMenuAction;
    for (const char* hostile : {"javascript:alert(1)", "file:///etc/passwd", "\\\\host\\share\\x.exe", ""}) {
        t.ctx.ad_menu(false, {AdMenuAction::Open{hostile}});
        t.ctx.open_ad(hostile);
    }
    t.ctx.open_ad(" https://shop.example/a?b=1 ");
    // Surrounding spaces are trimmed before the address is opened. The log must hold this one line
    // and nothing else, so a refused link found in it would fail the comparison too.
    EXPECT_EQ(opener.opened(1), std::vector<std::string>{"https://shop.example/a?b=1"});
    EXPECT_TRUE(t.ctx.toasts.list().empty()) << "a refused link opens nothing and says nothing";

    t.ctx.ad_menu(false, {AdMenuAction::Hide{}});
    EXPECT_FALSE(ui_file_written(t.ctx)) << "no ad: nothing to hide";
    t.ctx.ads.sidebar.ad.emplace().ad_key = "0123456789ABCDEF";
    t.ctx.ad_menu(false, {AdMenuAction::Hide{}});
    EXPECT_FALSE(t.ctx.ads.sidebar.ad);
    EXPECT_EQ(app::ui_state::UiState::load(t.ctx.paths.config).ads.hidden.entries,
              std::vector<std::string>{"0123456789abcdef"});
}

TEST(AdPacing, OnlyTheInterstitialModePaces) {
    struct Case {
        std::string mode;
        bool paces;
    };
    for (const Case& c : std::vector<Case>{{"INTERSTITIAL ", true}, {"sidebar", false}, {"banner", false}}) {
        TestCtx t;
        t.ctx.settings.ads.free_mode = c.mode;
        t.ctx.settings.offline.enabled = true;
        t.ctx.begin_translation();
        // Usage is counted in all three modes, here as offline because offline translation is on;
        // the pacing counter moves only in the interstitial mode.
        EXPECT_EQ(t.ctx.ui.usage.offline_translations, 1u);
        EXPECT_EQ(t.ctx.ui.ads.install_translations, c.paces ? 1u : 0u) << c.mode;
    }
}

TEST(Operations, OpeningAFileNavigatesOrSaysItIsUnsupported) {
    TestCtx t;
    const fs::path pdf = t.dir / "scan.pdf";
    test_support::write_file(pdf, "%PDF-1.4\n%%EOF\n");
    t.ctx.open_document(pdf);
    ASSERT_TRUE(t.ctx.pending_nav);
    EXPECT_EQ(t.ctx.pending_nav->route, app::route::Route::Viewer);
    EXPECT_EQ(t.ctx.pending_nav->files, std::vector<fs::path>{pdf});
    t.ctx.navigate_with(app::route::Route::TextTranslate, {}, app::context::Intent{app::context::Intent::Text{"salom"}});
    ASSERT_TRUE(t.ctx.pending_nav->intent);
    EXPECT_EQ(std::get<app::context::Intent::Text>(t.ctx.pending_nav->intent->value).text, "salom");
    test_support::write_file(t.dir / "archive.xyz", std::string(600, '\0'));
    t.ctx.open_document(t.dir / "archive.xyz");
    EXPECT_EQ(t.ctx.pending_nav->route, app::route::Route::TextTranslate) << "an unsupported file queues nothing";
    ASSERT_EQ(t.ctx.toasts.list().size(), 1u);
    EXPECT_EQ(t.ctx.toasts.list()[0].text, t.ctx.i18n.t("drop.unsupported"));
    EXPECT_EQ(t.ctx.toasts.list()[0].kind, ToastKind::Info);

    // A file that is not there is named, with the cause, and goes nowhere.
    t.ctx.open_document(t.dir / "gone.pdf");
    EXPECT_EQ(t.ctx.pending_nav->route, app::route::Route::TextTranslate);
    ASSERT_EQ(t.ctx.toasts.list().size(), 2u);
    EXPECT_EQ(t.ctx.toasts.list()[1].text, t.ctx.i18n.tf("open.not_found", {{"name", "gone.pdf"}}));
    EXPECT_EQ(t.ctx.toasts.list()[1].kind, ToastKind::Error);
}

TEST(Operations, ChosenLanguagesMoveToTheFrontAndTheListKeepsTen) {
    TestCtx t;
    namespace combo = app::widgets::language_combo;
    for (const std::string code : {"a", "b", "c"})
        t.ctx.apply_combo(combo::Chosen{code});
    EXPECT_EQ(t.ctx.ui.recent_languages, (std::vector<std::string>{"c", "b", "a"}));
    t.ctx.apply_combo(combo::Chosen{"a"});
    EXPECT_EQ(t.ctx.ui.recent_languages, (std::vector<std::string>{"a", "c", "b"}));
    // Eight more codes on top of a, c, b make eleven, one over the limit of ten, so b falls off
    // the end and c becomes the last.
    for (const std::string code : {"d", "e", "f", "g", "h", "i", "j", "k"})
        t.ctx.apply_combo(combo::Chosen{code});
    EXPECT_EQ(t.ctx.ui.recent_languages.size(), 10u);
    EXPECT_EQ(t.ctx.ui.recent_languages.front(), "k");
    EXPECT_EQ(t.ctx.ui.recent_languages.back(), "c") << "the oldest, b, was dropped";
    EXPECT_EQ(app::ui_state::UiState::load(t.ctx.paths.config).recent_languages, t.ctx.ui.recent_languages);
    t.ctx.apply_combo(combo::Manage{});
    ASSERT_TRUE(t.ctx.pending_nav);
    EXPECT_EQ(t.ctx.pending_nav->route, app::route::Route::Languages);
}

TEST(Operations, ForgettingAPathThatIsNotListedStillSaves) {
    TestCtx t;
    // Unlike mark_notifications_read(), which skips the write when nothing is unread, forget()
    // writes the file even for a path not in the list.
    t.ctx.forget("/nowhere.pdf");
    EXPECT_TRUE(ui_file_written(t.ctx));
}

TEST(Operations, ConfirmedRecognitionOptionsWinAndAreSaved) {
    TestCtx t;
    app::kit::OcrChoice choice{{"uzb", "rus"}, "fast", 400};
    EXPECT_TRUE(t.ctx.confirm_ocr(choice));
    EXPECT_EQ(t.ctx.ocr_choice(), choice);
    const core::config::Settings saved = *core::config::Settings::load(t.ctx.paths);
    EXPECT_EQ(saved.ocr.languages, choice.languages);
    EXPECT_EQ(saved.ocr.variant, "fast");
    EXPECT_EQ(saved.ocr.dpi, 400u);
    // The settings now say best, yet ocr_choice() still returns the confirmed fast: the choice
    // made in this run comes before the settings.
    t.ctx.settings.ocr.variant = "best";
    EXPECT_EQ(t.ctx.ocr_choice().variant, "fast") << "the confirmed choice lives for the run";
}

TEST(Operations, WithoutLanguagesTheInterfaceLanguagesAreRecommended) {
    core::config::Settings settings = test_settings();
    settings.ui_language = "kaa";
    // The empty list is what makes ocr_choice() recommend languages. Both settings must be in
    // place before TestCtx takes them. For kaa the result is its two scripts followed by eng.
    settings.ocr.languages.clear();
    TestCtx t(settings);
    EXPECT_EQ(t.ctx.ocr_choice().languages, (std::vector<std::string>{"kaa_Latn", "kaa_cyrl", "eng"}));
}

TEST(Operations, UpdateChecksWhenDueAndTheLedgerFile) {
    TestCtx t;
    t.ctx.check_updates_if_due();
    EXPECT_TRUE(t.ctx.updates.checking());
    const auto first = static_cast<std::uint64_t>(t.clock.unix_seconds());
    // last_check is stamped when a check starts, not when it ends: the check is still running here
    // and the ledger file already holds the time.
    EXPECT_EQ(t.ctx.updates.ledger.last_check, first);
    EXPECT_EQ(core::updates::UpdateLedger::load(t.ctx.paths.update_ledger()).last_check, first);

    // Still running: a manual check starts nothing new but writes the ledger,
    // and the running check now answers the user.
    fs::remove(t.ctx.paths.update_ledger());
    t.clock.advance(std::chrono::seconds(5));
    t.ctx.check_updates(app::updates::CheckOrigin::Manual);
    EXPECT_EQ(t.ctx.updates.ledger.last_check, first);
    EXPECT_TRUE(fs::exists(t.ctx.paths.update_ledger()));

    // Finished (nothing listens on the manifest's port); within the interval
    // nothing is due, after it a check starts.
    ASSERT_TRUE(t.watch.wait_idle(std::chrono::seconds(30)));
    // The finished job's result is applied by this poll, so wait_idle has to come first; a poll
    // that came too early would leave checking() true.
    t.ctx.poll_background();
    EXPECT_FALSE(t.ctx.updates.checking());
    ASSERT_FALSE(t.ctx.toasts.list().empty());
    EXPECT_EQ(t.ctx.toasts.list().back().text, t.ctx.i18n.t("updates.unreachable"));
    // 23 h and 5 s after the stamp is still inside the interval; one more hour makes 24 h and 5 s,
    // and a check is due.
    t.clock.advance(std::chrono::hours(23));
    t.ctx.check_updates_if_due();
    EXPECT_FALSE(t.ctx.updates.checking());
    t.clock.advance(std::chrono::hours(1));
    t.ctx.check_updates_if_due();
    EXPECT_TRUE(t.ctx.updates.checking());

    // A last check in the future (the clock moved back) counts as due.
    TestCtx back;
    back.ctx.updates.ledger.last_check = static_cast<std::uint64_t>(back.clock.unix_seconds() + 3600);
    back.ctx.check_updates_if_due();
    EXPECT_TRUE(back.ctx.updates.checking());
}

TEST(Operations, DismissingRemembersTheOffer) {
    TestCtx t;
    core::updates::UpdateReport report;
    report.app = core::release::AppRelease{"9.0.0", "https://example.invalid/get", std::nullopt};
    t.ctx.updates.prompt = report;
    t.ctx.dismiss_updates();
    EXPECT_FALSE(t.ctx.updates.prompt);
    EXPECT_EQ(core::updates::UpdateLedger::load(t.ctx.paths.update_ledger()).dismissed_app, "9.0.0");
}

TEST(Operations, TheUpdateMessageAndTheRequiredVersion) {
    TestCtx t;
    EXPECT_FALSE(t.ctx.update_message());
    EXPECT_FALSE(t.ctx.required_update());
    // The version is trimmed before it is returned. It lies above the running version, so an
    // update is required; 0.0.1 does not, and gives none.
    t.ctx.updates.report.min_supported_version = " 99.0.0 ";
    EXPECT_EQ(t.ctx.required_update(), "99.0.0");
    t.ctx.updates.report.min_supported_version = "0.0.1";
    EXPECT_FALSE(t.ctx.required_update());
}

TEST(Operations, SavingTheUiStateIntoAFolderThatIsAFileFailsWithAToast) {
    TestCtx t;
    fs::remove_all(t.ctx.paths.config);
    test_support::TempDir other;
    // The config folder is now a path to a regular file, so nothing can be created under it, and
    // both the UI state and the settings fail to save.
    t.ctx.paths.config = other / "not-a-folder";
    std::ofstream(t.ctx.paths.config) << "x";
    t.ctx.remember("/docs/a.pdf");
    EXPECT_EQ(t.ctx.ui.recent.front(), fs::path("/docs/a.pdf")) << "the change stays in memory";
    ASSERT_EQ(t.ctx.toasts.list().size(), 1u);
    EXPECT_EQ(t.ctx.toasts.list()[0].kind, ToastKind::Error);
    EXPECT_TRUE(t.ctx.toasts.list()[0].text.starts_with(std::string(t.ctx.i18n.t("common.error")) + ": "));
    EXPECT_FALSE(t.ctx.persist_settings());
}

TEST(Operations, ActivityCountsMinutesAndAutomation) {
    core::config::Settings settings = test_settings();
    settings.analytics.idle_secs = 120;
    settings.offline.automation_idle_secs = 300;
    TestCtx t(settings);
    // Sixty-two ticks a second apart cover 61 s, enough for one full minute and no second one. By
    // then the UI file has been written too.
    for (int second = 0; second <= 61; ++second) {
        t.ctx.tick_activity(true, true);
        t.clock.advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(t.ctx.ui.usage.active_minutes, 1u);
    EXPECT_TRUE(ui_file_written(t.ctx));
    EXPECT_FALSE(t.ctx.fair_use.automation());
    // The second argument of tick_activity() tells whether the user was active. A false tick after
    // more than 300 s of idleness turns automation on; the next true tick ends it at once.
    t.clock.advance(std::chrono::seconds(301));
    t.ctx.tick_activity(true, false);
    EXPECT_TRUE(t.ctx.fair_use.automation());
    t.ctx.tick_activity(true, true);
    EXPECT_FALSE(t.ctx.fair_use.automation());

    // Idle while an offline translation runs, and for less than the limit after it.
    {
        // Holding the in-flight mark suspends idleness, so ten idle minutes count for nothing. The
        // limit is measured again from its release: 200 s is not enough, 200 + 101 = 301 s is.
        const auto running = t.ctx.fair_use.in_flight();
        for (int minute = 0; minute < 10; ++minute) {
            t.clock.advance(std::chrono::seconds(60));
            t.ctx.tick_activity(true, false);
        }
        EXPECT_FALSE(t.ctx.fair_use.automation());
    }
    t.clock.advance(std::chrono::seconds(200));
    t.ctx.tick_activity(true, false);
    EXPECT_FALSE(t.ctx.fair_use.automation());
    t.clock.advance(std::chrono::seconds(101));
    t.ctx.tick_activity(true, false);
    EXPECT_TRUE(t.ctx.fair_use.automation());
}

} // namespace

namespace {

TEST(Operations, ReadMarksOfNotifications) {
    TestCtx t;
    EXPECT_EQ(t.ctx.unread_notifications(), 0u);
    t.ctx.mark_notifications_read();
    EXPECT_FALSE(ui_file_written(t.ctx)) << "nothing unread: no write";

    t.ctx.ui.notifications.last_read = 5;
    // Above the mark of 5 only 9 and 7 are unread; 5 itself and the negative id don't count.
    // Marking raises the mark to the newest id, 9.
    t.ctx.notifications.list = {{.id = 9}, {.id = 7}, {.id = 5}, {.id = -2}};
    EXPECT_EQ(t.ctx.unread_notifications(), 2u);
    t.ctx.mark_notifications_read();
    EXPECT_EQ(t.ctx.ui.notifications.last_read, 9);
    EXPECT_EQ(t.ctx.unread_notifications(), 0u);
    EXPECT_EQ(app::ui_state::UiState::load(t.ctx.paths.config).notifications.last_read, 9);

    // The mark is only ever raised.
    app::ui_state::NotificationLedger ledger{.last_seen = 0, .last_read = 20};
    core::notifications::mark_read(ledger, t.ctx.notifications.list);
    EXPECT_EQ(ledger.last_read, 20);
    ledger.last_read = -4;
    core::notifications::mark_read(ledger, {});
    EXPECT_EQ(ledger.last_read, 0) << "an empty list's newest is 0";
    // The 0 stands for an empty list only; among negative ids the highest is returned as it is.
    EXPECT_EQ(core::notifications::newest({{.id = -3}, {.id = -8}}), -3);
}

} // namespace

namespace {

TEST(Operations, SignInDialogActions) {
    using app::login::LoginAction;
    TestCtx t;
    t.ctx.sign_in();
    EXPECT_TRUE(t.ctx.login.open);
    t.ctx.apply_login({LoginAction::Mode{app::login::LoginMode::SignUp}});
    EXPECT_EQ(t.ctx.login.form.mode, app::login::LoginMode::SignUp);
    t.ctx.apply_login({LoginAction::Close{}});
    EXPECT_FALSE(t.ctx.login.open);
    // Browser sign-in closes the dialog first and waits for the browser; signing out stops the wait.
    t.ctx.sign_in();
    t.ctx.apply_login({LoginAction::Browser{}});
    EXPECT_FALSE(t.ctx.login.open);
    ASSERT_TRUE(t.ctx.account.login());
    EXPECT_TRUE(t.ctx.account.login()->url.find("?port=") != std::string::npos) << t.ctx.account.login()->url;
    t.ctx.sign_out();
    EXPECT_FALSE(t.ctx.account.login());
    EXPECT_EQ(t.ctx.toasts.list().back().text, t.ctx.i18n.t("account.signed_out"));
}

} // namespace

namespace {

TEST(FinishAccountDeletion, WipesSignsOutSavesTheRecentListAndSaysWhetherAllWent) {
    for (bool refused : {false, true}) {
        TestCtx t;
        core::account::Session session;
        session.user_id = 5;
        session.token = "t";
        session.refresh_token = "r";
        auto& account = t.ctx.account;
        // The epoch's sign_in is given the secret store and the session, so that the stored key
        // checked below has something to lose; signed_in() then gives the account its session.
        ASSERT_TRUE(account.epoch()->sign_in(*account.secrets(), session, account.epoch()->current().epoch,
                                             core::CancelToken{}));
        account.signed_in(session);
        ASSERT_TRUE(account.session());
        const fs::path cached = t.ctx.paths.cache / "print" / "deck.pptx";
        // Never created on disk, yet it stays in the recent list: being absent is no reason to
        // drop an entry.
        const fs::path elsewhere = t.dir / "letter.docx";
        test_support::write_file(cached, "x");
        test_support::write_file(t.ctx.paths.data / "translate_history.toml", "");
        t.ctx.ui.recent = {cached, elsewhere};
        // A cache folder holding the data folder is not the program's own: left alone, and the toast says so.
        if (refused)
            t.ctx.paths.cache = t.ctx.paths.data.parent_path();

        t.ctx.finish_account_deletion();
        EXPECT_FALSE(account.session()) << refused;
        EXPECT_FALSE(account.secrets()->get(core::account::session_key).value()) << refused;
        EXPECT_FALSE(fs::exists(t.ctx.paths.data / "translate_history.toml")) << refused;
        EXPECT_EQ(fs::exists(cached), refused);
        const auto saved = app::ui_state::UiState::load(t.ctx.paths.config).recent;
        // The refusal touches only the cache: the session, its stored secret and the history go in
        // both runs. The cached file then survives, so its recent entry stays too.
        const std::vector<fs::path> want = refused ? std::vector<fs::path>{cached, elsewhere} : std::vector<fs::path>{elsewhere};
        EXPECT_EQ(saved, want);
        ASSERT_FALSE(t.ctx.toasts.list().empty());
        const auto& toast = t.ctx.toasts.list().back();
        EXPECT_EQ(toast.text, t.ctx.i18n.t(refused ? "deletion.done_partial" : "deletion.done"));
        EXPECT_EQ(toast.kind, refused ? ToastKind::Info : ToastKind::Success);
    }
}

} // namespace
