// The home screen over a real context: recent files' metadata read in a job,
// their actions, and the quick actions' navigation.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/screens/home/home_screen.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::home {
namespace {

namespace fs = std::filesystem;
using files::FileKind;

// Checks the size and age wording at its borders: 59 seconds is still "just now" and 60 is the
// first minute.
TEST(Home, FileMetaWordsTheAge) {
    const i18n::I18n i18n{"en"};
    // A fixed clock value is passed in, so each age is exact and no case depends on when the test
    // runs.
    const std::int64_t now = 1'800'000'000;
    // 2048 bytes read as "2.0 KB", and 30 * 86400 seconds is the first age worded as a month. An
    // age of -5 puts the file's time after `now`; the age part is then dropped and the size stands
    // alone.
    const struct {
        std::int64_t age;
        std::string text;
    } cases[] = {
        {59, "2.0 KB · just now"},
        {60, "2.0 KB · 1 min ago"},
        {30 * 86400, "2.0 KB · 1 mo ago"},
        {-5, "2.0 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_meta(i18n, {2048, now - c.age}, now), c.text) << c.age;
}

// In these rows a missing file disables Open, Translate and ShowInFolder whatever its kind, while
// Forget stays enabled. The kind matters only to Translate: Open is enabled even with no kind at
// all.
TEST(Home, RecentActionsAreEnabledByPresenceAndKind) {
    const struct {
        RecentAction action;
        bool exists;
        std::optional<FileKind> kind;
        bool enabled;
    } cases[] = {
        {RecentAction::Open, true, std::nullopt, true},
        {RecentAction::Open, false, FileKind::Pdf, false},
        {RecentAction::Translate, true, FileKind::Pdf, true},
        {RecentAction::Translate, true, FileKind::Text, true},
        {RecentAction::Translate, true, std::nullopt, false}, // a DjVu file or an unknown extension
        {RecentAction::Translate, true, FileKind::OcrModel, false},
        {RecentAction::Translate, false, FileKind::Office, false},
        {RecentAction::ShowInFolder, false, FileKind::Pdf, false},
        {RecentAction::Forget, false, std::nullopt, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enabled(c.action, c.exists, c.kind), c.enabled) << static_cast<int>(c.action);
}

// Draws the home screen alone, without the shell around it, so a navigation that a click queues
// stays in `pending_nav` for the test to read.
class HomeScreenTest : public ::testing::Test {
protected:
    HomeScreenTest() {
        test.ctx.ui.onboarded = true;
        // The display size is read inside the scene, on each frame, so the same scene can be run
        // by a second harness of another width.
        scene = [this](ui::Ui& ui) {
            ImRect area(ImVec2(0, 0), ImGui::GetIO().DisplaySize);
            ui::begin_panel(ui, "screen", area, {IM_COL32(255, 255, 255, 255), 0, 0, 0});
            screen.show(ui, test.ctx);
            ui::end_panel();
        };
    }
    const ui::Probe* find(std::string_view id) const { return harness.probes().find(id); }
    // Frames until the metadata job has answered for every row.
    void settle_rows() {
        // Row 1 is the signal: it starts enabled and turns disabled once the job reports its file
        // missing. A test calling this must therefore put a missing file at index 1 of the recent
        // list. Reaching the 10 second limit does not fail here; the caller's own check of that
        // row does.
        harness.settle(scene);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            harness.frame(scene);
        } while (missing_enabled() && std::chrono::steady_clock::now() < until);
    }
    // An absent row counts as not enabled, so the wait ends instead of running to its limit, and
    // the caller must still check that the row exists.
    bool missing_enabled() const {
        const ui::Probe* row = find("home.recent.1");
        return row && row->enabled;
    }

    testing::TestCtx test;
    testing::UiHarness harness{ImVec2(1240, 1400)};
    HomeScreen screen;
    testing::UiHarness::Scene scene;
};

TEST_F(HomeScreenTest, AMissingFileOffersOnlyForgetWhichSavesTheListAtOnce) {
    const fs::path present = test.dir / "present.pdf";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // frame can look for them.
    std::ofstream(present) << "%PDF-1.4\n";
    const fs::path missing = test.dir / "gone.pdf";
    const fs::path djvu = test.dir / "scan.djvu";
    std::ofstream(djvu) << "AT&TFORM";
    // The order sets the probe ids: present is row 0, missing is row 1 as `settle_rows` needs, and
    // the DjVu file is row 2.
    test.ctx.ui.recent = {present, missing, djvu};
    settle_rows();
    // Stops the test here if the row was never drawn, because the next line dereferences the
    // result.
    ASSERT_NE(find("home.recent.1"), nullptr);
    EXPECT_FALSE(find("home.recent.1")->enabled) << "the missing file's row takes no clicks";
    // Buttons run right to left: Forget is index 3 of the actions, drawn first.
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(find("home.recent.1.button." + std::to_string(n))->enabled) << n;
    EXPECT_TRUE(find("home.recent.1.button.3")->enabled);
    EXPECT_TRUE(find("home.recent.0.button.1")->enabled) << "a PDF can be translated";
    EXPECT_FALSE(find("home.recent.2.button.1")->enabled) << "a DjVu file cannot";
    EXPECT_TRUE(find("home.recent.2.button.0")->enabled) << "but it opens";

    harness.click("home.recent.1.button.3", scene);
    EXPECT_EQ(test.ctx.ui.recent, (std::vector<fs::path>{present, djvu}));
    // Loading a fresh state from the config path shows that the click itself wrote the shorter
    // list, as the test makes no save call.
    EXPECT_EQ(ui_state::UiState::load(test.ctx.paths.config).recent, (std::vector<fs::path>{present, djvu}));
}

TEST_F(HomeScreenTest, MergeAndCompressOpenTheToolsInTheirModes) {
    harness.settle(scene);
    const struct {
        const char* tile;
        std::uint8_t mode;
    } cases[] = {{"home.actions.4", 0}, {"home.actions.5", 6}};
    for (const auto& c : cases) {
        // Clears the previous round's navigation, so a click that queues nothing fails the check
        // below instead of passing on an old value.
        test.ctx.pending_nav.reset();
        harness.click(c.tile, scene);
        ASSERT_TRUE(test.ctx.pending_nav) << c.tile;
        EXPECT_EQ(test.ctx.pending_nav->route, route::Route::Tools);
        ASSERT_TRUE(test.ctx.pending_nav->intent);
        // `get_if` gives null when the intent holds another alternative, which the assert catches
        // before `mode` is read.
        const auto* tools = std::get_if<context::Intent::Tools>(&test.ctx.pending_nav->intent->value);
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(tools->mode, c.mode);
    }
    // The queue still holds the Tools navigation from the loop, so reading TextTranslate shows
    // that this click replaced it.
    harness.click("home.actions.1", scene);
    EXPECT_EQ(test.ctx.pending_nav->route, route::Route::TextTranslate);
    harness.click("home.text_translate", scene);
    EXPECT_EQ(test.ctx.pending_nav->route, route::Route::TextTranslate);
}

TEST_F(HomeScreenTest, NarrowTheCardsStackWideTheyShareARow) {
    test.ctx.ui.recent.clear();
    harness.settle(scene);
    // The rectangles are copied, so they don't depend on the probes staying as they are.
    const auto drop = find("home.drop")->rect;
    const auto card = find("home.text_translate")->rect;
    EXPECT_FLOAT_EQ(drop.y0, card.y0) << "one row";
    EXPECT_NEAR(card.y1, drop.y1, 1.0f) << "both cards end on one line";
    EXPECT_NE(find("home.recent_empty"), nullptr);
    EXPECT_EQ(find("home.clear_recent"), nullptr) << "nothing to clear";

    // Reads go through `narrow.probes()`, because `find` looks only at the fixture's own wide
    // harness.
    testing::UiHarness narrow(ImVec2(600, 1400));
    narrow.settle(scene);
    const auto narrow_drop = narrow.probes().find("home.drop")->rect;
    const auto narrow_card = narrow.probes().find("home.text_translate")->rect;
    EXPECT_GT(narrow_card.y0, narrow_drop.y1) << "stacked";
}

} // namespace
} // namespace app::screens::home
