/*
 * Opens a one-page PDF in the viewer through its route, clicks the toolbar's actions one after
 * another, and checks the navigation that each click leaves in the shared context. The fixture
 * keeps one context, screen and harness for the whole test, and its scene draws the screen into a
 * full window on each frame. The file must be open before the first click, and the pending
 * navigation is emptied between cases.
 */
#include "app/screens/viewer/viewer_route.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/app/viewer/full_window.hpp"

#include "app/screens/screen.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/core/pdf/pdf_fixtures.hpp"

namespace app::viewer {
namespace {

namespace fs = std::filesystem;
using route::Route;

class ViewerRouteFrames : public ::testing::Test {
protected:
    void SetUp() override { fixtures::bind(); }

    // Reads screen and test when a frame is drawn, not when it is built, so it can be declared
    // above them.
    app::testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        viewer::testing::in_full_window("viewer", [&] {
            screen->show(ui, test.ctx);
        });
    };

    // Draws frames with short sleeps between them until the document appears, for at least 5 s
    // before giving up. The ASSERT leaves this helper but not the test that called it.
    void open(const fs::path& file) {
        screen->open_files({file}, test.ctx);
        auto& viewer = static_cast<ViewerRoute&>(*screen).screen();
        for (int i = 0; i < 1000 && !viewer.document; ++i) {
            harness.frame(scene);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(viewer.document);
        harness.settle(scene);
    }

    app::testing::TestCtx test;
    // open() casts this to ViewerRoute without a check, so it has to be made for Route::Viewer.
    std::unique_ptr<screens::Screen> screen = screens::create(Route::Viewer);
    app::testing::UiHarness harness;
};

struct Expected {
    const char* opener; // the menu button, or none for a plain button
    std::string item;   // the probe to click
    Route route;
    // Empty means that the navigation must arrive without an intent.
    std::optional<context::Intent> intent;
};

TEST_F(ViewerRouteFrames, EachActionQueuesItsRouteWithTheFileAndIntent) {
    auto path = test.dir / "bir.pdf";
    fixtures::make_pdf(path, {"Bir"});
    open(path);
    ASSERT_FALSE(test.ctx.ui.recent.empty());
    EXPECT_EQ(test.ctx.ui.recent.front(), path);
    const auto& i18n = test.ctx.i18n;
    auto tools = [](std::uint8_t mode) { return context::Intent{context::Intent::Tools{mode}}; };
    auto convert = [](std::uint8_t target) { return context::Intent{context::Intent::Convert{target}}; };
    // Menu probes are named after the translated entry, so their ids come from the same i18n that
    // the screen draws with.
    const Expected cases[] = {
        {nullptr, "viewer-action-1", Route::Ocr, std::nullopt},
        {nullptr, "viewer-action-4", Route::Ask, std::nullopt},
        {nullptr, "viewer-action-5", Route::TextTranslate, std::nullopt},
        {"viewer-action-3", "viewer-menu-" + std::string(i18n.t("format.docx")), Route::Ocr, std::nullopt},
        {"viewer-action-3", "viewer-menu-" + std::string(i18n.t("format.txt")), Route::Ocr, std::nullopt},
        {"viewer-action-3", "viewer-menu-" + std::string(i18n.t("format.png")), Route::Convert, convert(6)},
        {"viewer-action-3", "viewer-menu-" + std::string(i18n.t("format.jpeg")), Route::Convert, convert(7)},
        {"viewer-action-2", "viewer-menu-" + std::string(i18n.t("tools.rotate")), Route::Tools, tools(2)},
        {"viewer-action-2", "viewer-menu-" + std::string(i18n.t("tools.delete")), Route::Tools, tools(3)},
        {"viewer-action-2", "viewer-menu-" + std::string(i18n.t("tools.reorder")), Route::Tools, tools(4)},
        {"viewer-action-2", "viewer-menu-" + std::string(i18n.t("tools.split")), Route::Tools, tools(1)},
        {"viewer-action-2", "viewer-menu-" + std::string(i18n.t("tools.watermark")), Route::Tools, tools(5)},
        {"viewer-action-2", "viewer-menu-" + std::string(i18n.t("tools.compress")), Route::Tools, tools(6)},
    };
    for (const auto& expected : cases) {
        // Without the reset, a click that queues nothing would be judged by the case before it.
        test.ctx.pending_nav.reset();
        if (expected.opener) {
            harness.click(expected.opener, scene);
            // Gives the opened menu a frame to draw the item clicked next.
            harness.frame(scene);
        }
        harness.click(expected.item, scene);
        ASSERT_TRUE(test.ctx.pending_nav) << expected.item;
        const auto& nav = *test.ctx.pending_nav;
        EXPECT_EQ(nav.route.value(), expected.route.value()) << expected.item;
        EXPECT_EQ(nav.files, (std::vector<fs::path>{path})) << expected.item;
        // An ASSERT, because the lines below read both intents.
        ASSERT_EQ(nav.intent.has_value(), expected.intent.has_value()) << expected.item;
        if (!expected.intent)
            continue;
        // The expected alternative picks the comparison: rotate wants Tools with mode 2, and a
        // Convert arriving instead makes std::get throw, which fails the test.
        if (const auto* want = std::get_if<context::Intent::Tools>(&expected.intent->value))
            EXPECT_EQ(std::get<context::Intent::Tools>(nav.intent->value).mode, want->mode) << expected.item;
        else
            EXPECT_EQ(std::get<context::Intent::Convert>(nav.intent->value).target,
                      std::get<context::Intent::Convert>(expected.intent->value).target)
                << expected.item;
    }
}

} // namespace
} // namespace app::viewer
