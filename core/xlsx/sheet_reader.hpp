// The worksheet reader's handler of scan events: rows handed over as they
// close, the sheet-wide records kept. One handler reads a whole part, or one
// piece of its sheetData when the pieces are read at once. Internal.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/xlsx/plain_xml.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook::scan {

class SheetHandler {
public:
    // `numbers`, when given, are the rows' numbers as the whole part gives
    // them, in order: the part read is a selection of its rows, and a row
    // without its own `r` takes its number from there, not from the row
    // before it in the selection.
    SheetHandler(std::string_view xml, const std::function<void(ScannedRow&)>& on_row,
                 std::span<const std::uint32_t> numbers = {})
        : m_xml(xml), m_on_row(on_row), m_numbers(numbers) {}
    SheetHandler(const SheetHandler&) = delete;
    SheetHandler& operator=(const SheetHandler&) = delete;

    void operator()(const ScanEvent& e);

    // The rows handed over so far.
    std::size_t rows_given() const { return m_rows_given; }
    // Whether the first row met took its number from its own `r`, none
    // before a row: only then do its cells not hang on what came before.
    std::optional<bool> first_row_numbered() const { return m_first_row_numbered; }

    SheetXml out;

private:
    // The working state inside one cell.
    struct CellState {
        // The cell being read, the last of its row's cells.
        ScannedCell* cell = nullptr;
        std::size_t depth = 0;
        // A cell element inside the cell: nothing in it belongs to the cell.
        std::optional<std::size_t> nested;
        std::optional<std::size_t> value_from;
        std::optional<std::size_t> text_from;
        std::size_t phonetic = 0;
        std::optional<ScannedFormula> formula;
        std::optional<std::size_t> formula_from;

        // Ready for the next cell, field by field: assigning a new CellState{}
        // zero-fills the whole record first, a tenth of the scan of a large sheet.
        void clear() {
            cell = nullptr;
            depth = 0;
            nested.reset();
            value_from.reset();
            text_from.reset();
            phonetic = 0;
            formula.reset();
            formula_from.reset();
        }
    };

    void start_tag(const ScanEvent& e);
    void end_tag(const ScanEvent& e);
    void row_start(const ScanEvent& e);
    void cell_start(const ScanEvent& e);
    void inside_cell(const ScanEvent& e);
    void hand_over(ScannedRow& done);

    std::string_view m_xml;
    const std::function<void(ScannedRow&)>& m_on_row;
    std::span<const std::uint32_t> m_numbers;
    std::size_t m_rows_started = 0;
    // The cells of a row handed over keep their room for the next row.
    std::vector<ScannedCell> m_spare;
    std::uint32_t m_row_counter = 0;
    std::uint32_t m_column_counter = 0;
    std::optional<ScannedRow> m_row;
    CellState m_state;
    // Attribute values that do not read as written.
    std::string m_store[3];
    std::size_t m_rows_given = 0;
    std::optional<bool> m_first_row_numbered;
};

} // namespace core::workbook::scan
