// Layout geometry, text wrapping and colour conversion as plain functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/colour.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "app/ui/wrap.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::ui {
namespace {

// Compares without a tolerance. It is used on whole-number coordinates, which a float holds
// exactly at these sizes.
bool same(ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; }

TEST(Geometry, RowsColumnsAndWrapping) {
    const std::vector<float> widths{30, 50, 20};
    // With a gap of 10 the items start at 100, at 100 + 30 + 10 = 140 and at 140 + 50 + 10 = 200.
    EXPECT_EQ(place_row(widths, 10, 100, 400, Direction::LeftToRight), (std::vector<float>{100, 140, 200}));
    // The fourth argument is the right edge, not a width: the first item starts at 400 - 30 = 370,
    // the next at 370 - 10 - 50 = 310, the last at 310 - 10 - 20 = 280. The results keep the order
    // of the widths.
    EXPECT_EQ(place_row(widths, 10, 100, 400, Direction::RightToLeft), (std::vector<float>{370, 310, 280}));

    struct ColumnCase {
        ColumnAlign align;
        float x, width;
    };
    for (auto c : {ColumnCase{ColumnAlign::Left, 100, 60}, ColumnCase{ColumnAlign::Centre, 220, 60},
                   ColumnCase{ColumnAlign::Justify, 100, 300}}) {
        // Centre puts the 60 in the middle of 100 to 400, at 100 + (300 - 60) / 2 = 220. Justify
        // gives up the wanted width and takes the full 300.
        Span span = place_in_column(60, 100, 400, c.align);
        EXPECT_FLOAT_EQ(span.x, c.x);
        EXPECT_FLOAT_EQ(span.width, c.width);
    }

    const std::vector<ImVec2> sizes{{60, 20}, {60, 30}, {60, 20}, {200, 20}};
    // The gap is 10 across and 5 down, so the second item starts at 60 + 10 = 70, the second line
    // at 30 + 5 = 35 and the third at 35 + 20 + 5 = 60.
    auto corners = place_wrapping(sizes, ImVec2(10, 5), 0, 150, 0);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[1].x, 70);
    EXPECT_EQ(corners[2].x, 0); // 140 + 60 passes 150
    EXPECT_EQ(corners[2].y, 35); // below the taller item of the first line
    EXPECT_EQ(corners[3].x, 0);  // wider than what is left: a line of its own
    EXPECT_EQ(corners[3].y, 60);
}

TEST(Geometry, PanelsAreCarvedInOrderAtExactSizes) {
    // A strip is cut from what the calls before it left, so their order decides the corners: the
    // banner, cut first, spans the full 1240, and the rail and the side start below it at y 20.
    PanelCarver carver(ImRect(0, 0, 1240, 820));
    ImRect banner = carver.top(20);
    ImRect rail = carver.left(96);
    ImRect side = carver.right(300);
    // Returns the remainder without using it up: 1240 - 96 - 300 = 844 is still there for the last
    // cut below.
    ImRect central = carver.central();
    EXPECT_TRUE(same(banner.Max, ImVec2(1240, 20)));
    EXPECT_TRUE(same(rail.Min, ImVec2(0, 20)));
    EXPECT_TRUE(same(rail.Max, ImVec2(96, 820)));
    EXPECT_TRUE(same(side.Min, ImVec2(940, 20)));
    EXPECT_TRUE(same(central.Min, ImVec2(96, 20)));
    EXPECT_TRUE(same(central.Max, ImVec2(940, 820)));
    // Nothing is carved beyond what is left.
    EXPECT_EQ(carver.left(5000).GetWidth(), 844);
    EXPECT_EQ(carver.central().GetWidth(), 0);
}

// Ten units for each code point. Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not
// counted, so a two-byte Cyrillic letter and the three-byte ellipsis are as wide as an ASCII
// letter.
float fixed_width(std::string_view s) {
    float n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) n += 10;
    return n;
}

TEST(Wrap, BreaksAtSpacesAndInsideOverLongWords) {
    struct Case {
        std::string_view text;
        float width;
        // Zero sets no limit, as the case with three rows and no clamping shows.
        std::size_t max_rows;
        std::vector<std::string> rows;
        bool clamped;
    };
    // A row may fill its width exactly: "one two" is 7 * 10 = 70. The ellipsis counts as part of
    // the row, so "three…" takes 60 of 70, while "aaaa" already fills 40 and loses a letter to
    // make room. Empty text still gives one row, an empty one.
    const Case cases[] = {
        {"one two three", 70, 0, {"one two", "three"}, false},
        {"one  two", 200, 0, {"one two"}, false},
        {"abcdefghij", 40, 0, {"abcd", "efgh", "ij"}, false},
        {"\u045E\u045E\u045E\u045E\u045E", 20, 0, {"\u045E\u045E", "\u045E\u045E", "\u045E"}, false},
        {"a\nb", 100, 0, {"a", "b"}, false},
        {"one two three four", 70, 2, {"one two", "three\u2026"}, true},
        {"aaaa bbbb cccc", 40, 1, {"aaa\u2026"}, true},
        {"", 40, 2, {""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        WrappedText wrapped = wrap_text(c.text, c.width, c.max_rows, fixed_width);
        EXPECT_EQ(wrapped.rows, c.rows);
        EXPECT_EQ(wrapped.clamped, c.clamped);
    }
}

TEST(Wrap, CyrillicNeverExceedsItsWidthAndClampsToTwoRows) {
    testing::UiHarness harness;
    const std::string_view text =
        "\u0422\u0430\u0440\u0436\u0438\u043C\u0430 \u049B\u0438\u043B\u0438\u043D\u0433\u0430\u043D "
        "\u04B3\u0443\u0436\u0436\u0430\u0442\u043B\u0430\u0440 \u049B\u045E\u0448\u0438\u043C\u0447\u0430 "
        "\u0442\u0435\u043A\u0448\u0438\u0440\u0443\u0432\u0434\u0430\u043D "
        "\u045E\u0442\u043A\u0430\u0437\u0438\u043B\u0430\u0434\u0438 \u0432\u0430 "
        "\u0441\u0430\u049B\u043B\u0430\u043D\u0430\u0434\u0438";
    float height = 0;
    auto scene = [&](Ui& ui) {
        ImGui::Begin("w");
        height = text_block(ui, "wrapped", text, {.width = 180, .max_rows = 2});
        ImGui::End();
    };
    harness.settle(scene);
    ImFont* font = harness.fonts().font(Family::Proportional, text_size::body);
    auto measure = [&](std::string_view s) { return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, s.data(), s.data() + s.size()).x; };
    for (float width : {180.0f, 95.0f, 40.0f}) {
        WrappedText all = wrap_text(text, width, 0, measure);
        EXPECT_GT(all.rows.size(), 2u);
        for (const auto& row : all.rows) EXPECT_LE(measure(row), width) << row;
        // The same text and width with a limit of two rows. The row with the ellipsis is held to
        // the width like the others, so the cut has to leave room for it.
        WrappedText two = wrap_text(text, width, 2, measure);
        ASSERT_EQ(two.rows.size(), 2u);
        EXPECT_TRUE(two.clamped);
        EXPECT_TRUE(two.rows[1].ends_with("\u2026")) << two.rows[1];
        for (const auto& row : two.rows) EXPECT_LE(measure(row), width) << row;
    }
    // Two rows with no extra spacing between them, and the probe reports the same height as the
    // call returned.
    EXPECT_FLOAT_EQ(height, 2 * font->FontSize);
    const Probe* probe = harness.probes().find("wrapped");
    ASSERT_NE(probe, nullptr);
    EXPECT_FLOAT_EQ(probe->rect.height(), height);
}

TEST(Colour, PremultipliedToStraight) {
    struct Case {
        Premultiplied in;
        std::optional<Straight> out;
    };
    // A channel is divided by alpha and rounded: 17 * 255 / 115 is about 37.7 and gives 38. A
    // channel above its alpha has no straight form. With alpha zero there is nothing to divide by,
    // so all zeros stay zeros and other colours have no result.
    const Case cases[] = {
        {{17, 45, 106, 115}, Straight{38, 100, 235, 115}},
        {{37, 99, 235, 255}, Straight{37, 99, 235, 255}},
        {{9, 25, 59, 64}, Straight{36, 100, 235, 64}},
        {{0, 0, 0, 0}, Straight{0, 0, 0, 0}},
        {{180, 140, 0, 96}, std::nullopt}, // brighter than its alpha: additive
        {{1, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = to_straight(c.in);
        EXPECT_EQ(got.has_value(), c.out.has_value());
        // Reads the values only when both exist; a difference in presence has already failed on
        // the line above.
        if (got && c.out) {
            EXPECT_EQ(*got, *c.out) << int(got->r) << "," << int(got->g) << "," << int(got->b);
        }
    }
}

TEST(Colour, ColourWithoutStraightFormDrawsBetweenBlendCallbacks) {
    testing::UiHarness harness;
    auto scene = [](Ui&) {
        ImGui::Begin("c");
        ImDrawList& list = *ImGui::GetWindowDrawList();
        // This colour converts to a straight one and needs no callback. The next has red 180 above
        // alpha 96, so it alone switches the blending and resets it after, which gives the one of
        // each counted below.
        fill_premultiplied(list, ImVec2(0, 0), ImVec2(10, 10), {17, 45, 106, 115});
        fill_premultiplied(list, ImVec2(0, 0), ImVec2(10, 10), {180, 140, 0, 96});
        ImGui::End();
    };
    harness.frame(scene);
    harness.frame(scene); // a new window shows from its second frame
    int blends = 0, resets = 0;
    ImDrawData* data = harness.draw_data();
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer) {
            if (cmd.UserCallback == premultiplied_blend_callback) ++blends;
            // This is ImGui's special marker for render backends, recognised by its value and not
            // meant to be called.
            if (cmd.UserCallback == ImDrawCallback_ResetRenderState) ++resets;
        }
    EXPECT_EQ(blends, 1);
    EXPECT_EQ(resets, 1);
}

TEST(Draw, MovingPartsAskForTheirNextFrame) {
    testing::UiHarness harness;
    auto scene = [](Ui& ui) {
        ImGui::Begin("d");
        spinner(ui, 8, IM_COL32(37, 99, 235, 255));
        indeterminate_bar(ui, 200, 6, IM_COL32(238, 241, 245, 255), IM_COL32(37, 99, 235, 255));
        ImGui::End();
    };
    harness.frame(scene);
    EXPECT_EQ(harness.platform().delayed_repaints.size(), 2u);
    // The sweep enters at the left, crosses and leaves at the right.
    EXPECT_TRUE(same(sweep_segment(0.0), ImVec2(0, 0)));
    // The pair is a range and not a point: x is the start of the segment and y its end. At 0.75 it
    // is 0.3 long, and at 1.49 its end is at 1, the right edge.
    ImVec2 middle = sweep_segment(0.75);
    EXPECT_NEAR(middle.y - middle.x, 0.3f, 1e-5f);
    ImVec2 late = sweep_segment(1.49);
    EXPECT_FLOAT_EQ(late.y, 1.0f);
}

} // namespace
} // namespace app::ui
