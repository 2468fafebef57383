// The page grid: where pages, their content and points lie at any zoom and
// column count, and which pages a clip rectangle meets.
#include <cmath>

#include <gtest/gtest.h>

#include "app/editor/page/page_grid.hpp"

namespace app::editor::page {
namespace {

// A5-like page of 420 × 600 points with 60-point margins: 560 × 800 px at zoom 1.
PageGrid grid(std::size_t columns, float zoom = 1) {
    PageGrid g;
    // The four 60-point margins leave 300 × 480 points for content, the numbers the geometry test
    // multiplies by k().
    g.setup.width = 420;
    g.setup.height = 600;
    g.setup.margin_left = g.setup.margin_right = g.setup.margin_top = g.setup.margin_bottom = 60;
    g.columns = columns;
    g.zoom = zoom;
    return g;
}

void expect_near(Point got, Point want) {
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
}

TEST(PageGrid, GeometryByColumnsAndZoom) {
    const float w = 420 * px_per_point, h = 600 * px_per_point;
    struct Case {
        const char* name;
        PageGrid grid;
        std::size_t pages;
        Point size;
        std::size_t page;
        Point origin;
    };
    // The gap is 24 px at either zoom. Five pages in two columns give 2 × 584 − 24 = 1144 px by 3
    // × 824 − 24 = 2448 px, and page 3 sits in column 1, row 1, at (584, 824). At zoom 2 a page is
    // 1120 px wide, so the next one starts at 1144.
    const Case cases[] = {
        {"columns 0 is 1", grid(0), 3, {w, 3 * (h + 24) - 24}, 2, {0, 2 * (h + 24)}},
        {"5 pages in 2 columns take 3 rows", grid(2), 5, {2 * (w + 24) - 24, 3 * (h + 24) - 24}, 3, {w + 24, h + 24}},
        {"no pages measure as one", grid(2), 0, {w, h}, 0, {0, 0}},
        {"zoom 2 doubles the page, not the gap", grid(2, 2), 2, {2 * (2 * w + 24) - 24, 2 * h}, 1, {2 * w + 24, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_near(c.grid.size(c.pages), c.size);
        expect_near(c.grid.page_origin(c.page), c.origin);
        // Margins scale with k(), pixels per point at the grid's zoom: 60 points are 80 px at zoom
        // 1 and 160 px at zoom 2.
        expect_near(c.grid.content_origin(c.page),
                    {c.origin.x + 60 * c.grid.k(), c.origin.y + 60 * c.grid.k()});
        EXPECT_NEAR(c.grid.content_width(), 300 * c.grid.k(), 0.01f);
        EXPECT_NEAR(c.grid.content_height(), 480 * c.grid.k(), 0.01f);
    }
}

TEST(PageGrid, PageAtClampsIntoTheGrid) {
    const PageGrid g = grid(2);
    const Point pitch = g.pitch();
    struct Case {
        const char* name;
        Point at;
        std::size_t pages, want;
    };
    // The pitch is (584, 824), so x = 5840 would be column 10; it clamps to column 1, and row 1
    // makes that page 3. The empty slot would be page 5 and falls back to 4. With no pages the
    // answer is still 0, so it does not prove that a page exists.
    const Case cases[] = {
        {"inside the second page", {pitch.x + 10, 10}, 5, 1},
        {"right of the last column", {10 * pitch.x, pitch.y + 5}, 5, 3},
        {"below the last page", {5, 50 * pitch.y}, 5, 4},
        {"a short last row's empty slot", {pitch.x + 5, 2 * pitch.y + 5}, 5, 4},
        {"above and left of the grid", {-100, -100}, 5, 0},
        {"no pages", {pitch.x * 3, pitch.y * 3}, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.page_at(c.at, c.pages), c.want) << c.name;
}

TEST(PageGrid, ColumnsForAWidth) {
    const PageGrid g = grid(1);
    const float w = g.page_size().x;
    // A width too small or negative still gives one column, so a caller can divide by the result.
    EXPECT_EQ(g.columns_for(10), 1u);
    EXPECT_EQ(g.columns_for(-50), 1u);
    // Two columns need a gap on both outer sides as well as between them: 24 + 2 × 584 = 1192 px.
    // One pixel less drops to one column.
    EXPECT_EQ(g.columns_for(24 + 2 * (w + 24)), 2u);
    EXPECT_EQ(g.columns_for(24 + 2 * (w + 24) - 1), 1u);
}

TEST(PageGrid, WebLayoutIsOneSheet) {
    PageGrid g = grid(3, 1.5f);
    g.web = true;
    g.view_width = 900;
    EXPECT_EQ(g.page_at({5000, 5000}, 7), 0u);
    // An endless content height means the text never fills the sheet, so nothing moves on to a
    // second page.
    EXPECT_TRUE(std::isinf(g.content_height()));
    EXPECT_FLOAT_EQ(g.content_width(), 900 - 96 * 1.5f);
    // The web margin is 48 px times the zoom, not the page setup's 60 points: 72 px at zoom 1.5,
    // the same for whatever page index is asked.
    expect_near(g.content_origin(4), {72, 72});
    expect_near(g.size(1, 1000), {900, 1000 + 144});
    EXPECT_EQ(visible_pages(g, {}, {{0, 0}, {10, 10}}, 7), std::vector<std::size_t>{0});
}

TEST(PageGrid, VisiblePagesMeetTheClip) {
    const PageGrid g = grid(2);
    const Point pitch = g.pitch();
    const Point origin{100, 50};
    // The clip's top edge touches the second row's top; its left half covers column 0 only.
    Rect clip{{origin.x, origin.y + pitch.y}, {origin.x + 10, origin.y + pitch.y + 10}};
    EXPECT_EQ(visible_pages(g, origin, clip, 5), (std::vector<std::size_t>{2}));
    // The first row ends at y = 850 and the second starts at 874. This clip runs from 849 to 875,
    // so it meets both by one pixel across the gap.
    Rect wide{{0, origin.y + pitch.y - 24 - 1}, {5000, origin.y + pitch.y + 1}};
    EXPECT_EQ(visible_pages(g, origin, wide, 5), (std::vector<std::size_t>{0, 1, 2, 3}));
    // Unlike page_at, the clip is not clamped to the nearest page: one that lies wholly past the
    // grid meets nothing.
    Rect below{{0, 10 * pitch.y}, {5000, 11 * pitch.y}};
    EXPECT_TRUE(visible_pages(g, origin, below, 5).empty());
}

TEST(PageGrid, PaperAndCornerMarks) {
    Rect page{{10, 20}, {110, 220}};
    // The shapes come in paint order: a shadow moved down 2 px, the white paper, then the border,
    // whose fill is transparent so that it does not cover the paper.
    auto shapes = page_shapes(page, {213, 218, 225, 255});
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].rect, (Rect{{10, 22}, {110, 222}}));
    EXPECT_EQ(shapes[0].fill, (Rgba{0, 0, 0, 28}));
    EXPECT_EQ(shapes[0].blur, 12);
    EXPECT_EQ(shapes[1].fill, (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(shapes[2].stroke, (Rgba{213, 218, 225, 255}));
    EXPECT_EQ(shapes[2].fill.a, 0);

    // Two marks leave each corner outwards, the horizontal one first, in the order top left, top
    // right, bottom left, bottom right. With a length of 16, the top right one ends at x = 50 + 16
    // = 66.
    auto marks = corner_marks({{0, 0}, {50, 80}}, {184, 192, 204, 255}, 16);
    ASSERT_EQ(marks.size(), 8u);
    EXPECT_EQ(marks[0].to, (Point{-16, 0}));
    EXPECT_EQ(marks[1].to, (Point{0, -16}));
    EXPECT_EQ(marks[2].to, (Point{66, 0}));
    EXPECT_EQ(marks[5].to, (Point{0, 96}));
    EXPECT_EQ(marks[7].to, (Point{50, 96}));
}

} // namespace
} // namespace app::editor::page
