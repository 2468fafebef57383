/*
 * Checks the arithmetic that places, scales and turns pages in the viewer, using plain numbers and
 * no window or file. The layout cases share one document of three 600 x 800 pages, laid out at
 * zoom 0.5, and compare page tops, hit tests and visible ranges with sums worked by hand. The
 * other cases cover zoom limits, texture scales, rotated rectangles, the typed page number and the
 * side panel's width. Results are mostly compared exactly, so a change in rounding or in the order
 * of operations can fail a case.
 */
#include "app/screens/viewer/layout.hpp"
#include "app/screens/viewer/page_field.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace app::viewer {
namespace {

const std::vector<Size> three_pages{{600, 800}, {600, 800}, {600, 800}};

// Each top is the previous top plus the scaled height plus one gap: 16, then 16 + 400 + 16 = 432,
// then 848. One more gap closes the document: 848 + 400 + 16 = 1264.
TEST(PageLayout, StacksPagesWithGapsAtZoomAndRotation) {
    PageLayout plain(three_pages, 0.5f, Rotation::Deg0, page_gap);
    EXPECT_EQ(plain.tops, (std::vector<float>{16, 432, 848}));
    EXPECT_EQ(plain.sizes, (std::vector<Size>{{300, 400}, {300, 400}, {300, 400}}));
    EXPECT_EQ(plain.total_height, 1264);
    EXPECT_EQ(plain.max_width, 300);

    // A quarter turn swaps the sides before stacking, so the step between tops falls from 416 to
    // 316.
    PageLayout turned(three_pages, 0.5f, Rotation::Deg90, page_gap);
    EXPECT_EQ(turned.tops, (std::vector<float>{16, 332, 648}));
    EXPECT_EQ(turned.sizes, (std::vector<Size>{{400, 300}, {400, 300}, {400, 300}}));
    EXPECT_EQ(turned.total_height, 964);
    EXPECT_EQ(turned.max_width, 400);
}

// Comparisons with NaN are false, so a maximum taken in the wrong operand order could let the
// second page replace 100 with NaN.
TEST(PageLayout, NanWidthLeavesTheWidestAlone) {
    std::vector<Size> pages{{100, 10}, {std::numeric_limits<float>::quiet_NaN(), 10}};
    EXPECT_EQ(PageLayout(pages, 1, Rotation::Deg0, page_gap).max_width, 100);
}

// The label becomes part of the generated test's name, so it must be unique and hold only letters,
// digits and underscores.
struct PageAtCase {
    const char* label;
    float y;
    std::size_t page;
};
// Page 0 covers 16 to 416 and page 1 starts at 432, so 420 lies in the gap and belongs to the page
// above it. Positions before the first top give page 0, and those past the end give the last page.
const PageAtCase page_at_cases[] = {
    {"gap_after_first", 420, 0}, {"above_first", 3, 0},  {"first_top", 16, 0},
    {"second_top", 432, 1},      {"below_last", 5000, 2}, {"negative", -50, 0},
};
class PageAt : public testing::TestWithParam<PageAtCase> {};
TEST_P(PageAt, GivesThePageWhoseTopIsAtOrAbove) {
    EXPECT_EQ(PageLayout(three_pages, 0.5f, Rotation::Deg0, page_gap).page_at(GetParam().y), GetParam().page);
}
INSTANTIATE_TEST_SUITE_P(PageLayout, PageAt, testing::ValuesIn(page_at_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PageLayout, VisibleRangeHoldsAPageUnlessThereAreNone) {
    PageLayout layout(three_pages, 0.5f, Rotation::Deg0, page_gap);
    // Ranges are half open. Heights 0 to 10 lie wholly in the top gap, yet page 0 is still
    // returned; 400 to 900 touches the end of page 0 and the start of page 2, which gives 0 to 3.
    EXPECT_EQ(layout.visible(0, 10), (IndexRange{0, 1}));
    EXPECT_EQ(layout.visible(400, 900), (IndexRange{0, 3}));
    EXPECT_EQ(layout.visible(9000, 9100), (IndexRange{2, 3}));

    // With no pages, the index 0 from page_at names no page, so a caller must check for an empty
    // document before using it.
    PageLayout empty(std::span<const Size>{}, 1, Rotation::Deg0, page_gap);
    EXPECT_EQ(empty.page_at(100), 0u);
    EXPECT_EQ(empty.visible(0, 1000), (IndexRange{0, 0}));
    EXPECT_EQ(empty.total_height, page_gap);
    EXPECT_EQ(empty.max_width, 0);
}

struct FitCase {
    const char* label;
    float widest, available, zoom;
};
// The margin of 32 is one 16 gap on either side. Zooms outside 0.25 to 5 are clamped: (1000 - 32)
// / 100 = 9.68 becomes 5, and (40 - 32) / 612 = 0.013 becomes 0.25. A widest page of 0 gives zoom
// 1 instead of a division by zero.
const FitCase fit_cases[] = {
    {"no_width", 0, 900, 1.0f},
    {"letter_in_900", 612, 900, (900.0f - 32.0f) / 612.0f},
    {"capped_high", 100, 1000, 5.0f},
    {"capped_low", 5000, 400, 0.25f},
    {"narrow_area", 612, 40, 0.25f},
};
class FitWidth : public testing::TestWithParam<FitCase> {};
TEST_P(FitWidth, FitsTheWidestPageWithItsMargin) {
    EXPECT_FLOAT_EQ(fit_width_zoom(GetParam().widest, GetParam().available), GetParam().zoom);
}
INSTANTIATE_TEST_SUITE_P(Zoom, FitWidth, testing::ValuesIn(fit_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Five steps of 1.2 give 2.48832. The tenth would reach about 5.16 without the clamp, so it ends
// at exactly 5.
TEST(Zoom, StepsAreBoundedAndComputedInSinglePrecision) {
    float zoom = 1.0f;
    for (int i = 0; i < 5; ++i)
        zoom = clamp_zoom(zoom * zoom_step);
    EXPECT_NEAR(zoom, 2.48832f, 1e-5f);
    for (int i = 0; i < 5; ++i)
        zoom = clamp_zoom(zoom * zoom_step);
    EXPECT_EQ(zoom, 5.0f);
    EXPECT_EQ(clamp_zoom(0.3f / zoom_step), 0.25f);
}

TEST(Zoom, TextureScaleComesInQuarterSteps) {
    EXPECT_EQ(texture_scale(1.0f, 1.0f), 1.0f);
    // The product of both arguments is rounded up to a quarter, so 1.01 needs 1.25 and a texture
    // is not stretched; the last case shows that a quarter is the least.
    EXPECT_EQ(texture_scale(1.01f, 1.0f), 1.25f);
    EXPECT_EQ(texture_scale(0.25f, 2.0f), 0.5f);
    EXPECT_EQ(texture_scale(0.01f, 1.0f), 0.25f);
}

TEST(KeepWindow, WidensTheVisibleRangeWithinTheDocument) {
    // The margin is added on both sides and cut to the document: 3 - 2 = 1, and 5 + 2 = 7 is cut
    // to 6. In the next case the start stops at 0, where an unsigned 0 - 12 would wrap.
    EXPECT_EQ(keep_window({3, 5}, 2, 6), (IndexRange{1, 6}));
    EXPECT_EQ(keep_window({0, 2}, 12, 40), (IndexRange{0, 14}));
}

TEST(Rotation, MapsRectanglesOntoTheTurnedPage) {
    // The size passed is that of the unturned page. At 90 degrees the new x runs from 200 - 25 =
    // 175 to 200 - 20 = 180, and the old x range becomes the new y range.
    EXPECT_EQ(map_rect(Rotation::Deg90, {10, 20, 30, 25}, {100, 200}), (Box{175, 10, 180, 30}));
    EXPECT_EQ(map_rect(Rotation::Deg180, {10, 20, 30, 25}, {100, 200}), (Box{70, 175, 90, 180}));
    EXPECT_EQ(map_rect(Rotation::Deg270, {10, 20, 30, 25}, {100, 200}), (Box{20, 70, 25, 90}));
    EXPECT_EQ(map_rect(Rotation::Deg0, {10, 20, 30, 25}, {100, 200}), (Box{10, 20, 30, 25}));
    Rotation rotation = Rotation::Deg0;
    for (int i = 0; i < 4; ++i)
        rotation = next(rotation);
    EXPECT_EQ(rotation, Rotation::Deg0);
}

struct PageFieldCase {
    const char* label;
    const char* text;
    std::optional<std::size_t> page;
};
// Typed numbers count from 1 and results from 0, so 7 gives 6. Numbers outside the document go to
// the nearest page, even the largest 64-bit value, while twenty nines overflow 64 bits and are
// rejected as not a number.
const PageFieldCase page_field_cases[] = {
    {"plain", "7", 6},
    {"blanks", "  7 ", 6},
    {"plus", "+7", 6},
    {"zero", "0", 0},
    {"past_end", "99", 11},
    {"minus", "-3", std::nullopt},
    {"trailing_letter", "7a", std::nullopt},
    {"lone_plus", "+", std::nullopt},
    {"lone_minus", "-", std::nullopt},
    {"double_plus", "++7", std::nullopt},
    {"empty", "", std::nullopt},
    {"blank", "   ", std::nullopt},
    {"twenty_nines", "99999999999999999999", std::nullopt},
    {"max_u64", "18446744073709551615", 11},
};
class PageField : public testing::TestWithParam<PageFieldCase> {};
TEST_P(PageField, ReadsAPageOfATwelvePageDocument) {
    EXPECT_EQ(parse_page(GetParam().text, 12), GetParam().page);
}
INSTANTIATE_TEST_SUITE_P(PageField, PageField, testing::ValuesIn(page_field_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(PageField, NothingIsAPageOfAnEmptyDocument) {
    EXPECT_EQ(parse_page("1", 0), std::nullopt);
}

// A remembered width of 0 means none was chosen yet.
TEST(SidePanelWidth, StartsAtFortyPercentAndStaysBetween300AndSeventyPercentOfTheRoom) {
    struct Case {
        float remembered, room, width;
    };
    const Case cases[] = {
        {0, 1000, 400},  // starts at 40 %
        {0, 600, 300},   // 240 is below the least width
        {900, 1000, 700}, // a drag past 70 % stops there
        {120, 1000, 300},
        {550, 1000, 550},
        // Less room than the least width: the range is 300 to 300, never inverted.
        {0, 400, 300},
        {800, 232, 300},
        {0, 0, 300},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(side_panel_width(c.remembered, c.room), c.width) << c.remembered << " in " << c.room;
        auto range = side_panel_range(c.room);
        EXPECT_LE(range.min, range.max);
    }
}

} // namespace
} // namespace app::viewer
