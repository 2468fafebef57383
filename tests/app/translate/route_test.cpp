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

// Until the OCR screen's step exists, the page panel's recognition offer
// confirms the context's choice, after which later pages need no asking.
TEST(PageTranslateHost, TheRecognitionOfferConfirmsTheContextsChoice) {
    testing::TestCtx t;
    t.ctx.settings.ocr.languages = {"uzb", "eng"};
    CtxPageHost host(t.ctx);
    EXPECT_FALSE(host.ocr_confirmed());
    testing::UiHarness harness;
    bool confirmed = false;
    auto scene = [&](ui::Ui& ui) {
        ui::begin_panel(ui, "side", ImRect(ImVec2(0, 0), ImVec2(480, 820)), {IM_COL32(255, 255, 255, 255), 0, 0, 12});
        confirmed = host.ocr_step(ui, "ocr_start.recognize_page") || confirmed;
        ui::end_panel();
    };
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("page-translate.ocr-languages")->label, "uzb + eng");
    harness.click("page-translate.recognize", scene);
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(host.ocr_confirmed());
    EXPECT_EQ(t.ctx.settings.ocr.languages, (std::vector<std::string>{"uzb", "eng"}));
}

} // namespace
} // namespace app::page_translate
