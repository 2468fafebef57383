// Test-only: workbooks made in memory from sheet names, without a package.
#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/workbook/workbook.hpp"
#include "sheets_builder.hpp"

namespace test_support {

inline core::workbook::Workbook book(const std::vector<std::string>& names) {
    using namespace core::workbook;
    Workbook workbook;
    for (std::size_t i = 0; i < names.size(); ++i)
        workbook.sheets.push_back(Sheet::empty(
            names[i], Origin{Origin::Existing{i, fmt::format("xl/worksheets/sheet{}.xml", i + 1), names[i]}}));
    workbook.max_sheet_id = static_cast<std::uint32_t>(names.size());
    return workbook;
}

// The message of a conversion error, else the whole display text.
inline std::string message(const core::CoreError& error) {
    const std::string* text = error.as_text();
    return text ? *text : error.text();
}
inline core::workbook::CellRange area(std::string_view a1) { return *core::workbook::CellRange::parse(a1); }

} // namespace test_support
