/*
 * Collects cells and rows as table words arrive, then works out one column grid for the whole
 * table. Definitions gather in `m_defs`, paragraphs in `m_cell`, finished cells in `m_cells` and
 * finished rows in `m_rows`, with the right boundaries kept alongside in `m_row_bounds` and
 * `m_bounds`. These pairs must stay the same length, because `take` matches spans to cells by
 * index. `take` closes whatever is open and lets `grid` turn boundaries into spans and widths.
 */
#include "core/rtf/table_builder.hpp"

#include <algorithm>
#include <utility>

namespace core::document::rtf {

Grid grid(const std::vector<std::vector<std::optional<std::int32_t>>>& bounds) {
    Grid out;
    bool complete = true;
    std::vector<std::int32_t> lines = {0};
    for (const auto& row : bounds) {
        out.spans.emplace_back(row.size(), 1);
        for (const auto& bound : row) {
            if (!bound)
                complete = false;
            else
                lines.push_back(*bound);
        }
    }
    // One missing boundary anywhere leaves every span at 1 and the widths empty, which `take`
    // reads as no grid.
    if (!complete)
        return out;
    std::ranges::sort(lines);
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (std::size_t r = 0; r < bounds.size(); ++r) {
        std::int32_t left = 0;
        for (std::size_t c = 0; c < bounds[r].size(); ++c) {
            std::int32_t right = *bounds[r][c];
            // A cell spans the lines after its left edge up to its right one. A boundary that
            // repeats or steps back covers none, so the span is raised to 1 and `left` stays where
            // it was.
            auto covered = std::ranges::count_if(lines, [&](std::int32_t g) { return left < g && g <= right; });
            out.spans[r][c] = std::max<std::size_t>(1, static_cast<std::size_t>(covered));
            left = std::max(left, right);
        }
    }
    // Subtracts in double because the difference of two 32-bit boundaries can overflow. Twenty
    // twips make a point.
    for (std::size_t i = 1; i < lines.size(); ++i)
        out.widths.push_back(static_cast<float>(static_cast<double>(lines[i]) - lines[i - 1]) / 20.0f);
    return out;
}

// Leaves finished cells alone. A row that does not call this keeps the previous row's definitions
// and header flag.
void TableBuilder::start_row() {
    m_defs.clear();
    m_merge = false;
    m_header = false;
}

// The merge mark applies to one definition, so it is cleared once used.
void TableBuilder::define_cell(std::int32_t right) {
    m_defs.push_back({right, m_merge});
    m_merge = false;
}

void TableBuilder::end_cell() {
    std::vector<Paragraph> paragraphs = std::move(m_cell);
    m_cell.clear();
    std::size_t span = std::exchange(m_span, 1);
    std::size_t i = m_index++;
    bool defined = i < m_defs.size();
    // A merged cell widens the one before it and its own paragraphs are dropped: definitions 1000
    // and 3000 (merged) give one cell of span 2 ending at 3000. A first cell has nothing to join,
    // so it is kept as an ordinary one.
    if (defined && m_defs[i].merged && !m_cells.empty()) {
        m_cells.back().span += 1;
        m_row_bounds.back() = m_defs[i].right;
        return;
    }
    m_cells.push_back(Cell{std::move(paragraphs), span, std::nullopt});
    m_row_bounds.push_back(defined ? std::optional(m_defs[i].right) : std::nullopt);
}

void TableBuilder::end_row(bool defined_after) {
    // Matches definitions to cells by position; a cell beyond the last definition has no boundary.
    if (defined_after)
        for (std::size_t i = 0; i < m_row_bounds.size(); ++i)
            m_row_bounds[i] = i < m_defs.size() ? std::optional(m_defs[i].right) : std::nullopt;
    m_index = 0;
    // A row without cells is not stored, in either list.
    if (!m_cells.empty()) {
        m_rows.push_back(Row{std::move(m_cells), std::nullopt, m_header});
        m_bounds.push_back(std::move(m_row_bounds));
    }
    m_cells.clear();
    m_row_bounds.clear();
}

std::optional<Table> TableBuilder::take() {
    // Text left in a cell that was never ended still becomes a cell. It has no boundary, so the
    // table then gets no widths.
    if (!m_cell.empty()) {
        m_cells.push_back(Cell{std::move(m_cell), std::exchange(m_span, 1), std::nullopt});
        m_row_bounds.push_back(std::nullopt);
        m_cell.clear();
    }
    end_row();
    if (m_rows.empty())
        return std::nullopt;
    Grid layout = grid(m_bounds);
    Table table;
    table.rows = std::move(m_rows);
    m_rows.clear();
    m_bounds.clear();
    // Without a grid, the spans counted from merged cells stay.
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < table.rows[r].cells.size(); ++c)
            table.rows[r].cells[c].span = layout.widths.empty() ? table.rows[r].cells[c].span : layout.spans[r][c];
    table.widths = std::move(layout.widths);
    return table;
}

} // namespace core::document::rtf
