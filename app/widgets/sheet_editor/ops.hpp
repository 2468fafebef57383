// Pieces of the sheet editor's operations that need no editor: the record of
// the last copy or cut, the emptying of cut cells after a paste, the cell
// the assistant's text goes to, and the one-table document a sheet prints as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/document/model.hpp"
#include "core/error/core_error.hpp"
#include "core/workbook/workbook.hpp"

namespace app::widgets::sheet_editor::ops {

using core::workbook::CellRange;
using core::workbook::CellRef;
using core::workbook::Sheet;
using core::workbook::Workbook;

struct Clip {
    // What was put on the system clipboard.
    std::string text;
    std::size_t sheet = 0;
    CellRange range;
    bool cut = false;

    // Whether a clipboard text is this clip's own, trailing line breaks aside.
    bool matches(std::string_view other) const;
};

// Empties the cut cells with content that the paste into `destination` did not overwrite.
core::Result<void> vacate(Workbook& workbook, const Clip& clip, std::size_t destination_sheet,
                          const CellRange& destination);

// The text without its trailing carriage returns and line feeds.
std::string_view literal_input(std::string_view text);

enum class AssistMode : std::uint8_t { Replace, InsertBelow };
// The cell the assistant's text is written to, and that text.
std::pair<CellRef, std::string> assist_write(const Sheet& sheet, std::uint32_t row, std::uint32_t column,
                                             AssistMode mode, std::string_view text);

// Above this many cells a sheet is not printed or exported.
inline constexpr std::uint64_t max_document_cells = 100000;

// The cells from A1 to the last row and column that show text, as one table
// of their displayed texts. Refused above max_document_cells.
core::Result<core::document::Document> sheet_document(const Sheet& sheet);

} // namespace app::widgets::sheet_editor::ops
