// The frame loop over a real context: routes, drops, navigation, the side
// panel's width rule, the quit guard and the required-update rule.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "app/shell/ravilo_app.hpp"
#include "app/shell/startup.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/widgets/page.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::shell {
namespace {

namespace fs = std::filesystem;
using route::Route;

// A screen per route that records what reached it, with an extra hook for
// screens that navigate from open_files: the shell is tested, not the screens.
class TestScreen;
// Shared by the fixture and the screens it makes. `made` holds plain pointers to screens that the
// app owns, so they are good only while the app keeps those screens.
struct Screens {
    std::function<void(context::AppCtx&)> on_open;
    std::map<Route::Value, TestScreen*> made;
};

// Stands in for each real screen: it draws just a heading, keeps the files it is given, and
// reports unsaved changes when a test tells it to.
class TestScreen final : public screens::Screen {
public:
    TestScreen(Route route, Screens& screens) : m_route(route), m_screens(screens) {}
    void show(ui::Ui& ui, context::AppCtx& ctx) override {
        widgets::page::page(ui, [&](ui::Ui& ui) {
            widgets::heading(ui, std::string(m_route.name()) + ".heading", m_route.glyph(),
                             ctx.i18n.t(m_route.title_key()), ctx.i18n.t(m_route.description_key()));
        });
    }
    void open_files(std::vector<fs::path> paths, context::AppCtx& ctx) override {
        // Appends rather than replaces, so a file delivered twice or in a second call would show
        // in the comparison.
        m_received.insert(m_received.end(), paths.begin(), paths.end());
        // The hook is optional, and calling an empty `std::function` throws. It runs after the
        // paths are recorded, so they are kept whatever it navigates to.
        if (m_screens.on_open)
            m_screens.on_open(ctx);
    }
    void apply_intent(const context::Intent&) override {}
    bool has_unsaved_changes() const override { return m_unsaved; }
    const std::vector<fs::path>& received() const { return m_received; }
    void set_unsaved(bool unsaved) { m_unsaved = unsaved; }

private:
    Route m_route;
    // A reference, so a hook that a test sets after `app()` still reaches screens made earlier.
    Screens& m_screens;
    std::vector<fs::path> m_received;
    bool m_unsaved = false;
};

// Drives the whole app through a harness. Tests call `app()` first, then act through clicks,
// dropped files or the context, and draw frames to let the app respond.
class Shell : public ::testing::Test {
protected:
    explicit Shell(ImVec2 display = ImVec2(1240, 820)) : harness(display) {}

    // Call it once, at the start of a test. It moves `test.ctx` into the app, so from then on the
    // live context is `shell.ctx()`; only `test.dir` is still used from `test`.
    RaviloApp& app(bool onboarded = true) {
        test.ctx.ui.onboarded = onboarded;
        ShellOptions options;
        options.make_screen = [this](Route route) -> std::unique_ptr<screens::Screen> {
            auto screen = std::make_unique<TestScreen>(route, screens);
            // The pointer is noted before ownership passes to the app with the return.
            screens.made[route.value()] = screen.get();
            return screen;
        };
        // Counts the calls instead of ending a real recovery session, so the quit tests can tell a
        // confirmed quit from one that keeps its copies.
        options.end_recovery = [this](const core::paths::AppPaths&) { ++recovery_ends; };
        m_app.emplace(std::move(test.ctx), std::move(options));
        scene = [this](ui::Ui& ui) { m_app->frame(ui); };
        // Settling before returning gives the first click of a test drawn controls to aim at.
        harness.settle(scene);
        return *m_app;
    }
    // The account control joins the header once the stored session was read,
    // on a job, and moves what sits left of it: a click aimed before that
    // misses on a busy machine.
    void wait_for_the_account_control() {
        // Either control ends the wait, since which one appears depends on the session that was
        // read. The assert after the loop turns a timeout into a failure.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!has("header.sign_in") && !has("header.avatar") && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            harness.settle(scene);
        }
        ASSERT_TRUE(has("header.sign_in") || has("header.avatar"));
    }
    fs::path file(std::string_view name, std::string_view bytes) {
        const fs::path path = test.dir / name;
        // Binary mode keeps bytes such as the `\r\n` in the PNG header unchanged on Windows.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    bool has(std::string_view id) const { return harness.probes().find(id) != nullptr; }

    testing::TestCtx test;
    testing::UiHarness harness;
    Screens screens;
    int recovery_ends = 0;
    testing::UiHarness::Scene scene;
    // Declared last so that it is destroyed first: its screens and options refer to `screens` and
    // `recovery_ends`, which must still exist then.
    std::optional<RaviloApp> m_app;
};

TEST_F(Shell, RailAndTabsSwitchRoutesAndEachSectionRemembersItsRoute) {
    RaviloApp& shell = app();
    EXPECT_EQ(shell.route(), Route::Home);
    harness.click("rail.document", scene);
    EXPECT_EQ(shell.route(), Route::Viewer) << "a section opens on its first route";
    // The tabs belong to the section just opened, so a frame has to draw them before one can be
    // clicked.
    harness.frame(scene);
    harness.click("tabs.1", scene);
    EXPECT_EQ(shell.route(), Route::Tools);
    harness.click("rail.settings", scene);
    EXPECT_EQ(shell.route(), Route::Settings);
    harness.frame(scene);
    harness.click("tabs.2", scene);
    EXPECT_EQ(shell.route(), Route::Models);
    // Tools was the last route used in this section, so the rail returns there and not to Viewer,
    // the section's first route.
    harness.click("rail.document", scene);
    EXPECT_EQ(shell.route(), Route::Tools) << "the document section remembers the tools";
    harness.click("rail.document", scene);
    EXPECT_EQ(shell.route(), Route::Tools) << "its own section keeps the current route";
    harness.click("rail.settings", scene);
    EXPECT_EQ(shell.route(), Route::Models);
    EXPECT_EQ(harness.probes().find("header.title")->label, shell.ctx().i18n.t("nav.models"));
}

TEST_F(Shell, DropsOnARouteThatKeepsNoneOpenOnlyTheFirst) {
    RaviloApp& shell = app();
    const fs::path first = file("first.pdf", "%PDF-1.4\n%%EOF\n");
    // Three files dropped on Home end in Viewer with one path; the other two are left out of what
    // the screen receives.
    harness.platform().drops = {first, file("second.pdf", "%PDF-1.4\n"), file("third.pdf", "%PDF-1.4\n")};
    harness.frame(scene);
    EXPECT_EQ(shell.route(), Route::Viewer);
    // Checked before the `[]` below, which would insert a null pointer for a route that was never
    // made.
    ASSERT_TRUE(screens.made.contains(Route::Viewer));
    EXPECT_EQ(screens.made[Route::Viewer]->received(), std::vector<fs::path>{first});
}

TEST_F(Shell, DropsOnARouteThatKeepsThemGoThereAll) {
    RaviloApp& shell = app();
    // Ocr is one of the routes that keep dropped files, so the route stays put and both images
    // arrive in order.
    shell.go(Route::Ocr);
    const std::vector<fs::path> images = {file("a.png", "\x89PNG\r\n\x1a\n"), file("b.png", "\x89PNG\r\n\x1a\n")};
    harness.platform().drops = images;
    harness.frame(scene);
    EXPECT_EQ(shell.route(), Route::Ocr);
    EXPECT_EQ(screens.made[Route::Ocr]->received(), images);
}

TEST_F(Shell, ANavigationQueuedInsideOpenFilesAppliesInTheSameFrame) {
    RaviloApp& shell = app();
    // The empty list matters. Convert receives a file, its hook queues Ocr, and with no files to
    // hand over the hook doesn't run again, so the queue ends empty.
    screens.on_open = [](context::AppCtx& ctx) { ctx.navigate(Route::Ocr, {}); };
    shell.ctx().navigate(Route::Convert, {file("a.txt", "text")});
    harness.frame(scene);
    EXPECT_EQ(shell.route(), Route::Ocr);
    EXPECT_FALSE(shell.ctx().pending_nav);
}

TEST_F(Shell, ANavigationLoopStopsAfterAFewRounds) {
    RaviloApp& shell = app();
    int rounds = 0;
    const fs::path text = file("a.txt", "text");
    // Each delivery queues another one with a file, so this chain has no end of its own and only
    // the app's limit stops it.
    screens.on_open = [&](context::AppCtx& ctx) {
        ++rounds;
        ctx.navigate(Route::Convert, {text});
    };
    shell.ctx().navigate(Route::Convert, {text});
    harness.frame(scene);
    // One frame delivers exactly the permitted number of rounds. The last one queues a navigation
    // that is not applied, which is why `pending_nav` is still set.
    EXPECT_EQ(rounds, RaviloApp::max_navigation_rounds);
    EXPECT_TRUE(shell.ctx().pending_nav) << "what is left waits for the next frame";
}

TEST_F(Shell, TheQuitGuardHoldsACloseOnlyWhileSomethingIsUnsaved) {
    RaviloApp& shell = app();
    EXPECT_TRUE(shell.close_requested()) << "nothing made yet, nothing unsaved";
    shell.go(Route::Editor);
    harness.frame(scene);
    ASSERT_TRUE(screens.made.contains(Route::Editor));
    screens.made[Route::Editor]->set_unsaved(true);
    // False tells the platform to keep the window; the guard dialog then asks the user.
    EXPECT_FALSE(shell.close_requested());
    // Two frames, because a dialog is hidden while it sizes itself in the first and can be clicked
    // from the second.
    harness.frame(scene);
    harness.frame(scene);
    harness.click("quit_guard.cancel", scene);
    EXPECT_FALSE(shell.quit_guard().open());
    EXPECT_EQ(harness.platform().close_requests, 0);
    // Cancelling is not remembered: the next close with unsaved work is held again.
    EXPECT_FALSE(shell.close_requested());
    harness.frame(scene);
    harness.frame(scene);
    harness.click("quit_guard.quit", scene);
    EXPECT_EQ(harness.platform().close_requests, 1);
    EXPECT_EQ(recovery_ends, 1) << "a confirmed quit ends the recovery session";
    // The editor still reports unsaved changes here, so the close passes because the quit was
    // confirmed, not because the work was saved.
    EXPECT_TRUE(shell.close_requested());
}

TEST_F(Shell, ARequiredUpdateBlocksOnlyWhileNothingIsUnsaved) {
    RaviloApp& shell = app();
    shell.go(Route::Editor);
    harness.frame(scene);
    ASSERT_TRUE(screens.made.contains(Route::Editor));
    // This one flag decides between a banner and a blocked window once an update is required.
    screens.made[Route::Editor]->set_unsaved(true);
    // Set far above the running version, so the app counts as too old.
    shell.ctx().updates.report.min_supported_version = "99.0.0";
    harness.frame(scene);
    harness.frame(scene); // the banner's height settles
    EXPECT_FALSE(shell.blocked());
    EXPECT_TRUE(has("required.banner.update")) << "the notice is a banner over usable screens";
    EXPECT_TRUE(has("rail.home"));
    harness.click("rail.home", scene);
    EXPECT_EQ(shell.route(), Route::Home);
    // Quitting while the update is required keeps this run's recovery copies.
    EXPECT_FALSE(shell.close_requested());
    harness.frame(scene);
    harness.frame(scene);
    harness.click("quit_guard.quit", scene);
    EXPECT_EQ(harness.platform().close_requests, 1);
    EXPECT_EQ(recovery_ends, 0);
}

TEST_F(Shell, WithNothingUnsavedARequiredUpdateBlocksTheWindow) {
    RaviloApp& shell = app();
    shell.go(Route::Editor);
    harness.frame(scene);
    shell.ctx().updates.report.min_supported_version = "99.0.0";
    // The counterpart of the banner test: same route and same version, but nothing to lose, so the
    // whole window may be blocked.
    screens.made[Route::Editor]->set_unsaved(false);
    harness.frame(scene);
    EXPECT_TRUE(shell.blocked());
    // The state is already blocked after one frame; the probes are read after another has drawn
    // the blocked window.
    harness.frame(scene);
    EXPECT_TRUE(has("required.update"));
    EXPECT_FALSE(has("rail.home")) << "nothing else is drawn";
    harness.click("required.quit", scene);
    EXPECT_EQ(harness.platform().close_requests, 1);
    EXPECT_TRUE(shell.close_requested()) << "nothing unsaved: the close goes through";
}

TEST_F(Shell, TheWelcomeSwitchesTheLanguageAtOnceAndOpensTheChosenRoute) {
    // Starts as a user who has not been onboarded, which brings up the welcome instead of the
    // usual screens.
    RaviloApp& shell = app(false);
    harness.frame(scene);
    harness.click("welcome.locale.ru", scene);
    // The stored setting and the live translations are separate values, and both have to change
    // with the click.
    EXPECT_EQ(shell.ctx().settings.ui_language, "ru");
    EXPECT_EQ(shell.ctx().i18n.locale, i18n::Locale::Ru);
    harness.click("welcome.ocr_languages", scene);
    EXPECT_EQ(shell.route(), Route::Models);
    EXPECT_TRUE(shell.ctx().ui.onboarded);
    harness.frame(scene);
    EXPECT_FALSE(has("welcome.start"));
}

TEST_F(Shell, ServiceDialogsOpenFromTheContextsStateAndCloseByClearingIt) {
    RaviloApp& shell = app();
    // The labels below are compared as English text, so the locale is fixed first.
    shell.ctx().i18n.locale = i18n::Locale::En;
    // Both dialogs are requested before one frame, to check the stacking: a single Escape must
    // close only the top one.
    shell.ctx().tool_dialog = context::ToolDialog::DjVuLibre;
    shell.ctx().fair_use_dialog = core::FairLimit::Minute;
    harness.frame(scene);
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("tool.title")->label, "DjVu files need DjVuLibre");
    EXPECT_TRUE(has("fair.api"));
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    EXPECT_FALSE(shell.ctx().tool_dialog) << "the topmost closes";
    EXPECT_TRUE(shell.ctx().fair_use_dialog) << "the one under it stays";
    harness.frame(scene);
    harness.click("fair.close", scene);
    EXPECT_FALSE(shell.ctx().fair_use_dialog);

    shell.ctx().offline_models.model_dialog = true;
    // Stands for "switch offline on once the model is installed". Choosing Later has to clear it
    // along with the dialog, or the wish would outlive the refusal.
    shell.ctx().offline_models.enable_on_install = true;
    harness.frame(scene);
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("model.title")->label, "Download the offline model?");
    harness.click("model.later", scene);
    EXPECT_FALSE(shell.ctx().offline_models.model_dialog);
    EXPECT_FALSE(shell.ctx().offline_models.enable_on_install) << "no install runs: offline stays off";

    // Only the front of the queue is shown. Closing "First" brings up "Second" on the next frame.
    shell.ctx().notifications.critical_queue = {{.id = 1, .title = "First", .level = "critical"},
                                          {.id = 2, .title = "Second", .level = "critical"}};
    // A dialog sizes itself in its first frame, hidden: aim at it from the
    // second. (A first run in a program spent extra frames on new glyphs.)
    harness.settle(scene);
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("critical.entry.title")->label, "First");
    harness.click("critical.close", scene);
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("critical.entry.title")->label, "Second");
}

TEST_F(Shell, TheBellOpensTheNotificationsAndMarksThemRead) {
    RaviloApp& shell = app();
    // Comes before any click on the bell, which the account control would otherwise shift.
    wait_for_the_account_control();
    // Nothing has been read in this fresh state, so all three entries count and the bell's label
    // ends in 3.
    shell.ctx().notifications.list = {{.id = 3, .title = "Three"}, {.id = 2, .title = "Two"}, {.id = 1, .title = "One"}};
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("notifications.bell")->label, "\uE5E8 3");
    harness.click("notifications.bell", scene);
    EXPECT_TRUE(shell.ctx().notifications.open);
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("notifications.bell")->label, "\uE0CE");
    // Opening the list stores the highest id, 3, and the fresh load shows that it reached the disk
    // and not only the live context.
    EXPECT_EQ(ui_state::UiState::load(shell.ctx().paths.config).notifications.last_read, 3);
    EXPECT_EQ(harness.probes().find("notifications.0.title")->label, "Three");
    harness.click("notifications.bell", scene);
    EXPECT_FALSE(shell.ctx().notifications.open);
    EXPECT_FALSE(has("notifications.0.title"));
}

// At 1099 wide the side panel is gone, while the default 1240 has it, so the width rule must
// switch somewhere between the two.
class NarrowShell : public Shell {
protected:
    NarrowShell() : Shell(ImVec2(1099, 800)) {}
};

TEST_F(NarrowShell, BelowTheMinimumWidthThereIsNoSidePanel) {
    app();
    harness.frame(scene);
    EXPECT_FALSE(has("side_panel"));
    EXPECT_TRUE(has("header.title"));
}

// A 640 by 480 window leaves the rail little height, which is where its items would start to
// collide.
class SmallShell : public Shell {
protected:
    SmallShell() : Shell(ImVec2(640, 480)) {}
};

TEST_F(SmallShell, TheRailsItemsNeverOverlapAndEachClickReachesItsOwn) {
    RaviloApp& shell = app();
    // Labels differ in length between languages and can change the layout, so each one is settled
    // and measured again.
    for (const char* code : {"uz", "kaa", "ru", "en"}) {
        shell.ctx().i18n = i18n::I18n(code);
        harness.settle(scene);
        // These point into the harness's probes, so they are used before the clicks below draw new
        // frames.
        std::vector<const ui::Probe*> items;
        for (const ui::Probe& probe : harness.probes().probes())
            if (probe.id.starts_with("rail.") && probe.role == ui::Role::Button && probe.id != "rail.theme")
                items.push_back(&probe);
        // With fewer than two items the overlap loop would compare nothing and pass.
        ASSERT_GE(items.size(), 2u) << code;
        for (const ui::Probe* item : items) {
            EXPECT_LE(item->rect.y1, 480) << code << " " << item->id;
            for (const ui::Probe* other : items) {
                if (item != other) {
                    // Two items are apart when one ends at or above the start of the other. Spans
                    // of 10 to 50 and 50 to 90 pass, since a shared edge is allowed.
                    EXPECT_TRUE(item->rect.y1 <= other->rect.y0 || other->rect.y1 <= item->rect.y0)
                        << code << ": " << item->id << " overlaps " << other->id;
                }
            }
        }
        harness.click("rail.settings", scene);
        EXPECT_EQ(shell.route(), Route::Settings) << code;
        // Going back to Home also resets the route for the next language.
        harness.click("rail.home", scene);
        EXPECT_EQ(shell.route(), Route::Home) << code;
    }
}

TEST_F(Shell, WideEnoughTheSidePanelIsThere) {
    app();
    harness.frame(scene);
    EXPECT_TRUE(has("side_panel"));
}

TEST(Startup, FirstStartLanguageAndLaunchFiles) {
    EXPECT_EQ(first_start_language("ru"), "ru");
    EXPECT_EQ(first_start_language("kaa"), "kaa");
    // English is not kept as a first language: like an empty code, it gives "uz".
    EXPECT_EQ(first_start_language("en"), "uz");
    EXPECT_EQ(first_start_language(""), "uz");
    EXPECT_EQ(first_start_language("uz"), "uz");
    test_support::TempDir dir;
    std::ofstream(dir / "a.pdf") << "x";
    const std::string real = (dir / "a.pdf").string();
    const std::string missing = (dir / "missing.pdf").string();
    const std::string dotted = (dir / "." / "a.pdf").string();
    // The array holds bare pointers into the strings above, so those must be named variables that
    // outlive the call.
    const char* arguments[] = {missing.c_str(), real.c_str(), dotted.c_str()};
    const auto files = launch_files(arguments);
    ASSERT_EQ(files.size(), 3u) << "a missing file is kept, to be reported";
    // `fs::canonical` throws on a path that doesn't exist, so the expected value is the canonical
    // folder with the missing name added.
    EXPECT_EQ(files[0], fs::canonical(dir.path()) / "missing.pdf");
    EXPECT_EQ(files[1], fs::canonical(dir / "a.pdf"));
    // The "." in the third argument is resolved, making it equal to the second. Both stay in the
    // list: duplicates are not merged.
    EXPECT_EQ(files[2], fs::canonical(dir / "a.pdf"));
}

} // namespace
} // namespace app::shell
