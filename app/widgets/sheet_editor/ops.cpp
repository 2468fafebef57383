/*
 * Helpers of the copy, paste, assistant and print operations, each working from its arguments
 * alone. literal_input settles which trailing line breaks are ignored, both when a clipboard text
 * is compared with the clip and when the assistant's text becomes cell input. Of the rest, vacate
 * alone changes a workbook; the others read a sheet and hand back a value.
 */
#include "app/widgets/sheet_editor/ops.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include <fmt/format.h>

namespace app::widgets::sheet_editor::ops {

bool Clip::matches(std::string_view other) const { return literal_input(text) == literal_input(other); }

core::Result<void> vacate(Workbook& workbook, const Clip& clip, std::size_t destination_sheet,
                          const CellRange& destination) {
    if (clip.sheet >= workbook.sheets.size())
        return {};
    const Sheet& source = workbook.sheets[clip.sheet];
    std::vector<std::pair<CellRef, std::string>> emptied;
    // The walk starts at the range's first corner and ends past its last. Cells between the
    // corners in map order may still lie beside the rectangle, so each is tested with contains.
    for (auto it = source.cells.lower_bound(clip.range.start); it != source.cells.end() && it->first <= clip.range.end;
         ++it) {
        const CellRef ref = it->first;
        if (!clip.range.contains(ref))
            continue;
        // An overlapping paste keeps what it just wrote: with A1:A3 cut and pasted to A2:A4, only
        // A1 is emptied. On another sheet equal coordinates are different cells, so the test needs
        // the same sheet.
        if (destination_sheet == clip.sheet && destination.contains(ref))
            continue;
        if (!it->second.input().empty())
            emptied.emplace_back(ref, std::string());
    }
    if (emptied.empty())
        return {};
    // Written in one call after the walk, because changing source.cells inside the loop could
    // invalidate its iterator.
    return workbook.set_inputs(clip.sheet, emptied);
}

std::string_view literal_input(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::pair<CellRef, std::string> assist_write(const Sheet& sheet, std::uint32_t row, std::uint32_t column,
                                             AssistMode mode, std::string_view text) {
    CellRef target{row, column};
    if (mode == AssistMode::InsertBelow) {
        target.row = std::min(row + 1, core::workbook::last_row);
        // Steps over filled cells: from row 4 with rows 5 and 6 filled, the target is row 7. A
        // missing cell counts as free, and last_row bounds the scan.
        while (target.row < core::workbook::last_row) {
            const auto* cell = sheet.cell(target);
            if (!cell || cell->input().empty())
                break;
            ++target.row;
        }
    }
    return {target, std::string(literal_input(text))};
}

core::Result<core::document::Document> sheet_document(const Sheet& sheet) {
    namespace doc = core::document;
    // The bounding box of the cells that show something: a lone value far
    // from A1 prints as one cell instead of the whole sheet above and left of it.
    std::uint32_t top = std::numeric_limits<std::uint32_t>::max(), left = top, bottom = 0, right = 0;
    for (const auto& [ref, cell] : sheet.cells) {
        if (cell.is_blank())
            continue;
        top = std::min(top, ref.row);
        bottom = std::max(bottom, ref.row);
        left = std::min(left, ref.column);
        right = std::max(right, ref.column);
    }
    doc::Table table;
    // The starting values leave top above bottom until a cell is found, so a blank sheet gives a
    // table without rows.
    if (top <= bottom) {
        // Widened before multiplying, since a full sheet has 1,048,576 × 16,384 cells, more than
        // 32 bits hold. Content in B2 and D5 alone gives 4 × 3 = 12.
        const std::uint64_t area = std::uint64_t(bottom - top + 1) * (right - left + 1);
        if (area > max_document_cells)
            return core::fail(core::CoreError::convert(
                fmt::format("the sheet's {} cells are too many to print; at most {} can be", area, max_document_cells)));
        for (std::uint32_t row = top; row <= bottom; ++row) {
            doc::Row out;
            out.cells.reserve(right - left + 1);
            for (std::uint32_t column = left; column <= right; ++column) {
                doc::Cell printed;
                printed.paragraphs.push_back(doc::Paragraph::plain(sheet.display({row, column})));
                out.cells.push_back(std::move(printed));
            }
            table.rows.push_back(std::move(out));
        }
    }
    doc::Document document;
    document.blocks.emplace_back(std::move(table));
    return document;
}

} // namespace app::widgets::sheet_editor::ops
