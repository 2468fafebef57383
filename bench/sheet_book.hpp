// The large sheets of the sheet editor's benchmarks: 100,000 rows of a
// number, eight texts and a number, as the window tests' openpyxl book.
#pragma once

#include <fmt/format.h>

#include "core/workbook/workbook.hpp"

namespace bench_sheet {

inline core::workbook::Workbook large_book() {
    using core::workbook::CellValue;
    auto book = *core::workbook::Workbook::blank();
    auto& sheet = book.sheets[0];
    for (std::uint32_t r = 0; r < 100'000; ++r) {
        sheet.set_cell({r, 0}, CellValue::number(r + 1), std::nullopt);
        for (std::uint32_t c = 1; c < 9; ++c)
            sheet.set_cell({r, c}, CellValue::text(fmt::format("t{}", c)), std::nullopt);
        sheet.set_cell({r, 9}, CellValue::number((r % 97) * 1.5), std::nullopt);
    }
    return book;
}

// The same rows with a formula in the last column, =A+I of its row, as the
// book a spreadsheet program saves with a formula column.
inline core::workbook::Workbook large_book_with_formulas() {
    using core::workbook::CellValue;
    auto book = large_book();
    auto& sheet = book.sheets[0];
    for (std::uint32_t r = 0; r < 100'000; ++r)
        sheet.set_cell({r, 9}, CellValue::number(r + 1 + (r % 97) * 1.5), fmt::format("A{}+I{}", r + 1, r + 1));
    return book;
}

} // namespace bench_sheet
