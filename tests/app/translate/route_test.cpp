#include "app/screens/translate/text_translate_route.hpp"
#include "app/page_translate/ctx_host.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "app/screens/screen.hpp"
#include "app/ui/layout.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::translate {
namespace {

// The route as the shell makes it, over a real context: a typed Uzbek Latin
// text comes back in Cyrillic from the context's own job runner and lands in
// the context's history, on disk as well.
TEST(TextTranslateRouteTest, TransliterateRouteWritesLatinInCyrillicAndKeepsTheHistoryInTheContext) {
    testing::TestCtx t;
    auto screen = screens::create(route::Route::Transliterate);
    auto* text_route = dynamic_cast<TextTranslateRoute*>(screen.get());
    ASSERT_NE(text_route, nullptr);
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) {
        ui::begin_panel(ui, "central", ImRect(ImVec2(0, 0), ImVec2(1240, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
        screen->show(ui, t.ctx);
        ui::end_panel();
    };
    harness.settle(scene);
    harness.click("##input", scene);
    harness.type("salom dunyo", scene);
    harness.clock().advance(std::chrono::milliseconds(800));
    harness.frame(scene);
    for (int i = 0; i < 500 && text_route->screen().output().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        harness.frame(scene);
    }
    EXPECT_EQ(text_route->screen().output(), "салом дунё");
    ASSERT_TRUE(t.ctx.translate_history);
    EXPECT_EQ(t.ctx.translate_history->entries().size(), 1u);
    EXPECT_EQ(history::History::load(t.ctx.paths.data).entries().size(), 1u);
    EXPECT_EQ(t.ctx.ui.usage.transliterations, 1u);

    // A text handed over by another screen switches to translation and waits for the pair.
    screen->apply_intent(context::Intent{context::Intent::Text{"Hujjat matni"}});
    harness.frame(scene);
    EXPECT_EQ(text_route->screen().input(), "Hujjat matni");
    EXPECT_FALSE(text_route->screen().transliterating());
}

} // namespace
} // namespace app::screens::translate

namespace app::page_translate {
namespace {

// The page panel's recognition offer is the OCR screen's language step,
// starting from the context's choice; what the user confirms there becomes
// the run's choice, after which later pages need no asking.
TEST(PageTranslateHost, TheRecognitionOfferIsTheLanguageStepOverTheContextsChoice) {
    testing::TestCtx t;
    t.ctx.settings.ocr.languages = {"uzb", "eng"};
    CtxPageHost host(t.ctx);
    EXPECT_FALSE(host.ocr_confirmed());
    widgets::ocr_options::LanguageStep step;
    step.chooser_open = true;
    step.search = "left over";
    testing::UiHarness harness;
    bool confirmed = false;
    auto scene = [&](ui::Ui& ui) {
        ui::begin_panel(ui, "side", ImRect(ImVec2(0, 0), ImVec2(480, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 12});
        confirmed = host.ocr_step(ui, step, "ocr_start.recognize_page") || confirmed;
        ui::end_panel();
    };
    harness.settle(scene);
    // The catalog job's options move the picks once they arrive.
    for (int i = 0; i < 2000 && step.options().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        harness.frame(scene);
    }
    harness.settle(scene);
    EXPECT_FALSE(step.chooser_open);
    EXPECT_EQ(step.search, "");
    EXPECT_TRUE(harness.probes().find("ocr-step.pick.uzb")->selected);
    EXPECT_TRUE(harness.probes().find("ocr-step.pick.eng")->selected);
    EXPECT_FALSE(harness.probes().find("ocr-step.pick.rus")->selected);
    EXPECT_EQ(harness.probes().find("ocr-step.action")->label, "Bu sahifani tanib olish");
    // The picks wrap inside the side panel's width.
    for (const char* id : {"ocr-step.pick.uzb", "ocr-step.pick.eng", "ocr-step.pick.rus"})
        EXPECT_LE(harness.probes().find(id)->rect.x1, 480 - 12) << id;
    harness.click("ocr-step.pick.rus", scene);
    harness.frame(scene);
    EXPECT_TRUE(harness.probes().find("ocr-step.pick.rus")->selected);
    EXPECT_FALSE(confirmed);
    harness.click("ocr-step.action", scene);
    EXPECT_TRUE(confirmed);
    ASSERT_TRUE(host.ocr_confirmed());
    EXPECT_EQ(t.ctx.confirmed_ocr->languages, (std::vector<std::string>{"uzb", "eng", "rus"}));
    EXPECT_EQ(t.ctx.settings.ocr.languages, (std::vector<std::string>{"uzb", "eng", "rus"}));
}

} // namespace
} // namespace app::page_translate
