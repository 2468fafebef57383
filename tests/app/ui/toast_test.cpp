// Toasts: expiry on a fake clock, the stack and its close buttons, wrapping
// and the kinds' colours.
#include <gtest/gtest.h>

#include <string>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/toast.hpp"
#include "app/ui/widgets.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::toast {
namespace {

using namespace std::chrono_literals;

// The limit is inclusive: the toast is still drawn at 5900 ms and gone in the frame at exactly
// 6000 ms. The list is checked as well as the screen, since an expired toast has to be removed and
// not merely left undrawn.
TEST(Toasts, GoAtTheFirstFrameAtOrAfterSixSeconds) {
    testing::UiHarness harness;
    Toasts toasts(harness.clock());
    auto scene = [&](ui::Ui& ui) { toasts.show(ui); };
    toasts.push(ToastKind::Success, "Settings saved");
    harness.settle(scene);
    ASSERT_NE(harness.probes().find("toast.0"), nullptr);
    EXPECT_EQ(harness.probes().find("toast.0.text")->label, "Settings saved");
    harness.clock().advance(5900ms);
    // Cleared so that the request checked below comes from this frame and not from an earlier one.
    harness.platform().delayed_repaints.clear();
    harness.frame(scene);
    EXPECT_NE(harness.probes().find("toast.0"), nullptr);
    // With no input at all, this request is what brings the next frame.
    ASSERT_FALSE(harness.platform().delayed_repaints.empty());
    // The toast has 100 ms left here, so a wait of up to 500 ms may remove it a little late but
    // cannot leave it standing.
    EXPECT_LE(harness.platform().delayed_repaints.back(), 500ms);
    harness.clock().advance(100ms);
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("toast.0"), nullptr);
    EXPECT_TRUE(toasts.list().empty());
}

// A repaint request would wake an idle window, so an empty list must not make one.
TEST(Toasts, NothingToShowDrawsNothingAndAsksForNoRepaint) {
    testing::UiHarness harness;
    Toasts toasts(harness.clock());
    harness.frame([&](ui::Ui& ui) { toasts.show(ui); });
    EXPECT_TRUE(harness.probes().probes().empty());
    EXPECT_TRUE(harness.platform().delayed_repaints.empty());
}

TEST(Toasts, StackOldestOnTopAtTheBottomRightAndCloseOne) {
    testing::UiHarness harness(ImVec2(1000, 700));
    Toasts toasts(harness.clock());
    auto scene = [&](ui::Ui& ui) { toasts.show(ui); };
    toasts.push(ToastKind::Info, "first");
    // Gives the first toast a different age from the others while staying well under six seconds,
    // so none expires during the test.
    harness.clock().advance(1s);
    toasts.push(ToastKind::Error, "second");
    toasts.push(ToastKind::Success, "third");
    harness.settle(scene);
    const auto* a = harness.probes().find("toast.0");
    const auto* b = harness.probes().find("toast.1");
    const auto* c = harness.probes().find("toast.2");
    ASSERT_TRUE(a && b && c);
    EXPECT_LT(a->rect.y1, b->rect.y0);
    EXPECT_LT(b->rect.y1, c->rect.y0);
    // The newest card is the anchor, 16 points from the right and bottom edges: x1 is 984 and y1
    // is 684. Older cards stack upwards from it with a gap between them.
    EXPECT_FLOAT_EQ(c->rect.x1, 1000 - 16);
    EXPECT_FLOAT_EQ(c->rect.y1, 700 - 16);
    EXPECT_FLOAT_EQ(a->rect.x1, c->rect.x1);

    harness.click("toast.1.close", scene);
    ASSERT_EQ(toasts.list().size(), 2u);
    EXPECT_EQ(toasts.list()[0].text, "first");
    EXPECT_EQ(toasts.list()[1].text, "third");
    // The numbers in the probe names are positions in the list, not identities. With the second
    // toast gone, the third is drawn as toast.1 and toast.2 no longer exists.
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("toast.1.text")->label, "third");
    EXPECT_EQ(harness.probes().find("toast.2"), nullptr);
}

TEST(Toasts, StayAboveADialogAndClickable) {
    testing::UiHarness harness;
    Toasts toasts(harness.clock());
    int dialog_closes = 0;
    auto scene = [&](ui::Ui& ui) {
        ui.modals().begin(ui, "dialog", 400);
        ui::label(ui, "dialog.text", "Quit without saving?");
        if (ui.modals().end(ui)) ++dialog_closes;
        // Runs after the dialog has ended, yet within the same frame, so both compete for the
        // click on the close button.
        toasts.show(ui);
    };
    toasts.push(ToastKind::Error, "Could not save");
    harness.settle(scene);
    harness.frame(scene);
    harness.click("toast.0.close", scene);
    EXPECT_TRUE(toasts.list().empty());
    EXPECT_EQ(dialog_closes, 0); // the click did not reach the backdrop
}

TEST(Toasts, LongTextWrapsInsideACardAtMost420PointsWide) {
    testing::UiHarness harness;
    Toasts toasts(harness.clock());
    auto scene = [&](ui::Ui& ui) { toasts.show(ui); };
    std::string text;
    // Twelve copies make almost 600 characters, far more than one line of a 420-point card can
    // hold. The lower bound of 380 below checks that such a text also uses nearly all of the width
    // allowed.
    for (int i = 0; i < 12; ++i) text += "Hujjat saqlanmadi, disk to\u2018lgan bo\u2018lishi mumkin. ";
    toasts.push(ToastKind::Error, text);
    harness.settle(scene);
    const auto* card = harness.probes().find("toast.0");
    const auto* body = harness.probes().find("toast.0.text");
    ASSERT_TRUE(card && body);
    EXPECT_LE(card->rect.width(), 420.0f);
    EXPECT_GT(card->rect.width(), 380.0f);
    EXPECT_GT(body->rect.height(), 3 * ui::text_size::body);
    // The text keeps at least 18 points of padding on the right and, in the next check, at the
    // bottom, so the card has to grow with the wrapped height.
    EXPECT_LE(body->rect.x1, card->rect.x1 - 18);
    EXPECT_LE(body->rect.y1, card->rect.y1 - 18);
}

TEST(Toasts, ErrorRedInBothThemesAndInfoFollowsTheAccent) {
    for (bool dark : {false, true}) {
        // A new harness for each theme, with the theme applied before the first frame, keeps one
        // round's style and toasts out of the other.
        testing::UiHarness harness;
        theme::apply(harness.ui(), dark);
        Toasts toasts(harness.clock());
        auto scene = [&](ui::Ui& ui) { toasts.show(ui); };
        toasts.push(ToastKind::Info, "Ma\u2019lumot");
        toasts.push(ToastKind::Error, "Xato");
        harness.settle(scene);
        const auto* info = harness.probes().find("toast.0.icon");
        const auto* error = harness.probes().find("toast.1.icon");
        ASSERT_TRUE(info && error);
        EXPECT_EQ(info->label, "\uE2CE");
        EXPECT_EQ(error->label, "\uE4E2");
        EXPECT_TRUE(testing::drawn_in(harness.draw_data(), error->rect, IM_COL32(220, 38, 38, 255))) << "dark " << dark;
        EXPECT_TRUE(testing::drawn_in(harness.draw_data(), info->rect, packed(theme::accent(dark)))) << "dark " << dark;
        // The two accents differ, so an info icon fixed to either theme's colour would fail in one
        // of the two rounds.
        EXPECT_FALSE(testing::drawn_in(harness.draw_data(), info->rect, packed(theme::accent(!dark)))) << "dark " << dark;
    }
}

} // namespace
} // namespace app::widgets::toast
