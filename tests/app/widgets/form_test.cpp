/*
 * The tests draw single form widgets in a panel of known width and check their size, their labels
 * and how they react to clicks and typing. State such as the text, the reveal flag or the selected
 * segment belongs to the test and is handed in again on each frame. A change made between frames
 * therefore shows in the probes only after the next frame, which is why many checks are preceded
 * by one. Since the panel has no padding, the expected coordinates can be worked out from its
 * width.
 */
#include "app/widgets/form.hpp"

#include <gtest/gtest.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/widgets/region.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::form {
namespace {

using testing::UiHarness;

// A borderless window at the top left, `width` points wide, no padding.
void region(Ui& ui, float width, const std::function<void()>& content) {
    ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(width, 600)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
    content();
    ui::end_panel();
}

TEST(TextField, PasswordRevealToggle) {
    UiHarness harness;
    std::string text = "secret";
    bool reveal = false;
    auto scene = [&](Ui& ui) {
        // The field edits text in place and flips reveal through the pointer, so both must outlive
        // the frames.
        region(ui, 400, [&] { text_field(ui, "password", {.text = text, .hint = "Password", .reveal = &reveal}); });
    };
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("password.reveal")->label, glyph(0xE220));
    // While the password is hidden, its probe carries an empty label instead of the text.
    EXPECT_EQ(harness.probes().find("password")->label, "");
    harness.click("password.reveal", scene);
    EXPECT_TRUE(reveal);
    // The click flipped the flag; this frame draws the other icon and the readable text.
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("password.reveal")->label, glyph(0xE224));
    EXPECT_EQ(harness.probes().find("password")->label, "secret");
    harness.click("password.reveal", scene);
    EXPECT_FALSE(reveal);
    // The toggle is 32 pt wide and ends 6 pt inside the box.
    const auto* toggle = harness.probes().find("password.reveal");
    const auto* box = harness.probes().find("password");
    EXPECT_FLOAT_EQ(toggle->rect.width(), 32);
    EXPECT_FLOAT_EQ(box->rect.x1 - toggle->rect.x1, 6);
    EXPECT_FLOAT_EQ(box->rect.height(), 40);

    std::string plain;
    // With no reveal pointer given, the field has no toggle.
    auto plain_scene = [&](Ui& ui) { region(ui, 400, [&] { text_field(ui, "plain", {.text = plain}); }); };
    harness.settle(plain_scene);
    EXPECT_EQ(harness.probes().find("plain.reveal"), nullptr);
}

TEST(TextField, MaxCharsCountsCharactersNotBytes) {
    UiHarness harness;
    std::string text;
    FieldResponse last;
    auto scene = [&](Ui& ui) {
        region(ui, 400, [&] { last = text_field(ui, "name", {.text = text, .max_chars = 6}); });
    };
    harness.settle(scene);
    harness.click("name", scene);
    EXPECT_TRUE(harness.probes().find("name")->focused);
    // Six characters but seven bytes, since U+02BB takes two in UTF-8. A limit counted in bytes
    // would cut the last letter.
    harness.type("O\u02BBzbek", scene);
    EXPECT_EQ(text, "O\u02BBzbek");
    harness.type("x", scene);
    harness.frame(scene);
    EXPECT_EQ(text, "O\u02BBzbek");
    // A paste arrives whole and is cut to the limit too.
    std::string pasted = "\u049A\u0430\u0440\u0430\u049B\u0430\u043B\u043F\u0430\u049B";
    // Backspace leaves five characters of the allowed six, so just the first of the ten pasted
    // letters fits.
    harness.key(ui::Key::Backspace, ui::Mods::None, scene);
    EXPECT_EQ(text, "O\u02BBzbe");
    harness.type(pasted, scene);
    harness.frame(scene);
    EXPECT_EQ(text, "O\u02BBzbe\u049A");
}

TEST(PrimaryWide, BusyShowsTheGlyphIgnoresClicksAndRepaints) {
    UiHarness harness;
    int clicks = 0;
    bool busy = true;
    auto scene = [&](Ui& ui) {
        region(ui, 300, [&] {
            if (primary_wide(ui, "send", "Send", 15, true, busy))
                ++clicks;
        });
    };
    harness.settle(scene);
    EXPECT_EQ(harness.probes().find("send")->label, glyph(0xEB44) + "  Send");
    EXPECT_FLOAT_EQ(harness.probes().find("send")->rect.width(), 300);
    // Read after the scene has settled, so a higher count later comes from frames drawn while the
    // button is busy.
    int repaints = harness.platform().repaints;
    harness.click("send", scene);
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(harness.platform().repaints, repaints);
    busy = false;
    harness.frame(scene);
    EXPECT_EQ(harness.probes().find("send")->label, "Send");
    // The same click now counts, which shows that busy alone was blocking it.
    harness.click("send", scene);
    EXPECT_EQ(clicks, 1);
}

TEST(Segmented, SegmentWidthsAndClicks) {
    UiHarness harness;
    std::optional<std::size_t> got;
    std::size_t selected = 0;
    auto scene = [&](Ui& ui) {
        region(ui, 206, [&] {
            got = segmented(ui, "seg", {"A", "B"}, selected);
        });
    };
    harness.settle(scene);
    const auto* a = harness.probes().find("seg.segment.0");
    const auto* b = harness.probes().find("seg.segment.1");
    ASSERT_TRUE(a && b);
    // The width of 206 is 3 + 100 + 100 + 3: an inset of 3 at both ends and two equal segments
    // that touch, so the second starts at 103.
    EXPECT_FLOAT_EQ(a->rect.x0, 3);
    EXPECT_FLOAT_EQ(a->rect.width(), 100);
    EXPECT_FLOAT_EQ(b->rect.x0, 103);
    EXPECT_FLOAT_EQ(a->rect.height(), 30);
    EXPECT_TRUE(a->selected);
    // The track is the inactive background, light enough for the weak labels on it.
    const auto& v = harness.ui().visuals();
    EXPECT_TRUE(testing::drawn_in(harness.draw_data(), harness.probes().find("seg")->rect, widgets::packed(v.inactive.weak_fill)));
    EXPECT_FALSE(testing::drawn_in(harness.draw_data(), harness.probes().find("seg")->rect, widgets::packed(v.inactive.fill)));
    std::vector<std::optional<std::size_t>> results;
    // A later frame may overwrite got with an empty value, so each non-empty result is collected
    // as it appears. This also proves that a click is reported once.
    auto recording = [&](Ui& ui) {
        scene(ui);
        if (got)
            results.push_back(got);
    };
    harness.click("seg.segment.1", recording);
    // selected is still 0, because the scene never stores the result. A click on the segment
    // already selected is reported as well.
    harness.click("seg.segment.0", recording);
    EXPECT_EQ(results, (std::vector<std::optional<std::size_t>>{1, 0}));
    // An empty list draws the track alone.
    auto empty = [&](Ui& ui) { region(ui, 206, [&] { got = segmented(ui, "none", {}, 0); }); };
    harness.frame(empty);
    EXPECT_FALSE(got);
    EXPECT_NE(harness.probes().find("none"), nullptr);
}

TEST(Divider, EmptyWordLeavesA24PointGap) {
    UiHarness harness;
    auto scene = [&](Ui& ui) {
        region(ui, 400, [&] {
            divider(ui, "empty", "");
            divider(ui, "or", "or");
        });
    };
    harness.settle(scene);
    // The gap is the break in the line around the word. It has a fixed part of 24 points, and a
    // word widens it.
    EXPECT_FLOAT_EQ(harness.probes().find("empty.gap")->rect.width(), 24);
    EXPECT_GT(harness.probes().find("or.gap")->rect.width(), 24);
}

TEST(FieldLabel, NextWidgetStartsSixPointsBelow) {
    UiHarness harness;
    std::string text;
    auto scene = [&](Ui& ui) {
        region(ui, 400, [&] {
            field_label(ui, "label", "E-mail");
            text_field(ui, "field", {.text = text});
        });
    };
    harness.settle(scene);
    // The tolerance of 1/32 point leaves room for rounded positions.
    EXPECT_NEAR(harness.probes().find("field")->rect.y0 - harness.probes().find("label")->rect.y1, 6, 1.0 / 32);
}

TEST(SmallLinkAndOutline, ReportClicks) {
    UiHarness harness;
    int links = 0, outlines = 0;
    auto scene = [&](Ui& ui) {
        region(ui, 400, [&] {
            // Adds 1 for a frame that reports a click, so the totals also show that one click
            // counts once and doesn't reach the other widget.
            links += small_link(ui, "forgot", "Forgot password?");
            outlines += outline_button(ui, "google", "Google", 180);
            error_text(ui, "error", "Wrong password");
        });
    };
    harness.settle(scene);
    harness.click("forgot", scene);
    harness.click("google", scene);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(outlines, 1);
    EXPECT_FLOAT_EQ(harness.probes().find("google")->rect.width(), 180);
    EXPECT_FLOAT_EQ(harness.probes().find("google")->rect.height(), 40);
    EXPECT_EQ(harness.probes().find("error")->label, glyph(0xE4E2) + "  Wrong password");
}

} // namespace
} // namespace app::widgets::form
