// Rows and cells of an RTF table as they arrive ("cellx", "cell", "row"),
// turned into a Table with a column grid from the cell boundaries.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/document/model.hpp"

namespace core::document::rtf {

// Spans and column widths (points) for rows of cell right boundaries (twips);
// every cell must have a boundary, else the spans stay and there are no widths.
struct Grid {
    std::vector<std::vector<std::size_t>> spans;
    std::vector<float> widths;
};
Grid grid(const std::vector<std::vector<std::optional<std::int32_t>>>& bounds);

class TableBuilder {
public:
    // "trowd": the row's cell definitions start again.
    void start_row();
    void merge_next() { m_merge = true; }
    // "trhdr": the row repeats as a header.
    void header_row() { m_header = true; }
    void define_cell(std::int32_t right);
    // A finished paragraph of the open cell.
    void add_paragraph(Paragraph paragraph) { m_cell.push_back(std::move(paragraph)); }
    // Whether the open cell's last paragraph is a nested table.
    bool ends_with_table() const { return !m_cell.empty() && nested_table(m_cell.back()); }
    void end_cell();
    // `defined_after`: the row's definitions came after its cells, as a
    // nested table's do, and give its cells their bounds now.
    void end_row(bool defined_after = false);
    // Closes an open cell and row; none without rows. The builder keeps only
    // its cell definitions.
    std::optional<Table> take();

private:
    struct CellDef {
        std::int32_t right = 0;
        bool merged = false;
    };
    std::vector<Row> m_rows;
    std::vector<std::vector<std::optional<std::int32_t>>> m_bounds;
    std::vector<Cell> m_cells;
    std::vector<std::optional<std::int32_t>> m_row_bounds;
    std::vector<Paragraph> m_cell;
    std::size_t m_span = 1;
    std::vector<CellDef> m_defs;
    std::size_t m_index = 0;
    bool m_merge = false;
    bool m_header = false;
};

} // namespace core::document::rtf
