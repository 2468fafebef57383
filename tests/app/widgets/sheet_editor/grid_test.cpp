// Layout and hit testing of the sheet grid, as tables of positions.
#include <gtest/gtest.h>

#include "app/widgets/sheet_editor/grid.hpp"

namespace app::widgets::sheet_editor::grid {
namespace {

using layout::Axis;

// Turns a list of pixel sizes into an axis: the item count is the length of the list, and the
// callback hands Axis::build the size of item i.
Axis of(std::vector<float> sizes) {
    return Axis::build(std::uint32_t(sizes.size()), [&](std::uint32_t i) { return sizes[i]; });
}

// Fills the named cells of a fresh sheet with the number 1, since these tests look at where cells
// are and not at what they hold. The references must parse: the optional is dereferenced
// unchecked.
layout::Sheet sheet_with(std::initializer_list<std::string_view> cells) {
    auto sheet = layout::Sheet::empty("S", {});
    for (auto a1 : cells)
        sheet.set_cell(*CellRef::parse(a1), core::workbook::CellValue::number(1), std::nullopt);
    return sheet;
}

TEST(SheetLayout, AxisLooksUpPositionsByBinarySearch) {
    // Item 1 hidden: edges 0, 64, 64, 128, total 192.
    const Axis axis = of({64, 0, 64, 64});
    EXPECT_EQ(axis.edges, (std::vector<float>{0, 64, 64, 128}));
    EXPECT_EQ(axis.total, 192);
    struct Case {
        float position;
        std::uint32_t index;
    };
    // A position on a shared edge belongs to the item that has room there: at 64 both item 1 and
    // item 2 start, and the hidden item 1 is passed over for 2. Positions before the axis give
    // item 0, those at or past the total of 192 the last item, 3.
    for (const Case& c : {Case{-10, 0}, Case{0, 0}, Case{63.9f, 0}, Case{64, 2}, Case{128, 3}, Case{192, 3},
                          Case{1e9f, 3}})
        EXPECT_EQ(axis.index_at(c.position), c.index) << c.position;
    struct Near {
        float position;
        std::optional<std::uint32_t> item;
    };
    // An edge belongs to the item that ends there, so 2, close to the start of item 0, finds none.
    // At 65 the edge 64 ends both item 0 and the hidden item 1; the hidden one wins, which lets a
    // drag open it again.
    for (const Near& c : {Near{65, 1}, Near{126, 2}, Near{2, std::nullopt}, Near{100, std::nullopt}, Near{190, 3}})
        EXPECT_EQ(axis.edge_near(c.position, 4), c.item) << c.position;
    // The pair is half open, first item and one past the last. A view of no height still yields
    // one item, and an end far past the total stops at the count, 4.
    EXPECT_EQ(axis.visible(0, 0), std::make_pair(0u, 1u));
    EXPECT_EQ(axis.visible(70, 5000), std::make_pair(2u, 4u));
    // An index far out of range gives the total, so adding one to it must not wrap round to item
    // 0.
    EXPECT_EQ(axis.end(UINT32_MAX), axis.total);

    const Axis empty = of({});
    // With no items there is no last index to clamp to, yet index_at still answers 0. A caller has
    // to check the count before using that index.
    EXPECT_EQ(empty.index_at(5), 0u);
    EXPECT_EQ(empty.visible(0, 100), std::make_pair(0u, 0u));
    EXPECT_EQ(empty.edge_near(0, 4), std::nullopt);
    // A negative size counts as none.
    const Axis negative = of({10, -5, 10});
    EXPECT_EQ(negative.edges, (std::vector<float>{0, 10, 10}));
    EXPECT_EQ(negative.total, 20);
}

TEST(SheetLayout, RevealScrollsTheLeastAndKeepsAShownAreaTooLargeToFit) {
    // 1,000 rows of 20 px under a 24 px header, a view of 224 px: ten rows show.
    const Axis rows = of(std::vector<float>(1000, 20));
    // A want of nullopt means the scroll is to stay as it is. The header takes 24 of the 224 px,
    // leaving 200 for rows: row 12 spans 240 to 260, so it needs a scroll of 260 − 200 = 60, while
    // row 3 scrolled out above needs its own start, 3 × 20 = 60.
    struct Case {
        std::uint32_t first, last;
        float scroll;
        bool keep_shown;
        std::optional<float> want;
    };
    for (const Case& c : {
             Case{5, 5, 0, false, std::nullopt},   // in view
             Case{12, 12, 0, false, 60},           // below: its bottom to the view's
             Case{3, 3, 100, false, 60},           // above: its top under the header
             Case{0, 999, 0, false, std::nullopt}, // a whole column from the top shows
             Case{0, 999, 0, true, std::nullopt},
             Case{0, 999, 4000, false, 0},         // the cursor's way: back to its start
             Case{0, 999, 4000, true, std::nullopt}, // shown where it was: stays
             Case{500, 999, 0, true, 10000},       // not shown: its first row comes to the top
             Case{2, 4, 200, true, 40},            // small enough: brought in whole
         })
        EXPECT_EQ(grid::reveal_scroll(rows, c.first, c.last, c.scroll, 224, 24, c.keep_shown), c.want)
            << c.first << ".." << c.last << " from " << c.scroll;
}

TEST(SheetLayout, ExtentFollowsTheUsedAreaWithinTheSheet) {
    using Extent = std::pair<std::uint32_t, std::uint32_t>;
    struct Case {
        Extent used, laid;
    };
    // The grid laid out is the used area plus 50 rows and 10 columns, at least 200 by 26 and at
    // most 1048576 by 16384. So 300 by 30 gives 350 by 40, 100 by 10 stays at the minimum, and
    // 1048550 by 16380 is cut off at the maximum.
    for (const Case& c : {Case{{0, 0}, {200, 26}}, Case{{300, 30}, {350, 40}}, Case{{100, 10}, {200, 26}},
                          Case{{1048576, 16384}, {1048576, 16384}}, Case{{1048550, 16380}, {1048576, 16384}}})
        EXPECT_EQ(layout::grid_extent(c.used), c.laid) << c.used.first << "x" << c.used.second;
    EXPECT_EQ(layout::grid_extent(sheet_with({"AD300"})), Extent(350, 40));
    EXPECT_EQ(layout::grid_extent(sheet_with({"XFD1048576"})), Extent(1048576, 16384));
    // Read from the rows' ends, the used area is the sheet's own, cells with only a style left out.
    for (auto sheet : {sheet_with({}), sheet_with({"A1"}), sheet_with({"C5", "B9", "Z2"}), sheet_with({"XFD1048576", "A1"})}) {
        // Indexing creates these cells with a style and no value. The one in row index 4 stands to
        // the right of C5 in the third sheet, so the end of a row cannot simply be its last stored
        // cell.
        sheet.cells[CellRef{20, 40}].style = 3;
        sheet.cells[CellRef{4, 30}].style = 3;
        EXPECT_EQ(layout::used_extent(sheet), sheet.used_range()) << sheet.cells.size();
    }
}

TEST(SheetLayout, SizesConvertBothWays) {
    auto sheet = sheet_with({});
    // A column is 7 px a character plus 5 px, so 8.43 characters give 64.01 px; a point of row
    // height is 1.6 px.
    EXPECT_FLOAT_EQ(layout::column_pixels(sheet, 0), 8.43f * 7 + 5);
    EXPECT_FLOAT_EQ(layout::row_pixels(sheet, 0), 24);
    sheet.column_width_edits[2] = 1;
    sheet.row_height_edits[4] = 409;
    EXPECT_FLOAT_EQ(layout::column_pixels(sheet, 2), 12);
    EXPECT_FLOAT_EQ(layout::row_pixels(sheet, 4), 409 * 1.6f);
    // The way back from pixels has lower limits: a width of −30 px becomes 1 character and a
    // height of 0 becomes 5 points. Within the limits it inverts the formulas above: (64 − 5) / 7
    // characters, 40 / 1.6 = 25 points.
    EXPECT_FLOAT_EQ(layout::width_characters(-30), 1);
    EXPECT_FLOAT_EQ(layout::width_characters(64), 59.0f / 7);
    EXPECT_FLOAT_EQ(layout::height_points(0), 5);
    EXPECT_FLOAT_EQ(layout::height_points(40), 25);

    // During a drag the size is in pixels and is not held to one character: −20 closes column 1
    // completely, so its start equals its end. The row axis keeps its default sizes.
    const Axes laid = axes(sheet, Drag{Drag::Kind::ResizeColumn, 1, -20});
    EXPECT_EQ(laid.columns.count(), 26u);
    EXPECT_EQ(laid.rows.count(), 200u);
    EXPECT_EQ(laid.columns.start(1), laid.columns.end(1));
    EXPECT_FLOAT_EQ(laid.rows.start(1), 24);
}

TEST(SheetLayout, TheCacheGivesTheSameAxesAsABuild) {
    auto sheet = sheet_with({"C40"});
    sheet.row_height_edits[3] = 30;
    AxesCache cache;
    // One cache serves all five drags in turn, so a size left over from the drag before would show
    // as a difference from the fresh build. The last drag, over cells, changes no size.
    for (const std::optional<Drag>& drag :
         {std::optional<Drag>(), std::optional<Drag>(Drag{Drag::Kind::ResizeRow, 3, 7}),
          std::optional<Drag>(Drag{Drag::Kind::ResizeColumn, 2, 150}),
          std::optional<Drag>(Drag{Drag::Kind::ResizeColumn, 0, -3}), std::optional<Drag>(Drag{Drag::Kind::Cells})}) {
        const auto view = cache.get(sheet, {.sheet = &sheet, .drag = drag});
        const Axes built = axes(sheet, drag);
        ASSERT_EQ(view.rows.count(), built.rows.count());
        // Every seventh start is enough, because a start sums the sizes before it: a wrong height
        // in row 3 shows at row 7. The loop includes the count itself, one past the last item.
        for (std::uint32_t i = 0; i <= built.rows.count(); i += 7)
            EXPECT_FLOAT_EQ(view.rows.start(i), built.rows.start(i));
        for (std::uint32_t i = 0; i <= built.columns.count(); ++i)
            EXPECT_FLOAT_EQ(view.columns.start(i), built.columns.start(i));
    }
    // A new revision lays out again.
    sheet.set_cell(*CellRef::parse("A500"), core::workbook::CellValue::number(1), std::nullopt);
    EXPECT_EQ(cache.get(sheet, {.sheet = &sheet, .revision = 1}).rows.count(), 550u);
}

TEST(SheetLayout, ACommitCarriesTheAxesUntilTheUsedAreaMoves) {
    auto sheet = sheet_with({"C40"});
    sheet.row_height_edits[3] = 30;
    AxesCache cache;
    // The cell count is read from the sheet at the time of the call, so a key made after a commit
    // already counts the new cell.
    const auto key = [&](std::uint64_t revision) {
        return AxesCache::Key{.sheet = &sheet, .revision = revision, .cells = sheet.cells.size()};
    };
    // Compares the cached view with axes built afresh from the sheet as it now stands. A failed
    // ASSERT leaves just this lambda, and the test goes on.
    const auto same_as_built = [&](const AxesCache::View& view) {
        const Axes built = axes(sheet, std::nullopt, 1, {}, layout::used_extent(sheet));
        ASSERT_EQ(view.rows.count(), built.rows.count());
        ASSERT_EQ(view.columns.count(), built.columns.count());
        for (std::uint32_t i = 0; i <= built.rows.count(); i += 7)
            EXPECT_FLOAT_EQ(view.rows.start(i), built.rows.start(i));
    };
    std::uint64_t revision = 1;
    (void)cache.get(sheet, key(revision), {}, layout::used_extent(sheet));
    struct Case {
        std::string_view cell;
        std::uint32_t rows, columns;
    };
    // Inside the used area, then past its last row, then past its last column.
    for (const Case& c : {Case{"B7", 200, 26}, Case{"A500", 550, 26}, Case{"AD2", 550, 40}}) {
        sheet.set_cell(*CellRef::parse(c.cell), core::workbook::CellValue::number(2), std::nullopt);
        // The carry comes after the change to the sheet and before the next get: it moves the held
        // axes from the old revision to the new one and passes the new cell count.
        cache.carry(&sheet, revision, revision + 1, sheet.cells.size());
        ++revision;
        const auto view = cache.get(sheet, key(revision), {}, layout::used_extent(sheet));
        // B7 lies inside the area that C40 spans, so the minimum size stays. A500 gives 500 + 50
        // rows, and AD2, in the 30th column, 30 + 10 columns with the 550 rows kept.
        EXPECT_EQ(std::pair(view.rows.count(), view.columns.count()), std::pair(c.rows, c.columns)) << c.cell;
        same_as_built(view);
    }
    // Axes of another sheet or revision are not carried: a size set meanwhile shows.
    auto other = sheet_with({});
    cache.carry(&other, revision, revision + 1, sheet.cells.size());
    cache.carry(&sheet, revision + 5, revision + 1, sheet.cells.size());
    // The height is set after both calls to carry. Had either one moved the held axes to the next
    // revision, the lookup below would return them without this height, and row starts from 7 on
    // would differ.
    sheet.row_height_edits[5] = 60;
    same_as_built(cache.get(sheet, key(revision + 1), {}, layout::used_extent(sheet)));
}

class SheetGeometry : public ::testing::Test {
protected:
    // Default sizes: columns 64.01 px, rows 24 px; scrolled by (100, 50).
    SheetGeometry() : laid(axes(sheet_with({}), std::nullopt)) {
        // The viewport is in content coordinates, the scroll being its upper left corner, and the
        // origin is where content (0, 0) falls on the screen. Adding the two puts the grid's
        // visible corner at (10, 20).
        geometry = {&laid.columns, &laid.rows, {10 - 100, 20 - 50}, {{100, 50}, {700, 450}}};
    }
    Point screen(float content_x, float content_y) const {
        return {geometry.origin.x + content_x, geometry.origin.y + content_y};
    }
    // The geometry holds pointers to the two axes in here, so this member has to live as long as
    // the geometry is used.
    Axes laid;
    Geometry geometry;
};

TEST_F(SheetGeometry, HitFindsBandsEdgesAndCells) {
    // In content coordinates the row numbers take the first 52 px across and the column letters
    // the first 24 px down, so an axis position is shifted by the band before it goes to screen().
    const float b_end = 52 + laid.columns.end(1);
    const float a_start_row3 = 24 + laid.rows.start(3);
    struct Case {
        Point at;
        Hit hit;
    };
    // Indices count from 0, and an edge is named after the item that ends there. Three pixels on
    // either side of B's end give ColumnEdge{1}, and 2 px below the start of row 3 is still the
    // edge of row 2.
    const Case cases[] = {
        {screen(100 + 5, 50 + 5), hit::Corner{}},
        {screen(100 + 51, 50 + 23), hit::Corner{}},
        {screen(b_end - 3, 50 + 10), hit::ColumnEdge{1}},
        {screen(b_end + 3, 50 + 10), hit::ColumnEdge{1}},
        {screen(b_end + 20, 50 + 10), hit::ColumnHeader{2}},
        {screen(100 + 10, a_start_row3 + 2), hit::RowEdge{2}},
        {screen(100 + 10, a_start_row3 + 10), hit::RowHeader{3}},
        // The inner boundary of a band counts as cells.
        {screen(100 + 52, 50 + 24), hit::Cell{laid.rows.index_at(50), laid.columns.index_at(100)}},
        {screen(b_end + 20, a_start_row3 + 10), hit::Cell{3, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(geometry.hit(c.at), c.hit) << c.at.x << "," << c.at.y;
    // The corner stays the corner whatever the scroll.
    Geometry top = geometry;
    top.viewport = {{0, 0}, {600, 400}};
    top.origin = {10, 20};
    EXPECT_EQ(top.hit({15, 25}), Hit(hit::Corner{}));
}

TEST_F(SheetGeometry, CellsAndRangesMapToScreenRectangles) {
    // A point outside the content is clamped to the nearest cell instead of giving none: the first
    // cell, or the last of the 200 by 26 grid.
    EXPECT_EQ(geometry.cell_at(screen(-500, -500)), (CellRef{0, 0}));
    EXPECT_EQ(geometry.cell_at(screen(1e8f, 1e8f)), (CellRef{199, 25}));
    const Rect a1 = geometry.cell_rect({0, 0});
    EXPECT_EQ(a1.min, screen(52, 24));
    EXPECT_FLOAT_EQ(a1.max.y - a1.min.y, 24);
    const auto range = [](std::string_view a, std::string_view b) {
        return CellRange{*CellRef::parse(a), *CellRef::parse(b)};
    };
    EXPECT_EQ(geometry.range_rect(range("C5", "A1")), geometry.range_rect(range("A1", "C5")));
    // ZZ9999 lies past the grid laid out, so the rectangle ends at the totals of both axes.
    const Rect beyond = geometry.range_rect(range("A1", "ZZ9999"));
    EXPECT_FLOAT_EQ(beyond.max.x, screen(52 + laid.columns.total, 0).x);
    EXPECT_FLOAT_EQ(beyond.max.y, screen(0, 24 + laid.rows.total).y);
    // Twice the pixels: the bands and cells grow together.
    const Axes big = axes(sheet_with({}), std::nullopt, 2);
    // At scale 2 the bands measure 104 and 48 px and a default row 48 px, so 10 px below the band
    // is row 0 and 50 px below it is row 1.
    Geometry scaled{&big.columns, &big.rows, {0, 0}, {{0, 0}, {800, 600}}, 2};
    EXPECT_EQ(scaled.hit({104 + 10, 48 + 10}), Hit(hit::Cell{0, 0}));
    EXPECT_EQ(scaled.hit({104 + 10, 48 + 50}), Hit(hit::Cell{1, 0}));
}

} // namespace
} // namespace app::widgets::sheet_editor::grid
