/*
 * Holds CellMap to the behaviour of an ordered map keyed by row, then column. Small tests pin down
 * iteration, lower_bound, erasing and the inserting calls. Two randomized tests then apply the
 * same edits to a CellMap and a std::map and compare them, the second also moving rows and
 * columns. The listed helpers bring both containers to one form, so contents and order are
 * compared together.
 */
#include "core/workbook/cell_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

namespace core::workbook {
namespace {

Cell numeric(double x) {
    Cell cell;
    cell.value = CellValue::number(x);
    return cell;
}

// Goes through the map's own iterator, so a cell out of order or lost from iteration shows up even
// if a lookup would still find it.
std::vector<std::pair<CellRef, double>> listed(const CellMap& cells) {
    std::vector<std::pair<CellRef, double>> out;
    for (const auto& [ref, cell] : cells)
        out.emplace_back(ref, cell.value.as_number());
    return out;
}

std::vector<std::pair<CellRef, double>> listed(const std::map<CellRef, double>& cells) {
    return {cells.begin(), cells.end()};
}

TEST(CellMap, IteratesRowByRowLeftToRightWhateverTheInsertionOrder) {
    CellMap cells;
    // The value encodes the position, for example 23 for row 2, column 3, so a cell stored under
    // the wrong key is noticed.
    for (CellRef ref : {CellRef{2, 0}, CellRef{0, 5}, CellRef{0, 1}, CellRef{2, 3}, CellRef{1, 0}, CellRef{0, 3}})
        cells.emplace(ref, numeric(ref.row * 10 + ref.column));
    const std::vector<std::pair<CellRef, double>> expected{
        {{0, 1}, 1}, {{0, 3}, 3}, {{0, 5}, 5}, {{1, 0}, 10}, {{2, 0}, 20}, {{2, 3}, 23}};
    EXPECT_EQ(listed(cells), expected);
    EXPECT_EQ(cells.size(), 6U);
    std::vector<CellRef> backwards;
    // Steps back before reading, since end() refers to no cell. Decrementing must also cross from
    // the start of one row to the end of the row before.
    for (auto it = cells.end(); it != cells.begin();)
        backwards.push_back((--it)->first);
    EXPECT_EQ(backwards, (std::vector<CellRef>{{2, 3}, {2, 0}, {1, 0}, {0, 5}, {0, 3}, {0, 1}}));
}

TEST(CellMap, LowerBoundFindsTheFirstCellAtOrAfterAPosition) {
    CellMap cells;
    for (CellRef ref : {CellRef{0, 1}, CellRef{0, 4}, CellRef{3, 2}})
        cells.emplace(ref, numeric(0));
    struct Case {
        CellRef from;
        std::optional<CellRef> found;
    };
    // A search from {0, 5} runs out of row 0 and must pass the empty rows 1 and 2 to reach {3, 2}.
    // Past the last cell of the last row, or in a later row, it gives end().
    const Case cases[] = {
        {{0, 0}, CellRef{0, 1}}, {{0, 1}, CellRef{0, 1}}, {{0, 2}, CellRef{0, 4}}, {{0, 5}, CellRef{3, 2}},
        {{1, 0}, CellRef{3, 2}}, {{3, 2}, CellRef{3, 2}}, {{3, 3}, std::nullopt},   {{9, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto it = cells.lower_bound(c.from);
        if (c.found)
            EXPECT_TRUE(it != cells.end() && it->first == *c.found) << c.from.a1();
        else
            EXPECT_TRUE(it == cells.end()) << c.from.a1();
    }
}

TEST(CellMap, ErasingGivesTheNextCellAndDropsEmptiedRows) {
    CellMap cells;
    for (CellRef ref : {CellRef{0, 0}, CellRef{0, 1}, CellRef{1, 0}, CellRef{2, 0}})
        cells.emplace(ref, numeric(0));
    // Removes the last cell of row 0 while {0, 0} remains, so the next cell lies in another row.
    auto next = cells.erase(cells.find({0, 1}));
    ASSERT_TRUE(next != cells.end());
    EXPECT_EQ(next->first, (CellRef{1, 0}));
    // Row 1 held just this cell. Its emptied row must go, or the iterator could stop at a row
    // without cells.
    next = cells.erase(next);
    EXPECT_EQ(next->first, (CellRef{2, 0}));
    EXPECT_TRUE(cells.erase(next) == cells.end());
    // Erasing by position returns how many cells went: 0 for one already removed, 1 for {0, 0},
    // the last one left.
    EXPECT_EQ(cells.erase(CellRef{1, 0}), 0U);
    EXPECT_EQ(cells.erase(CellRef{0, 0}), 1U);
    EXPECT_TRUE(cells.empty());
    EXPECT_TRUE(cells.begin() == cells.end());
}

TEST(CellMap, InsertOrAssignReplacesAndTryEmplaceKeeps) {
    CellMap cells;
    EXPECT_TRUE(cells.insert_or_assign(CellRef{4, 4}, numeric(1)).second);
    EXPECT_FALSE(cells.insert_or_assign(CellRef{4, 4}, numeric(2)).second);
    EXPECT_EQ(cells.at(CellRef{4, 4}).value, CellValue::number(2));
    // The refused 3 must leave the assigned 2 in place, as the next line reads back.
    EXPECT_FALSE(cells.try_emplace(CellRef{4, 4}, numeric(3)).second);
    EXPECT_EQ((cells[CellRef{4, 4}].value), CellValue::number(2));
    // Indexing a missing position inserts an empty cell, which is why the size becomes 2; at()
    // throws instead.
    EXPECT_TRUE((cells[CellRef{4, 5}].value.is_empty()));
    EXPECT_EQ(cells.size(), 2U);
    EXPECT_THROW((void)cells.at(CellRef{0, 0}), std::out_of_range);
}

// Random edits against std::map as the reference, with a fixed seed.
TEST(CellMap, BehavesAsAnOrderedMapUnderRandomEdits) {
    std::mt19937 random(7);
    CellMap cells;
    std::map<CellRef, double> reference;
    for (int step = 0; step < 20000; ++step) {
        // Just 40 x 12 = 480 positions for 20000 steps, so edits often hit occupied cells, and
        // rows empty and fill again.
        const CellRef ref{std::uint32_t(random() % 40), std::uint32_t(random() % 12)};
        // The step number is a value used once, so an outdated cell cannot pass for the current
        // one.
        const double x = double(step);
        // Two draws in five write, one erases by position, one erases through an iterator, and one
        // only looks up.
        switch (random() % 5) {
        case 0:
        case 1:
            cells.insert_or_assign(ref, numeric(x));
            reference.insert_or_assign(ref, x);
            break;
        case 2:
            ASSERT_EQ(cells.erase(ref), reference.erase(ref));
            break;
        case 3: {
            auto it = cells.lower_bound(ref);
            auto expected = reference.lower_bound(ref);
            // Both searches must agree on reaching the end before either iterator is read.
            ASSERT_EQ(it == cells.end(), expected == reference.end());
            if (expected != reference.end()) {
                ASSERT_EQ(it->first, expected->first);
                // Compares the iterators returned by both erasures, which must point to the same
                // following cell.
                auto after = cells.erase(it);
                expected = reference.erase(expected);
                ASSERT_EQ(after == cells.end(), expected == reference.end());
                if (expected != reference.end()) {
                    ASSERT_EQ(after->first, expected->first);
                }
            }
            break;
        }
        default:
            ASSERT_EQ(cells.contains(ref), reference.contains(ref));
        }
        ASSERT_EQ(cells.size(), reference.size());
    }
    EXPECT_EQ(listed(cells), listed(reference));
    // Releasing spare memory must not change what the copy holds or how it compares.
    CellMap copy = cells;
    copy.shrink_to_fit();
    EXPECT_EQ(copy, cells);
}


// Rows and columns moved by an order-keeping mapping, as a shift moves them:
// each cell goes where the mapping puts it or is gone, rows emptied go, the
// count follows, and the map still finds and orders what it holds.
TEST(CellMap, MovesRowsAndColumnsAsTheMappingSays) {
    std::mt19937 random(11);
    struct Case {
        const char* label;
        bool columns;
        std::uint32_t at, count;
        bool remove;
    };
    // Besides ordinary shifts, the cases empty the map, start at index 0, push cells off the edge,
    // and delete from row 60, past the last used row, where nothing may move.
    const Case cases[] = {
        {"rows_deleted", false, 5, 3, true},       {"rows_inserted", false, 5, 3, false},
        {"first_row_deleted", false, 0, 1, true},  {"columns_deleted", true, 2, 2, true},
        {"columns_inserted", true, 0, 4, false},   {"every_column_deleted", true, 0, 12, true},
        {"rows_past_the_last", false, 60, 5, true}, {"columns_pushed_off", true, 3, 6, false},
    };
    // An insertion pushes past a limit of 12 columns or 50 rows, as the sheet's edge.
    for (const Case& c : cases) {
        const std::uint32_t limit = c.columns ? 12 : 50;
        // With 3 rows deleted at 5, row 4 stays, rows 5 to 7 give none, and row 8 becomes 5. With
        // 6 columns inserted at 3 and a limit of 12, column 5 becomes 11 and column 6 is dropped.
        // Points that survive keep their order and do not collide.
        const auto to = [&](std::uint32_t point) -> std::optional<std::uint32_t> {
            if (point < c.at)
                return point;
            if (c.remove)
                return point < c.at + c.count ? std::nullopt : std::optional(point - c.count);
            return point + c.count < limit ? std::optional(point + c.count) : std::nullopt;
        };
        CellMap cells;
        std::map<CellRef, double> reference;
        for (int i = 0; i < 300; ++i) {
            const CellRef ref{std::uint32_t(random() % 50), std::uint32_t(random() % 12)};
            cells.insert_or_assign(ref, numeric(i));
            reference.insert_or_assign(ref, i);
        }
        std::map<CellRef, double> moved;
        // Builds the expected result cell by cell from the reference, independently of how CellMap
        // moves whole rows or columns.
        for (const auto& [ref, x] : reference) {
            CellRef now = ref;
            const auto point = to(c.columns ? ref.column : ref.row);
            if (!point)
                continue;
            (c.columns ? now.column : now.row) = *point;
            moved.emplace(now, x);
        }
        if (c.columns)
            cells.move_columns(to);
        else
            cells.move_rows(to);
        EXPECT_EQ(listed(cells), listed(moved)) << c.label;
        // The count, the iteration and the lookup below are checked separately, since a move could
        // leave one of them out of step with the others.
        EXPECT_EQ(cells.size(), moved.size()) << c.label;
        for (const auto& [ref, x] : moved)
            EXPECT_TRUE(cells.contains(ref)) << c.label << " " << ref.a1();
        // The map takes edits as before: a cell written into a moved row keeps its place.
        cells.insert_or_assign({7, 5}, numeric(-1));
        moved.insert_or_assign({7, 5}, -1);
        EXPECT_EQ(listed(cells), listed(moved)) << c.label;
    }
}

} // namespace
} // namespace core::workbook
