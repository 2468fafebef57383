// The home screen's merge and compress tiles, through the shell's frame
// loop and the real screens: each opens the PDF tools wizard in its mode.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/ravilo_app.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::shell {
namespace {

TEST(HomeTiles, MergeAndCompressOpenTheToolsWizardInTheirMode) {
    testing::TestCtx test;
    test.ctx.ui.onboarded = true;
    const struct {
        const char* tile;
        const char* segment; // the mode's segment in the chooser's two rows of four
        const char* hint;
    } cases[] = {
        {"home.actions.4", "tools.modes.0.segment.0", "tools.merge_hint"},
        {"home.actions.5", "tools.modes.1.segment.2", "tools.compress_hint"},
    };
    std::optional<RaviloApp> app;
    app.emplace(std::move(test.ctx));
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { app->frame(ui); };
    harness.settle(scene);
    for (const auto& c : cases) {
        harness.click("rail.home", scene);
        harness.settle(scene);
        ASSERT_EQ(app->route(), route::Route::Home) << c.tile;
        harness.click(c.tile, scene);
        harness.settle(scene);
        EXPECT_EQ(app->route(), route::Route::Tools) << c.tile;
        EXPECT_EQ(harness.probes().find("header.title")->label, app->ctx().i18n.t("nav.tools")) << c.tile;
        const auto* segment = harness.probes().find(c.segment);
        ASSERT_TRUE(segment) << c.tile;
        EXPECT_TRUE(segment->selected) << c.tile;
        EXPECT_EQ(harness.probes().find("tools.mode_hint")->label, app->ctx().i18n.t(c.hint)) << c.tile;
        EXPECT_TRUE(harness.probes().find("task.files.choose")) << c.tile;
    }
}

} // namespace
} // namespace app::shell
