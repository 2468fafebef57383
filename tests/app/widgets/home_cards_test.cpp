/*
 * The tests cover the building blocks of the home page: tile grid, clamped text, list rows,
 * clickable surfaces, tints and ages. The widgets are drawn in a panel without padding and checked
 * through named probes, while column counts, tints and ages are plain functions tested with fixed
 * values. Click results last for a single frame, so the scenes gather them in outer variables that
 * the checks read later.
 */
#include "app/widgets/home_cards.hpp"

#include <gtest/gtest.h>

#include "app/i18n/i18n.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/region.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::home_cards {
namespace {

using testing::UiHarness;

void region(Ui& ui, float width, const std::function<void()>& content) {
    ui::begin_panel(ui, "region", ImRect(ImVec2(0, 0), ImVec2(width, 800)), {IM_COL32(255, 255, 255, 255), 0, 0, 0});
    content();
    ui::end_panel();
}

TEST(Tiles, ColumnsByWidth) {
    struct Case {
        float width;
        int columns;
    };
    // The count stays between 1 and 4 even for a zero or negative width, so dividing the width
    // among the columns never divides by zero.
    for (auto c : {Case{-5, 1}, Case{0, 1}, Case{199, 1}, Case{200, 1}, Case{400, 2}, Case{700, 3}, Case{1000, 4},
                   Case{5000, 4}})
        EXPECT_EQ(tile_columns(c.width), c.columns) << c.width;
}

TEST(Tiles, GridOfEightAt700) {
    UiHarness harness;
    std::vector<Tile> tiles;
    for (int i = 0; i < 8; ++i)
        tiles.push_back({glyph(0xE4A2), "Tarjima " + std::to_string(i), "Qisqa", theme::accent(false)});
    // Tile 7 gets a title too long for its space, to force the ellipsis. It sits in the last row,
    // so the minimum height checked on tile 0 isn't affected.
    tiles[7].title = "Juda uzun sarlavha, u ikki qatordan ham oshib ketadi va oxirida uch nuqta bilan tugashi kerak";
    std::optional<std::size_t> clicked;
    auto scene = [&](Ui& ui) {
        region(ui, 700, [&] {
            // Stored only when there is a value, so later frames without a click don't erase it.
            if (auto got = tile_grid(ui, "tiles", tiles))
                clicked = got;
        });
    };
    harness.settle(scene);
    // Three columns leave two gaps of 12, hence 700 - 24 shared by three, about 225.3 each.
    float tw = (700.0f - 24) / 3;
    const auto* first = harness.probes().find("tiles.0");
    const auto* sixth = harness.probes().find("tiles.6");
    ASSERT_TRUE(first && sixth);
    EXPECT_FLOAT_EQ(first->rect.width(), tw);
    EXPECT_FLOAT_EQ(first->rect.height(), 78); // short texts keep the minimum
    EXPECT_FLOAT_EQ(harness.probes().find("tiles.1")->rect.x0, tw + 12);
    // With three columns, index 6 opens the third row, so it starts at the left edge and lies one
    // gap of 12 below tile 3.
    EXPECT_FLOAT_EQ(sixth->rect.x0, 0);
    EXPECT_FLOAT_EQ(sixth->rect.y0 - harness.probes().find("tiles.3")->rect.y1, 12);
    EXPECT_EQ(harness.probes().find("tiles.7")->rect.y0, sixth->rect.y0);
    EXPECT_TRUE(harness.probes().find("tiles.7.title")->label.ends_with("\u2026"));
    harness.click("tiles.6", scene);
    EXPECT_EQ(clicked, 6u);
}

TEST(Clamped, CutsAtTheRowLimitWithAnEllipsis) {
    UiHarness harness;
    std::vector<Clamped> got;
    auto scene = [&](Ui& ui) {
        region(ui, 400, [&] {
            ImFont* font = font_at(ui, ui::Family::Proportional, 15);
            got = {clamped("bir ikki uch to\u2018rt besh olti yetti sakkiz to\u2018qqiz o\u2018n", font, 0, 120, 2),
                   clamped("Qoraqalpog\u02BBistonRespublikasi", font, 0, 90, 1),
                   clamped("qisqa", font, 0, 200, 1), clamped("", font, 0, 200, 1)};
        });
    };
    harness.settle(scene);
    harness.frame(scene);
    ASSERT_EQ(got[0].rows.size(), 2u);
    EXPECT_TRUE(got[0].clamped);
    EXPECT_TRUE(got[0].rows[1].ends_with("\u2026"));
    // The measured width includes the ellipsis, so room for it has to be made within the 120
    // points.
    EXPECT_LE(got[0].size.x, 120);
    ASSERT_EQ(got[1].rows.size(), 1u);
    // A single word has no space to break at, so it is cut inside the word.
    EXPECT_TRUE(got[1].rows[0].starts_with("Qoraqalpog"));
    EXPECT_TRUE(got[1].rows[0].ends_with("\u2026"));
    EXPECT_LE(got[1].size.x, 90);
    EXPECT_EQ(got[2].rows, std::vector<std::string>{"qisqa"});
    EXPECT_FALSE(got[2].clamped);
}

TEST(ListRow, DisabledRowIgnoresClicksButKeepsEnabledButtons) {
    UiHarness harness;
    bool row_clicked = false;
    std::optional<std::size_t> button;
    ListRow row{glyph(0xE23A), theme::accent(false), "hisobot.docx", "/home/u", "2 min ago", false};
    std::vector<RowButton> buttons{{glyph(0xE4F6), "Forget", true}, {glyph(0xE24A), "Show", false}};
    auto scene = [&](Ui& ui) {
        region(ui, 600, [&] {
            auto r = list_row(ui, "row", row, buttons);
            // Latched with "or", because the frames after a click report false again.
            row_clicked = row_clicked || r.clicked;
            if (r.button)
                button = r.button;
        });
    };
    harness.settle(scene);
    const auto* probe = harness.probes().find("row");
    EXPECT_FLOAT_EQ(probe->rect.height(), 60);
    harness.click("row.name", scene);
    EXPECT_FALSE(row_clicked);
    // A disabled row still reports the hover, but the cursor stays an arrow, so it doesn't look
    // clickable.
    EXPECT_TRUE(harness.probes().find("row")->hovered);
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Arrow);
    harness.click("row.button.1", scene);
    EXPECT_EQ(button, std::nullopt);
    // The row is still disabled here: a button depends on its own flag, not on the row's.
    harness.click("row.button.0", scene);
    EXPECT_EQ(button, 0u);
    // The first button's right edge lies 10 inside the row.
    EXPECT_FLOAT_EQ(harness.probes().find("row.button.0")->rect.x1, 590);

    row.enabled = true;
    harness.click("row.name", scene);
    EXPECT_TRUE(row_clicked);
}

TEST(Surface, ClicksOutsideInnerButtons) {
    UiHarness harness;
    int card = 0, inner = 0;
    SurfaceStyle style{{1, {225, 229, 235, 255}}, {1, theme::accent(false)}, {255, 255, 255, 255}, {245, 247, 250, 255},
                       16, 16, 16, 16};
    auto scene = [&](Ui& ui) {
        region(ui, 500, [&] {
            auto r = surface(ui, "card", style, [&] {
                if (ui::button(ui, "inner", "Ichki"))
                    ++inner;
                // Makes the card taller than its button, so there is free space for the second
                // click.
                ImGui::Dummy(ImVec2(10, 60));
            });
            card += r.clicked;
        });
    };
    harness.settle(scene);
    // The inner button takes the click, and the card around it must not count it as well.
    harness.click("inner", scene);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(card, 0);
    const auto* rect = &harness.probes().find("card")->rect;
    // Five points in from the bottom right corner is still on the card but clear of the button.
    harness.click_at(ImVec2(rect->x1 - 5, rect->y1 - 5), scene);
    EXPECT_EQ(card, 1);
    EXPECT_TRUE(harness.probes().find("card")->hovered);
}

TEST(Colours, TintMixesTowardsWhiteInTheDark) {
    EXPECT_EQ(tint({100, 0, 255, 255}, false), (Premultiplied{100, 0, 255, 255}));
    // Each channel moves 30% of the way to 255 and is rounded: 100 + 0.3 * 155 = 146.5 gives 147,
    // and 0 gives 76.5, so 77. Alpha stays as it was.
    EXPECT_EQ(tint({100, 0, 255, 255}, true), (Premultiplied{147, 77, 255, 255}));
}

TEST(Age, Boundaries) {
    using U = Age::Unit;
    struct Case {
        std::uint64_t s;
        Age age;
        const char* text;
    };
    // Units are rounded down, with a month of 30 days and a year of 365. The last second before a
    // year is therefore 12 months: 31535999 / 2592000 is about 12.2. The largest input shows that
    // the count needs 64 bits.
    const Case cases[] = {
        {0, {U::Now, 0}, "just now"},           {59, {U::Now, 0}, "just now"},
        {60, {U::Minutes, 1}, "1 min ago"},     {3599, {U::Minutes, 59}, "59 min ago"},
        {3600, {U::Hours, 1}, "1 h ago"},       {86399, {U::Hours, 23}, "23 h ago"},
        {86400, {U::Days, 1}, "1 d ago"},       {2591999, {U::Days, 29}, "29 d ago"},
        {2592000, {U::Months, 1}, "1 mo ago"},  {31535999, {U::Months, 12}, "12 mo ago"},
        {31536000, {U::Years, 1}, "1 yr ago"},  {UINT64_MAX, {U::Years, UINT64_MAX / 31536000}, nullptr},
    };
    i18n::I18n en("en");
    for (const auto& c : cases) {
        EXPECT_EQ(Age::of(c.s), c.age) << c.s;
        // The row with the largest value has no expected text, so only its unit and count are
        // compared.
        if (c.text) {
            EXPECT_EQ(Age::of(c.s).text(en), c.text) << c.s;
        }
    }
    i18n::I18n ru("ru");
    // Looks only for the number, as 120 seconds are 2 minutes, so the Russian wording can change
    // freely.
    EXPECT_NE(Age::of(120).text(ru).find('2'), std::string::npos);
}

} // namespace
} // namespace app::widgets::home_cards
