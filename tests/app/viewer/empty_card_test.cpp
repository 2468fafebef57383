/*
 * Checks the card the viewer shows when no document is open, and the icon given to a recent file.
 * The icon cases call a plain function, while the other tests draw the card in a full window and
 * inspect its probes, its drawn colours or the pick it returns. The fixture holds the card's
 * inputs and its last pick, and each test changes them before it runs frames.
 */
#include "app/screens/viewer/empty_card.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/viewer/full_window.hpp"

#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::viewer::chrome {
namespace {

struct IconCase {
    const char* label;
    const char* path;
    std::string_view icon;
};
// The extension is compared without regard to case. PDF and JPEG have icons of their own;
// Markdown, DjVu and a name without an extension share one fallback.
const IconCase icon_cases[] = {
    {"pdf_capitals", "/docs/REPORT.PDF", "\uE702"},
    {"jpeg", "/photos/cat.jpeg", "\uEA24"},
    {"markdown", "/notes/todo.md", "\uE23A"},
    {"djvu", "/scans/book.djvu", "\uE23A"},
    {"no_extension", "/bin/tool", "\uE23A"},
};
class RecentIcon : public ::testing::TestWithParam<IconCase> {};
TEST_P(RecentIcon, FollowsTheExtensionWhateverItsCase) {
    EXPECT_EQ(recent_icon(GetParam().path), GetParam().icon);
}
INSTANTIATE_TEST_SUITE_P(EmptyCard, RecentIcon, ::testing::ValuesIn(icon_cases),
                         [](const auto& info) { return std::string(info.param.label); });

class EmptyCardFrames : public ::testing::Test {
protected:
    i18n::I18n i18n{"en"};
    CardTexts texts{"\uE702", "Open a document", "hint", "Open file", "Recent PDFs"};
    std::vector<std::filesystem::path> recent{"/docs/a.pdf", "/docs/b.png"};
    std::optional<CardStatus> status;
    std::optional<EmptyPick> pick;
    app::testing::UiHarness harness;

    // The inputs are read from the fixture in each frame. A pick outlives the frame that made it,
    // so a test that clicks twice has to reset it in between.
    void scene(ui::Ui& ui) {
        viewer::testing::in_full_window("card", [&] {
            if (auto picked = empty_card(ui, i18n, texts, recent, status))
                pick = picked;
        });
    }
    app::testing::UiHarness::Scene bound() {
        return [this](ui::Ui& ui) { scene(ui); };
    }
};

TEST_F(EmptyCardFrames, PicksTheOpenButtonOrARecentFile) {
    harness.settle(bound());
    harness.click("viewer-empty-open", bound());
    ASSERT_TRUE(pick);
    EXPECT_TRUE(std::holds_alternative<PickOpen>(*pick));
    pick.reset();
    // The number is the zero-based index in `recent`, so 1 is the second path.
    harness.click("viewer-recent-1", bound());
    ASSERT_TRUE(pick);
    ASSERT_TRUE(std::holds_alternative<PickRecent>(*pick));
    EXPECT_EQ(std::get<PickRecent>(*pick).path, "/docs/b.png");
    EXPECT_NE(harness.probes().find("viewer-recent-title"), nullptr);
    EXPECT_EQ(harness.probes().find("viewer-empty-name"), nullptr);
}

// The rule above the recent files ends at the card's edge, not the window's.
TEST_F(EmptyCardFrames, TheRuleAboveTheRecentFilesStaysInsideTheCard) {
    harness.settle(bound());
    const auto* card = harness.probes().find("viewer-empty-card");
    const auto* open = harness.probes().find("viewer-empty-open");
    const auto* title = harness.probes().find("viewer-recent-title");
    ASSERT_TRUE(card && open && title);
    // No theme is applied in this test, so the colour is taken from the light table.
    const ImU32 rule = widgets::packed(theme::visuals(false).noninteractive.border.colour);
    const float top = open->rect.y1, bottom = title->rect.y0;
    // Both areas span the gap between the open button and the title. The first stays 2 points
    // inside the card's edges; the second starts 2 points beyond its right edge and runs to the
    // window's edge at 1240.
    EXPECT_TRUE(app::testing::drawn_in(harness.draw_data(), {card->rect.x0 + 2, top, card->rect.x1 - 2, bottom}, rule));
    EXPECT_FALSE(app::testing::drawn_in(harness.draw_data(), {card->rect.x1 + 2, top, 1240, bottom}, rule));
}

TEST_F(EmptyCardFrames, WithoutRecentFilesNoTitleAndAJobShowsItsNameAndLine) {
    recent.clear();
    bool line_drawn = false;
    // The callback draws the job's line and is run by the card during a frame. It refers to a
    // local variable, so no frame may run with this status after the test body ends.
    status = CardStatus{"", [&](ui::Ui&) { line_drawn = true; }};
    harness.settle(bound());
    EXPECT_EQ(harness.probes().find("viewer-recent-title"), nullptr);
    const auto* name = harness.probes().find("viewer-empty-name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->label, "");
    EXPECT_TRUE(line_drawn);
    const auto* card = harness.probes().find("viewer-empty-open");
    ASSERT_NE(card, nullptr);
    // Centred in the 1240-pixel window.
    EXPECT_NEAR((card->rect.x0 + card->rect.x1) / 2, 620, 12);
}

} // namespace
} // namespace app::viewer::chrome
