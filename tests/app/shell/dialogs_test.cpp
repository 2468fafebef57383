// The shell's own dialogs driven through ImGui's input path.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/dialogs/quit_guard.hpp"
#include "app/dialogs/service_dialogs.hpp"
#include "app/dialogs/tool_missing.hpp"
#include "app/dialogs/updates.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::dialogs {
namespace {

using ui::Key;
using ui::Mods;

// Draws a panel over the whole display and the content inside it. Dialog tests mostly pass empty
// content and draw their dialog after the panel has ended, so that it lies on top.
void screen(ui::Ui& ui, const std::function<void()>& content) {
    ImRect area(ImVec2(0, 0), ImGui::GetIO().DisplaySize);
    ui::begin_panel(ui, "screen", area, {IM_COL32(255, 255, 255, 255), 0, 0, 16});
    content();
    ui::end_panel();
}

// Fixture for the guard that holds back closing a window with unsaved work. Its scene plays the
// shell's part: it shows the guard in each frame and confirms once Quit is chosen.
class QuitGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = [this](ui::Ui& ui) {
            screen(ui, [] {});
            const QuitChoice choice = guard.show(ui, i18n);
            // A simulated click or key may take several frames, and those without an answer return
            // None. Keeping only real answers stops a later frame from wiping out the choice.
            if (choice != QuitChoice::None)
                last = choice;
            if (choice == QuitChoice::Quit)
                guard.confirm(ui);
        };
        // Lets the layout come to rest while the guard is still closed, so each test starts with
        // no dialog up.
        harness.settle(scene);
    }
    // Brings the dialog up as a refused close does, and lets it become the topmost.
    void refuse_close() {
        // Asking to close with unsaved work both refuses and opens the dialog; the frames after it
        // draw it.
        EXPECT_FALSE(guard.allow_close(true));
        harness.frame(scene);
        harness.frame(scene);
        ASSERT_NE(harness.probes().find("quit_guard.cancel"), nullptr);
    }

    testing::UiHarness harness;
    i18n::I18n i18n{"en"};
    QuitGuard guard;
    QuitChoice last = QuitChoice::None;
    testing::UiHarness::Scene scene;
};

TEST_F(QuitGuardTest, NothingUnsavedClosesAtOnce) {
    EXPECT_TRUE(guard.allow_close(false));
    EXPECT_FALSE(guard.open());
}

TEST_F(QuitGuardTest, CancelEscapeAndBackdropKeepTheWindowAndAskAgainNextTime) {
    // The point (5, 5) lies near the window's corner, outside the dialog, so that click lands on
    // the backdrop.
    const std::vector<std::function<void()>> ways = {
        [&] { harness.click("quit_guard.cancel", scene); },
        [&] { harness.key(Key::Escape, Mods::None, scene); },
        [&] { harness.click_at(ImVec2(5, 5), scene); },
    };
    // The same guard serves all three rounds, so each round after the first also shows that
    // staying did not wear it out.
    for (std::size_t n = 0; n < ways.size(); ++n) {
        last = QuitChoice::None;
        refuse_close();
        ways[n]();
        EXPECT_EQ(last, QuitChoice::Stay) << n;
        EXPECT_FALSE(guard.open()) << n;
        // Staying must never ask the platform to close the window.
        EXPECT_EQ(harness.platform().close_requests, 0) << n;
    }
    EXPECT_FALSE(guard.allow_close(true)) << "a later close is held back again";
}

TEST_F(QuitGuardTest, QuitClosesTheWindowAndIsFinal) {
    refuse_close();
    harness.click("quit_guard.quit", scene);
    EXPECT_EQ(last, QuitChoice::Quit);
    // The request comes from confirm() in the scene, and one click must produce exactly one.
    EXPECT_EQ(harness.platform().close_requests, 1);
    EXPECT_TRUE(guard.confirmed());
    // After confirmation even unsaved work no longer holds the window back; otherwise the
    // requested close would bring the dialog up again.
    EXPECT_TRUE(guard.allow_close(true));
}

TEST(ServiceDialogs, EscapeReachesOnlyTheTopmostAndTheWelcomeIgnoresIt) {
    testing::UiHarness harness;
    i18n::I18n i18n{"en"};
    bool fair_open = true, welcome_open = true;
    int fair_closes = 0;
    QuitGuard guard;
    // The three dialogs are drawn from the bottom up: welcome, fair use, guard. Each Escape may
    // reach only the uppermost one that is open.
    auto scene = [&](ui::Ui& ui) {
        screen(ui, [] {});
        if (welcome_open)
            (void)welcome_dialog(ui, i18n);
        // Once closed, the fair-use dialog is no longer drawn, and the counter would reveal an
        // Escape that closed it twice.
        if (fair_open && fair_dialog(ui, i18n, core::FairLimit::Day).close) {
            fair_open = false;
            ++fair_closes;
        }
        (void)guard.show(ui, i18n);
    };
    // The first two dialogs are up before the guard opens, so it comes to lie above them.
    harness.settle(scene);
    EXPECT_FALSE(guard.allow_close(true));
    harness.frame(scene);
    harness.frame(scene);
    harness.key(Key::Escape, Mods::None, scene);
    EXPECT_FALSE(guard.open());
    EXPECT_TRUE(fair_open) << "the fair-use dialog lies under the guard";
    // A frame without the guard lets the fair-use dialog become the topmost before the next Escape
    // is sent.
    harness.frame(scene);
    harness.key(Key::Escape, Mods::None, scene);
    EXPECT_EQ(fair_closes, 1);
    harness.frame(scene);
    // Only the welcome is left to receive this third Escape, and it must still be drawn
    // afterwards.
    harness.key(Key::Escape, Mods::None, scene);
    harness.frame(scene);
    EXPECT_NE(harness.probes().find("welcome.start"), nullptr) << "Escape never closes the welcome";
    const ui::Probe* body = harness.probes().find("fair.body");
    EXPECT_EQ(body, nullptr);
}

TEST(ServiceDialogs, WelcomeNamesEachLanguageInItselfAndChoosesADestination) {
    testing::UiHarness harness;
    i18n::I18n i18n{"uz"};
    WelcomeChoice choice;
    auto scene = [&](ui::Ui& ui) {
        screen(ui, [] {});
        // Overwritten in each frame, so after a click it holds the answer of the last frame drawn.
        choice = welcome_dialog(ui, i18n);
        // The new language applies from the next frame on, which is why a frame is drawn before
        // the title is compared.
        if (choice.locale)
            i18n.locale = *choice.locale;
    };
    harness.settle(scene);
    harness.frame(scene);
    const ui::Probe* russian = harness.probes().find("welcome.locale.ru");
    ASSERT_NE(russian, nullptr);
    // The interface is still in Uzbek here, yet the Russian button carries its own name for the
    // language.
    EXPECT_EQ(russian->label, "Русский");
    harness.click("welcome.locale.ru", scene);
    EXPECT_EQ(i18n.locale, i18n::Locale::Ru);
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("welcome.title")->label, i18n.catalog(i18n::Locale::Ru).at("welcome.title"));
    // Both buttons answer with a route: this one leads to the models, the start button to the home
    // screen.
    harness.click("welcome.ocr_languages", scene);
    ASSERT_TRUE(choice.route);
    EXPECT_EQ(*choice.route, route::Route::Models);
    harness.click("welcome.start", scene);
    ASSERT_TRUE(choice.route);
    EXPECT_EQ(*choice.route, route::Route::Home);
}

TEST(ServiceDialogs, TheWelcomeHoldsItsButtonsInEveryLanguageAtTheLeastWindowSize) {
    // Text lengths differ between languages, so the layout is checked in each one with a fresh
    // harness.
    for (const char* code : {"uz", "kaa", "ru", "en"}) {
        testing::UiHarness harness(ImVec2(640, 480));
        i18n::I18n i18n{code};
        auto scene = [&](ui::Ui& ui) {
            screen(ui, [] {});
            (void)welcome_dialog(ui, i18n);
        };
        harness.settle(scene);
        harness.frame(scene);
        const ui::Probe* dialog = harness.probes().find("welcome");
        ASSERT_NE(dialog, nullptr) << code;
        // The dialog must fit the height from 0 to 480, and the items are then checked against its
        // left and right edges.
        EXPECT_GE(dialog->rect.y0, 0) << code;
        EXPECT_LE(dialog->rect.y1, 480) << code << ": the dialog runs off the window";
        for (const char* id : {"welcome.start", "welcome.ocr_languages", "welcome.locale.ru", "welcome.body"}) {
            const ui::Probe* item = harness.probes().find(id);
            ASSERT_NE(item, nullptr) << code << " " << id;
            EXPECT_GE(item->rect.x0, dialog->rect.x0) << code << " " << id;
            EXPECT_LE(item->rect.x1, dialog->rect.x1) << code << " " << id << " is cut at the dialog's edge";
        }
    }
}

TEST(ServiceDialogs, ToolDialogKeysFollowTheTool) {
    // The key is made of "tool.", the tool's name in lower case, an underscore and the part asked
    // for.
    EXPECT_EQ(tool_key(context::ToolDialog::LibreOffice, "title"), "tool.libreoffice_title");
    EXPECT_EQ(tool_key(context::ToolDialog::DjVuLibre, "download"), "tool.djvulibre_download");
    EXPECT_EQ(tool_from_name("DjVuLibre"), context::ToolDialog::DjVuLibre);
    EXPECT_EQ(tool_from_name("LibreOffice"), context::ToolDialog::LibreOffice);
    // Names must match exactly: other letter case or a trailing space gives no tool.
    EXPECT_FALSE(tool_from_name("djvulibre"));
    EXPECT_FALSE(tool_from_name("LibreOffice "));
}

TEST(ToolMissing, CopyPutsTheExactInstallCommandOnTheClipboard) {
    testing::UiHarness harness;
    i18n::I18n i18n{"en"};
    ToolMissingChoice choice;
    context::ToolDialog tool = context::ToolDialog::DjVuLibre;
    // The scene reads the tool by reference, so assigning another one later changes the dialog
    // without a new scene.
    auto scene = [&](ui::Ui& ui) { screen(ui, [&] { choice = tool_missing(ui, i18n, tool, "/tmp/scan.djvu"); }); };
    harness.settle(scene);
    // Only the last part of "/tmp/scan.djvu" is shown.
    EXPECT_EQ(harness.probes().find("tool_missing.file")->label, "scan.djvu");
    harness.click("tool_missing.copy", scene);
    EXPECT_EQ(harness.platform().clipboard_text, "sudo apt install djvulibre-bin");
    harness.click("tool_missing.check_again", scene);
    EXPECT_TRUE(choice.check_again);
    harness.click("tool_missing.download", scene);
    EXPECT_TRUE(choice.download);

    tool = context::ToolDialog::LibreOffice;
    // The dialog has other content for this tool, so the layout has to settle again before the
    // probes are read.
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("tool_missing.copy"), nullptr) << "LibreOffice has no command to copy";
    EXPECT_EQ(harness.probes().find("tool_missing.title")->label, "This format needs LibreOffice");
}

TEST(UpdateDialog, ShowsWhatTheReportOffersAndEscapeMeansLater) {
    testing::UiHarness harness;
    i18n::I18n i18n{"en"};
    core::updates::UpdateReport report;
    report.app = core::release::AppRelease{"0.3.0", "https://example.org/get", 12 * 1024 * 1024};
    UpdateChoice choice;
    auto scene = [&](ui::Ui& ui) {
        screen(ui, [] {});
        // Frames without an answer return None and are skipped, so choice keeps the last real
        // answer across the frames of a click.
        const UpdateChoice drawn = update_dialog(ui, i18n, report);
        if (drawn.kind != UpdateChoice::Kind::None)
            choice = drawn;
    };
    harness.settle(scene);
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("updates.update_all"), nullptr) << "no models, no update-all";
    EXPECT_EQ(harness.probes().find("updates.app")->label, "Ravilo Rovidiz 0.3.0 is available");
    harness.click("updates.download", scene);
    EXPECT_EQ(choice.kind, UpdateChoice::Kind::OpenLink);
    EXPECT_EQ(choice.url, "https://example.org/get");
    // The scene draws the dialog whatever was chosen, so the same dialog can take the link click
    // and then Escape.
    harness.key(Key::Escape, Mods::None, scene);
    EXPECT_EQ(choice.kind, UpdateChoice::Kind::Later);

    // The second half turns the report round: no program release, but two models.
    report.app.reset();
    core::tessdata::UpdateCheck known{.code = "uzb", .variant = "best", .name = "Uzbek", .local_size = 2048};
    // Only this model has a known remote size, so its line shows both: 2048 bytes are 2.0 KB and
    // 4096 are 4.0 KB. The other shows just its local 1024 bytes as 1.0 KB.
    known.remote.size = 4096;
    core::tessdata::UpdateCheck unknown{.code = "rus", .variant = "best", .name = "Russian", .local_size = 1024};
    report.models = {known, unknown};
    harness.settle(scene);
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("updates.app"), nullptr) << "no program card without an offer";
    EXPECT_EQ(harness.probes().find("updates.model.0.sizes")->label, "2.0 KB \u2192 4.0 KB");
    EXPECT_EQ(harness.probes().find("updates.model.1.sizes")->label, "1.0 KB");
    // The button that was absent without models is now there, and it answers for the models as a
    // whole.
    harness.click("updates.update_all", scene);
    EXPECT_EQ(choice.kind, UpdateChoice::Kind::UpdateModels);
    harness.click("updates.dismiss", scene);
    EXPECT_EQ(choice.kind, UpdateChoice::Kind::Dismiss);
}

} // namespace
} // namespace app::dialogs
