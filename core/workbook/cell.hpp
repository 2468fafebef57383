// Cell positions, rectangles and stored cells of a workbook, and the parsers
// of A1 text, typed booleans and numbers. Parsers accept nothing partially:
// a text either reads whole or gives none.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::workbook {

inline constexpr std::uint32_t last_row = 1048575;
inline constexpr std::uint32_t last_column = 16383;
inline constexpr std::uint64_t max_range_cells = 1000000;

// Ordered by row, then column: the order of a sheet's cell map.
struct CellRef {
    std::uint32_t row = 0;
    std::uint32_t column = 0;

    // 0 gives A, 25 Z, 26 AA, 16383 XFD.
    static std::string column_name(std::uint32_t column);
    // "$" marks are accepted and dropped; surrounding whitespace is stripped.
    static std::optional<CellRef> parse(std::string_view text);
    // The A1 text without "$" marks.
    std::string a1() const;

    friend auto operator<=>(const CellRef&, const CellRef&) = default;
};

// Both corners inclusive; start is never right of or below end.
struct CellRange {
    CellRef start;
    CellRef end;

    // Orders each axis separately, so the corners may come in any order.
    static CellRange of(CellRef a, CellRef b);
    static std::optional<CellRange> parse(std::string_view text);
    // "C3" for a single cell, else "A1:B2".
    std::string a1() const;
    bool contains(CellRef ref) const;
    // Row by row, left to right.
    std::vector<CellRef> cells() const;
    std::uint64_t area() const;

    friend bool operator==(const CellRange&, const CellRange&) = default;
};

// The cached value of a cell.
class CellValue {
public:
    enum class Kind : std::uint8_t { Empty, Number, Text, Bool, Error };

    CellValue() = default;
    static CellValue number(double x) { return CellValue(Payload(std::in_place_index<1>, x)); }
    static CellValue text(std::string t) { return CellValue(Payload(std::in_place_index<2>, std::move(t))); }
    static CellValue boolean(bool b) { return CellValue(Payload(std::in_place_index<3>, b)); }
    // One of the seven error texts, e.g. "#DIV/0!".
    static CellValue error(std::string t) { return CellValue(Payload(std::in_place_index<4>, ErrorText{std::move(t)})); }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool is(Kind kind) const { return this->kind() == kind; }
    bool is_empty() const { return is(Kind::Empty); }
    bool is_error() const { return is(Kind::Error); }
    // Each accessor requires the matching kind.
    double as_number() const { return std::get<1>(m_value); }
    bool as_bool() const { return std::get<3>(m_value); }
    // The text of a Text or an Error.
    const std::string& as_text() const {
        return is(Kind::Error) ? std::get<4>(m_value).text : std::get<2>(m_value);
    }

    // NaN numbers are never equal, so a recomputed NaN always counts as a change.
    friend bool operator==(const CellValue&, const CellValue&) = default;

private:
    struct ErrorText {
        std::string text;
        friend bool operator==(const ErrorText&, const ErrorText&) = default;
    };
    using Payload = std::variant<std::monostate, double, std::string, bool, ErrorText>;
    explicit CellValue(Payload value) : m_value(std::move(value)) {}
    Payload m_value;
};

// One stored cell of a sheet.
struct Cell {
    // Display form, without "=" and without "_xlfn."/"_xlws." prefixes; the
    // sheet keeps the storage form beside it (Sheet::formula_text).
    std::optional<std::string> formula;
    // The number-format code of the cell's cell format.
    std::optional<std::string> number_format;
    // The cell-format index as stored (the "s" attribute).
    std::optional<std::uint32_t> style;
    CellValue value;

    // The text the user edits: "=" and the formula, or the value.
    std::string input() const;
    // The text drawn in the grid: the value through the number format, dates
    // of the 1900 system; Sheet::display knows the workbook's.
    std::string display() const;
    std::string display(bool date1904) const;
    bool is_blank() const { return !formula && value.is_empty(); }

    friend bool operator==(const Cell&, const Cell&) = default;
};

namespace cell {

// One column endpoint at a byte position: an optional "$", one to three
// letters, at most XFD.
struct ColumnPart {
    std::uint32_t column;
    bool absolute;
    std::size_t end;
};
struct RowPart {
    std::uint32_t row;
    bool absolute;
    std::size_t end;
};
struct CellPart {
    std::uint32_t column;
    bool column_absolute;
    std::uint32_t row;
    bool row_absolute;
    std::size_t end;
};

std::optional<ColumnPart> parse_column(std::string_view text, std::size_t position);
std::optional<RowPart> parse_row(std::string_view text, std::size_t position);
std::optional<CellPart> parse_cell(std::string_view text, std::size_t position);
// "$" when absolute, then the letters (or the 1-based row number).
std::string axis_column(std::uint32_t column, bool absolute);
std::string axis_row(std::uint32_t row, bool absolute);

// Exactly true or false in any ASCII letter case.
std::optional<bool> parse_bool(std::string_view text);
// An optional "-", digits with at most one ".", an optional exponent; nothing
// else. Correctly rounded; non-finite results give none.
std::optional<double> parse_number(std::string_view text);
// Numbers as people type them: digit groups ("1,250", "1 000"), a trailing "%".
std::optional<double> parse_grouped(std::string_view text);

// Refuses a range that leaves the sheet or holds more than 1,000,000 cells.
Result<void> checked_range(const CellRange& range);

} // namespace cell
} // namespace core::workbook

template <>
struct std::hash<core::workbook::CellRef> {
    std::size_t operator()(const core::workbook::CellRef& ref) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(ref.row) << 14) | ref.column);
    }
};
