/*
 * Draws the page wrapper inside a fixed-size panel and checks where its column lands, what it
 * returns and when it scrolls. The content is a callback run inside the page, and its return value
 * comes back out through the page call. Sizes are read from probes after the harness has settled.
 */
#include "app/widgets/page.hpp"

#include <gtest/gtest.h>

#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::page {
namespace {

using testing::UiHarness;

void central(ui::Ui& ui, ImVec2 size, const std::function<void()>& content) {
    ui::begin_panel(ui, "central", ImRect(ImVec2(0, 0), size), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
    content();
    ui::end_panel();
}

TEST(Page, ColumnAndMarginsByWidth) {
    struct Case {
        float area, column, margin;
    };
    // The column is at most 920 wide and centred: 1300 leaves 380, so 190 on each side. At 921 the
    // margin is 0.5, so it is not rounded to whole pixels.
    for (const Case& c : {Case{700, 700, 0}, Case{1300, 920, 190}, Case{920, 920, 0}, Case{921, 920, 0.5f}}) {
        UiHarness harness(ImVec2(c.area, 800));
        auto scene = [&](ui::Ui& ui) {
            central(ui, ImVec2(c.area, 800), [&] {
                page(ui, [&](ui::Ui& inner) { ui::label(inner, "content", "Bosh sahifa"); });
            });
        };
        harness.settle(scene);
        const auto* column = harness.probes().find("page.column");
        ASSERT_NE(column, nullptr);
        EXPECT_FLOAT_EQ(column->rect.x0, c.margin) << c.area;
        EXPECT_FLOAT_EQ(column->rect.width(), c.column) << c.area;
        // 24 pt above the content.
        EXPECT_FLOAT_EQ(harness.probes().find("content")->rect.y0 - column->rect.y0, 24 + ImGui::GetStyle().ItemSpacing.y)
            << c.area;
    }
}

TEST(Page, ReturnsTheContentsValueAndScrollsOnlyWhenTall) {
    UiHarness harness(ImVec2(1000, 400));
    int rows = 3;
    float scroll_max = -1;
    std::optional<int> action;
    auto scene = [&](ui::Ui& ui) {
        central(ui, ImVec2(1000, 400), [&] {
            action = page(ui, [&](ui::Ui& inner) -> std::optional<int> {
                std::optional<int> chosen;
                for (int i = 0; i < rows; ++i)
                    if (ui::button(inner, "row." + std::to_string(i), "Row " + std::to_string(i)))
                        chosen = i;
                // Read inside the callback, because ImGui answers for the window being drawn at
                // that moment.
                scroll_max = ImGui::GetScrollMaxY();
                return chosen;
            });
        });
    };
    harness.settle(scene);
    EXPECT_EQ(scroll_max, 0);
    std::vector<int> seen;
    // The action is overwritten in each frame, so the click is collected here. Exactly one entry
    // shows that it was reported in one frame only.
    auto recording = [&](ui::Ui& ui) {
        scene(ui);
        if (action)
            seen.push_back(*action);
    };
    harness.click("row.2", recording);
    EXPECT_EQ(seen, std::vector<int>{2});
    rows = 40;
    harness.settle(scene);
    // ImGui works out the scroll range from the content size of the frame before, so the taller
    // content needs a further frame to count.
    harness.frame(scene);
    EXPECT_GT(scroll_max, 0);
}

} // namespace
} // namespace app::widgets::page
