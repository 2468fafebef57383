#include "core/xlsx/xlsx.hpp"

#include <algorithm>

namespace core::workbook::scan {

void LayoutRecorder::add(const ScannedRow& row) {
    if (!m_regular)
        return;
    if (!m_rows.empty() && row.index <= m_rows.back().index) {
        m_regular = false;
        return;
    }
    for (const auto& cell : row.cells)
        if (cell.at.row != row.index) {
            m_regular = false;
            return;
        }
    std::size_t after = row.open_end;
    if (!row.empty) {
        // An end tag holds no ">" before its own.
        const std::size_t close = m_part.find('>', row.end);
        if (close == std::string_view::npos) {
            m_regular = false;
            return;
        }
        after = close + 1;
    }
    m_rows.push_back({row.start, after, row.index});
}

std::shared_ptr<const SheetLayout> LayoutRecorder::finish(SheetXml outline) && {
    if (!m_regular || !outline.sheet_data || outline.beyond_edge)
        return nullptr;
    const Element& data = *outline.sheet_data;
    if (!m_rows.empty() && (data.empty || m_rows.front().start < data.open_end || m_rows.back().after > data.end))
        return nullptr;
    auto layout = std::make_shared<SheetLayout>();
    outline.rows.clear();
    layout->outline = std::move(outline);
    layout->rows = std::move(m_rows);
    layout->part_size = m_part.size();
    return layout;
}

Result<std::optional<std::vector<ScannedRow>>> layout_rows(std::string_view part, const SheetLayout& layout,
                                                           std::span<const std::uint32_t> indices) {
    using Rows = std::optional<std::vector<ScannedRow>>;
    if (part.size() != layout.part_size || !layout.outline.sheet_data)
        return Rows();
    const Element& data = *layout.outline.sheet_data;
    // The part up to sheetData's start tag, the rows wanted, and the part
    // from sheetData's end tag on: the scan sees those rows as in the whole.
    std::string fragment(part.substr(0, data.open_end));
    struct Piece {
        std::size_t at = 0;
        std::size_t from = 0;
        std::uint32_t index = 0;
    };
    std::vector<Piece> pieces;
    for (std::uint32_t index : indices) {
        auto row = std::ranges::lower_bound(layout.rows, index, {}, &SheetLayout::Row::index);
        if (row == layout.rows.end() || row->index != index)
            continue;
        pieces.push_back({fragment.size(), row->start, index});
        fragment += part.substr(row->start, row->after - row->start);
    }
    if (pieces.empty())
        return Rows(std::vector<ScannedRow>());
    fragment += part.substr(data.end);

    std::vector<ScannedRow> rows;
    auto scanned = sheet(fragment, [&](ScannedRow& row) { rows.push_back(std::move(row)); });
    if (!scanned || rows.size() != pieces.size())
        return Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ScannedRow& row = rows[i];
        const Piece& piece = pieces[i];
        if (row.index != piece.index || row.start != piece.at)
            return Rows();
        const std::size_t by = piece.from - piece.at;
        const auto move = [&](Span& span) {
            span.start += by;
            span.end += by;
        };
        row.start += by;
        row.open_end += by;
        row.end += by;
        for (ScannedCell& cell : row.cells) {
            if (cell.at.row != row.index)
                return Rows();
            move(cell.span);
            move(cell.open);
            if (cell.formula)
                move(cell.formula->span);
        }
    }
    return Rows(std::move(rows));
}

} // namespace core::workbook::scan
