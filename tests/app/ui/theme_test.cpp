// The light and dark tables, the translucent accents and the shared widgets.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/brand.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::ui {
// GoogleTest finds this through argument-dependent lookup, so it has to sit in app::ui, the
// namespace of Premultiplied; elsewhere a failed comparison would not use it. The int casts make
// the channels print as numbers, since a byte-sized channel would stream as a character.
void PrintTo(const Premultiplied& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
} // namespace app::ui

namespace app::theme {

namespace {

// The accent is 37, 99, 235 in light and 96, 156, 250 in dark. Alpha is scaled along with the
// colour because the values are premultiplied: 255 × 0.6 gives 153. The case that settles the
// rounding is dark at 0.25, where 250 × 0.25 = 62.5 must become 63; rounding halves to even would
// give 62.
TEST(Theme, TranslucentAccentsRoundHalfUp) {
    struct Case {
        bool dark;
        float f;
        Premultiplied want;
    };
    for (const Case& c : {Case{false, 0.6f, {22, 59, 141, 153}}, Case{false, 0.25f, {9, 25, 59, 64}},
                          Case{true, 0.6f, {58, 94, 150, 153}}, Case{true, 0.25f, {24, 39, 63, 64}},
                          Case{false, 0.16f, {6, 16, 38, 41}}, Case{true, 0.16f, {15, 25, 40, 41}},
                          Case{false, 0.12f, {4, 12, 28, 31}}, Case{true, 0.12f, {12, 19, 30, 31}}})
        EXPECT_EQ(scaled(accent(c.dark), c.f), c.want) << "dark " << c.dark << " × " << c.f;
}

TEST(Theme, TablesDifferByTheme) {
    Visuals light = visuals(false), dark = visuals(true);
    EXPECT_EQ(light.accent, (Premultiplied{37, 99, 235, 255}));
    EXPECT_EQ(dark.accent, (Premultiplied{96, 156, 250, 255}));
    EXPECT_EQ(light.window_fill, (Premultiplied{255, 255, 255, 255}));
    EXPECT_EQ(dark.window_fill, (Premultiplied{24, 27, 34, 255}));
    // Compared through scaled and not with literals, which ties the border and the fill to their
    // own theme's accent.
    EXPECT_EQ(light.hovered.border.colour, scaled(light.accent, 0.6f));
    EXPECT_EQ(dark.active.weak_fill, scaled(dark.accent, 0.25f));
    EXPECT_EQ(dark.window_shadow.colour.a, 90);
    EXPECT_EQ(light.popup_shadow.colour.a, 24);
    EXPECT_EQ(light.inactive.border.width, 0.0f);
}

// Applying a theme has to reset the whole style, not only the entries in which the themes differ.
// `fresh` is a copy taken before dark is applied; a reference would change with the live style and
// compare equal to itself.
TEST(Theme, DarkThenLightGivesExactlyTheLightTable) {
    testing::UiHarness harness;
    apply(harness.ui(), false);
    ImGuiStyle fresh = ImGui::GetStyle();
    apply(harness.ui(), true);
    EXPECT_TRUE(harness.ui().visuals().dark);
    // Shows that dark really changed the colours; without it, an apply that did nothing the second
    // time would pass the comparisons below. memcmp works here because Colors is an array of plain
    // floats.
    EXPECT_NE(std::memcmp(&fresh.Colors, &ImGui::GetStyle().Colors, sizeof fresh.Colors), 0);
    ImGui::GetStyle().WindowPadding = ImVec2(99, 99); // a change of the dark period must not survive either
    apply(harness.ui(), false);
    const ImGuiStyle& again = ImGui::GetStyle();
    EXPECT_EQ(std::memcmp(&fresh.Colors, &again.Colors, sizeof fresh.Colors), 0);
    EXPECT_EQ(again.WindowPadding.x, fresh.WindowPadding.x);
    EXPECT_EQ(again.FrameRounding, 6.0f);
    EXPECT_EQ(again.WindowRounding, 12.0f);
    EXPECT_EQ(again.PopupRounding, 8.0f);
    EXPECT_FALSE(harness.ui().visuals().dark);
    EXPECT_EQ(harness.ui().visuals().window_fill, visuals(false).window_fill);
}

// rail_frame takes no theme argument: it goes by what the last apply left in the ui, so the same
// call must give a different frame after each switch.
TEST(Theme, RailFrameFollowsTheCurrentVisuals) {
    testing::UiHarness harness;
    apply(harness.ui(), true);
    EXPECT_EQ(rail_frame(harness.ui()).fill, (Premultiplied{13, 15, 19, 255}));
    apply(harness.ui(), false);
    Frame light = rail_frame(harness.ui());
    EXPECT_EQ(light.fill, (Premultiplied{236, 239, 244, 255}));
    EXPECT_EQ(light.stroke.colour, (Premultiplied{225, 229, 235, 255}));
}

TEST(Theme, HeadingFontIsTheSemiboldFace) {
    testing::UiHarness harness;
    // The icons and the strong font are requested inside frames, before the lookups below. The two
    // code points have to match the ones later passed to has_glyph.
    harness.settle([](ui::Ui& ui) {
        ui.fonts().add_text("\uE2C2\uE270");
        strong_font(ui, ui::text_size::heading);
    });
    ImFont* strong = strong_font(harness.ui(), ui::text_size::heading);
    ImFont* body = harness.ui().font(ui::Family::Proportional, ui::text_size::body);
    ASSERT_NE(strong, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_NE(strong, body);
    ASSERT_NE(strong->ConfigData, nullptr);
    EXPECT_EQ(strong->FontSize, ui::text_size::heading);
    EXPECT_EQ(body->FontSize, ui::text_size::body);
    // Icons work in the strong family but not in monospace text.
    EXPECT_TRUE(harness.fonts().has_glyph(ui::Family::Strong, ui::text_size::heading, 0xE2C2));
    EXPECT_TRUE(harness.fonts().has_glyph(ui::Family::Proportional, ui::text_size::body, 0xE270));
    EXPECT_FALSE(harness.fonts().has_glyph(ui::Family::Monospace, ui::text_size::monospace, 0xE2C2));
}

} // namespace
} // namespace app::theme

namespace app::widgets {
namespace {

// Gives a widget under test a panel as large as the display to draw in. The content has to run
// between begin_panel and end_panel.
void window(ui::Ui& ui, const std::function<void()>& content) {
    ImRect area(ImVec2(0, 0), ImGui::GetIO().DisplaySize);
    ui::begin_panel(ui, "screen", area, {IM_COL32(255, 255, 255, 255), 0, 0, 16});
    content();
    ui::end_panel();
}

// The scene passes 0 as the selected tab in every frame, so a click on tab 0 reports nothing,
// while a click on tab 2 reports 2 and still leaves tab 0 selected. Storing the reported index is
// up to the caller.
TEST(BasicWidgets, TabBarReportsOnlyANewTab) {
    testing::UiHarness harness;
    std::vector<Tab> tabs{{"\uE2C2", "One"}, {"\uE270", "Two"}, {"\uE2C2", "Three"}};
    std::optional<std::size_t> chosen;
    std::vector<std::optional<std::size_t>> results;
    auto scene = [&](ui::Ui& ui) {
        window(ui, [&] {
            auto r = tab_bar(ui, "tabs", tabs, 0);
            // Kept only when set, because a later frame without a click returns nothing and would
            // wipe the result.
            if (r) chosen = r;
            results.push_back(r);
        });
    };
    harness.settle(scene);
    for (const auto& r : results) EXPECT_FALSE(r.has_value());
    harness.click("tabs.0", scene);
    EXPECT_FALSE(chosen.has_value());
    harness.click("tabs.2", scene);
    EXPECT_EQ(chosen, 2u);
    EXPECT_TRUE(harness.probes().find("tabs.0")->selected);
    EXPECT_EQ(harness.probes().find("tabs.1")->label, "\uE270  Two");

    std::vector<Tab> none;
    // Starts with a value, so the empty result can only come from tab_bar. Index 0 is already past
    // the end of an empty list and must not be used to read from it.
    std::optional<std::size_t> empty_result = 7;
    harness.settle([&](ui::Ui& ui) { window(ui, [&] { empty_result = tab_bar(ui, "empty", none, 0); }); });
    EXPECT_FALSE(empty_result.has_value());
}

TEST(BasicWidgets, UsageBarFillsAtLeastEightPoints) {
    testing::UiHarness harness;
    struct Case {
        float fraction, fill_width;
    };
    // On a bar of 200 points, 0.01 would be 2 points and is raised to 8, and 0.5 gives 100. Zero
    // stays zero, so the minimum holds only for a fraction above it; even then the fill has a
    // probe.
    for (Case c : {Case{0.0f, 0.0f}, Case{0.01f, 8.0f}, Case{0.5f, 100.0f}}) {
        harness.settle([&](ui::Ui& ui) {
            window(ui, [&] { usage_bar(ui, "usage", 200, c.fraction, ui.visuals().accent); });
        });
        const ui::Probe* bar = harness.probes().find("usage");
        const ui::Probe* fill = harness.probes().find("usage.fill");
        ASSERT_TRUE(bar && fill);
        EXPECT_EQ(bar->rect.width(), 200.0f);
        EXPECT_EQ(bar->rect.height(), 8.0f);
        EXPECT_EQ(fill->rect.width(), c.fill_width) << c.fraction;
    }
}

TEST(BasicWidgets, FixedSizes) {
    testing::UiHarness harness;
    int clicks = 0;
    auto scene = [&](ui::Ui& ui) {
        window(ui, [&] {
            if (primary_button(ui, "go", "A")) ++clicks;
            primary_button(ui, "off", "Off", Enabled::No);
            toolbar_separator(ui, "sep");
            tool_button(ui, "tool", "\uE2C2", "Tip", true);
        });
    };
    harness.settle(scene);
    const ui::Probe* go = harness.probes().find("go");
    ASSERT_NE(go, nullptr);
    EXPECT_GE(go->rect.width(), 120.0f);
    EXPECT_GE(go->rect.height(), 36.0f);
    harness.click("go", scene);
    harness.click("off", scene);
    // Only `go` feeds this counter: its click counts once although the button is drawn in several
    // frames, and the click on the disabled button does not reach it.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(harness.probes().find("off")->enabled);
    EXPECT_EQ(harness.probes().find("sep")->rect.width(), 9.0f);
    EXPECT_EQ(harness.probes().find("sep")->rect.height(), 24.0f);
    const ui::Probe* tool = harness.probes().find("tool");
    EXPECT_EQ(tool->rect.width(), 34.0f);
    EXPECT_TRUE(tool->selected);
}

TEST(BasicWidgets, HeadingWithoutSubtitleDrawsGlyphAndTitle) {
    testing::UiHarness harness;
    float after = 0, before = 0;
    harness.settle([&](ui::Ui& ui) {
        window(ui, [&] {
            // The cursor positions on both sides of the call measure the height the heading takes
            // up in the layout, which is where the next widget would start.
            before = ImGui::GetCursorScreenPos().y;
            heading(ui, "head", "\uE2C2", "Title", "");
            after = ImGui::GetCursorScreenPos().y;
        });
    });
    EXPECT_NE(harness.probes().find("head.icon"), nullptr);
    EXPECT_NE(harness.probes().find("head.title"), nullptr);
    EXPECT_EQ(harness.probes().find("head.subtitle"), nullptr);
    EXPECT_GE(after - before, 12.0f + harness.probes().find("head.title")->rect.height());
}

} // namespace
} // namespace app::widgets

namespace app::brand {
namespace {

TEST(Brand, ImagesDecodeAndBrokenBytesGiveAnEmptyIcon) {
    platform::WindowIcon icon = app_icon();
    EXPECT_EQ(icon.width, 512);
    EXPECT_EQ(icon.height, 512);
    // Four bytes a pixel and no padding between rows: 512 × 512 × 4 = 1,048,576. Index 3 is
    // therefore the alpha of the first pixel.
    EXPECT_EQ(icon.rgba.size(), 512u * 512u * 4u);
    EXPECT_EQ(icon.rgba[3], 0) << "the corner is transparent";
    platform::WindowIcon mark = decode(mark_png());
    EXPECT_EQ(mark.width, 64);
    EXPECT_EQ(mark.height, 64);

    auto png = icon_png();
    // Sixty bytes still hold the PNG signature and the complete header chunk, 33 bytes together,
    // so the image size is readable while the pixel data is cut short. decode must then report 0
    // by 0 and not the size from the header.
    std::vector<std::byte> cut(png.begin(), png.begin() + 60);
    for (auto bytes : {std::span<const std::byte>(cut), std::span<const std::byte>()}) {
        platform::WindowIcon broken = decode(bytes);
        EXPECT_EQ(broken.width, 0);
        EXPECT_EQ(broken.height, 0);
        EXPECT_TRUE(broken.rgba.empty());
    }
}

} // namespace
} // namespace app::brand
