/*
 * Drives the OCR language step, the language picker and the quality controls through a headless
 * UI, using widget ids to click and inspect. The language list arrives from a background job, so
 * tests that need it draw frames until it is there. Each scene redraws its widget from state the
 * test holds, and the test checks that state after clicks and keys. A click that changes what is
 * on screen may need one more frame before the new widgets can be looked up.
 */
#include "app/ocr_options/ocr_options.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/ocr/ocr_settings.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::ocr_options {
namespace {

using namespace std::chrono_literals;
using testing::UiHarness;

// Gives the widget a fixed 900 by 800 area to lay itself out in.
void region(ui::Ui& ui, const std::function<void()>& content) {
    ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(900, 800)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
    content();
    ui::end_panel();
}

// Frames until the list job has brought its options.
template <typename Scene, typename Loaded>
void settle_until(UiHarness& harness, const Scene& scene, Loaded loaded) {
    auto give_up = std::chrono::steady_clock::now() + 20s;
    // Drawing comes before waiting because the LanguageStep tests make no load call of their own:
    // the step has to start its list job while being drawn.
    harness.settle(scene);
    while (!loaded() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(5ms);
        harness.frame(scene);
    }
    ASSERT_TRUE(loaded());
    // Settles once more, so the probes describe the layout with the loaded options.
    harness.settle(scene);
}

TEST(LanguageStep, TheActionNeedsAChosenLanguage) {
    testing::TestCtx app(testing::ocr_settings({"eng"}));
    UiHarness harness;
    LanguageStep step;
    int fired = 0;
    // The step returns true in a frame where its action fires, so fired counts how often that
    // happened.
    auto scene = [&](ui::Ui& ui) { region(ui, [&] { fired += step.ui(ui, app.ctx, "Start") ? 1 : 0; }); };
    settle_until(harness, scene, [&] { return !step.options().empty(); });
    // The context's choice is taken as the selection.
    ASSERT_TRUE(step.selection);
    EXPECT_EQ(step.selection->languages, (std::vector<std::string>{"eng"}));
    EXPECT_TRUE(harness.probes().find("ocr-step.pick.eng")->selected);
    EXPECT_EQ(harness.probes().find("ocr-step.pick.uzb")->label, app.ctx.i18n.t("ocr_start.uzb"));

    // The only chosen language is clicked off, which leaves the selection empty.
    harness.click("ocr-step.pick.eng", scene);
    EXPECT_TRUE(step.selection->languages.empty());
    harness.frame(scene);
    EXPECT_FALSE(harness.probes().find("ocr-step.action")->enabled);
    EXPECT_NE(harness.probes().find("ocr-step.pick_languages"), nullptr);
    // Both ways to fire are tried on the disabled action, mouse and Enter, and neither may count.
    harness.click("ocr-step.action", scene);
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    EXPECT_EQ(fired, 0);

    harness.click("ocr-step.pick.uzb_cyrl", scene);
    harness.click("ocr-step.pick.uzb", scene);
    // The selection keeps the order of the clicks, not the order of the buttons.
    EXPECT_EQ(step.selection->languages, (std::vector<std::string>{"uzb_cyrl", "uzb"}));
    harness.click("ocr-step.action", scene);
    EXPECT_EQ(fired, 1);
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    EXPECT_EQ(fired, 2) << "Enter fires the action while no text field has the keyboard";
}

TEST(LanguageStep, EnterInTheSearchFieldDoesNotFireTheAction) {
    // A language is already chosen, so the action is enabled and only the focused search field can
    // hold Enter back.
    testing::TestCtx app(testing::ocr_settings({"uzb"}));
    UiHarness harness;
    LanguageStep step;
    int fired = 0;
    auto scene = [&](ui::Ui& ui) { region(ui, [&] { fired += step.ui(ui, app.ctx, "Start") ? 1 : 0; }); };
    settle_until(harness, scene, [&] { return !step.options().empty(); });
    harness.click("ocr-step.more", scene);
    EXPECT_TRUE(step.chooser_open);
    // The search field exists only once the chooser has been drawn open.
    harness.frame(scene);
    harness.click("ocr-step.search", scene);
    // Without the focus, Enter would rightly fire the action and the check below would test
    // something else.
    ASSERT_TRUE(harness.probes().find("ocr-step.search")->focused);
    harness.type("germ", scene);
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    harness.frame(scene);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(step.search, "germ");
    // The search shows the match, and choosing it adds it after the others.
    ASSERT_NE(harness.probes().find("ocr-step.option.deu"), nullptr);
    // English does not match "germ", so the filter must have dropped it from the list.
    EXPECT_EQ(harness.probes().find("ocr-step.option.eng"), nullptr);
    harness.click("ocr-step.option.deu", scene);
    EXPECT_EQ(step.selection->languages, (std::vector<std::string>{"uzb", "deu"}));
    harness.frame(scene);
    EXPECT_TRUE(harness.probes().find("ocr-step.pick.deu")->selected) << "a chosen further language stays in view";
    // No data for German is on disk: the step says it will be fetched first.
    // Uzbek comes from the system's language data, so it needs no download.
    EXPECT_EQ(step.missing_data(), (std::vector<std::string>{"deu"}));
    EXPECT_NE(harness.probes().find("ocr-step.will_download"), nullptr);
}

TEST(LanguagePicker, PreferredCodesFirstAndTheRestBySearch) {
    testing::TestCtx app(testing::ocr_settings({"uzb_cyrl", "rus"}));
    UiHarness harness;
    LanguagePicker picker;
    picker.load(app.ctx);
    // The picker edits this vector in place. It starts with fewer codes than the settings, which
    // separates languages shown up front from languages chosen.
    std::vector<std::string> selected{"uzb_cyrl"};
    auto scene = [&](ui::Ui& ui) { region(ui, [&] { picker.ui(ui, app.ctx, selected, "best"); }); };
    settle_until(harness, scene, [&] { return !picker.loading(); });
    ASSERT_FALSE(picker.options().empty());
    for (auto code : {"uzb_cyrl", "rus"})
        EXPECT_NE(harness.probes().find(std::string("ocr-languages.") + code), nullptr) << code;
    // German is neither in the settings nor selected, so it has no button of its own and is
    // reached through the search.
    EXPECT_EQ(harness.probes().find("ocr-languages.deu"), nullptr);
    harness.click("ocr-languages.rus", scene);
    harness.click("ocr-languages.uzb_cyrl", scene);
    // The first click added rus and the second removed uzb_cyrl, leaving only rus.
    EXPECT_EQ(selected, (std::vector<std::string>{"rus"}));
    harness.click("ocr-languages.more", scene);
    harness.click("ocr-languages.search", scene);
    harness.type("french", scene);
    harness.frame(scene);
    // The query matches the language name, while the option's id is built from its code, fra.
    harness.click("ocr-languages.option.fra", scene);
    EXPECT_EQ(selected, (std::vector<std::string>{"rus", "fra"}));
}

TEST(Quality, VariantAndResolution) {
    testing::TestCtx app(testing::ocr_settings({"uzb"}));
    UiHarness harness;
    // The controls write straight into these two variables, so their values after a click are the
    // result.
    std::string variant = "best";
    std::uint32_t dpi = 300;
    auto scene = [&](ui::Ui& ui) { region(ui, [&] { quality(ui, app.ctx, variant, dpi); }); };
    harness.settle(scene);
    EXPECT_TRUE(harness.probes().find("ocr-variant.best")->selected);
    EXPECT_EQ(harness.probes().find("ocr-dpi")->label, "300");
    harness.click("ocr-variant.fast", scene);
    EXPECT_EQ(variant, "fast");
    harness.click("ocr-dpi", scene);
    // The click opens the list of resolutions; its entries can be looked up after another frame.
    harness.frame(scene);
    for (auto choice : {"200", "300", "400", "600"})
        EXPECT_NE(harness.probes().find(std::string("ocr-dpi.") + choice), nullptr) << choice;
    harness.click("ocr-dpi.600", scene);
    EXPECT_EQ(dpi, 600u);
    // The hint is checked with 600 chosen, the highest of the four resolutions.
    EXPECT_NE(harness.probes().find("ocr-dpi.hint"), nullptr);
}

} // namespace
} // namespace app::widgets::ocr_options
