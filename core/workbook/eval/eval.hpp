// Evaluation of parsed formulas against a workbook's sheets: value coercion,
// ordering, the nineteen built-in functions with their criteria, and the
// dependency-ordered recalculation (eval::recalc, declared with the records).
// Every failure is an error value; nothing is thrown or logged.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/workbook/formula/formula.hpp"
#include "core/workbook/workbook.hpp"

namespace core::workbook::eval {

struct Arity {
    std::uint8_t minimum;
    std::uint8_t maximum; // 255: any number
};

std::optional<Arity> arity(std::string_view name);
bool arity_ok(const formula::Expr& expr);
bool evaluable(const formula::Expr& expr);

struct Dependency {
    std::optional<std::string> sheet;
    CellRange range;
    friend bool operator==(const Dependency&, const Dependency&) = default;
};
std::vector<Dependency> dependencies(const formula::Expr& expr);

// Every name of the formula that the workbook defines, as seen from the
// sheet (its own names before the workbook's), becomes the tree of what it
// stands for, nested names within a bound; other names stay names.
void resolve_names(formula::Expr& expr, const std::vector<Sheet>& sheets, std::size_t sheet);

std::optional<std::size_t> sheet_index(const std::vector<Sheet>& sheets, std::string_view name);
CellRange reference_rect(const formula::Reference& reference);

CellValue error(std::string text);
CellValue checked(double number);
std::weak_ordering compare(const CellValue& a, const CellValue& b);
// Each gives the converted value or the error value.
std::variant<double, CellValue> to_number(const CellValue& value);
std::variant<std::string, CellValue> to_text(const CellValue& value);
std::variant<bool, CellValue> to_bool(const CellValue& value);

// An area argument: its sheet and rectangle.
struct Area {
    std::size_t sheet;
    CellRange range;
};

// One formula evaluation; `read_stale` tells whether it read a stale cell.
class Context {
public:
    Context(const std::vector<Sheet>& sheets, std::size_t sheet) : m_sheets(sheets), m_sheet(sheet) {}

    CellValue value(const formula::Expr& expr);
    CellValue cell(std::size_t sheet, std::uint32_t row, std::uint32_t column);
    void note(std::size_t sheet, std::uint32_t row, std::uint32_t column);
    std::variant<Area, CellValue> area_arg(const formula::Expr& expr);
    // Calls `visit(ref, value)` for each stored cell of the area, row-major;
    // stops when it returns false.
    template <typename Visit>
    void entries(const Area& area, Visit&& visit);
    bool read_stale() const { return m_read_stale; }
    const std::vector<Sheet>& sheets() const { return m_sheets; }
    bool date1904() const { return m_sheets[m_sheet].date1904; }

private:
    CellValue reference(const formula::Reference& reference);
    CellValue binary(const formula::Expr& expr);
    CellValue call(const formula::Expr& expr);

    const std::vector<Sheet>& m_sheets;
    std::size_t m_sheet;
    bool m_read_stale = false;
};

template <typename Visit>
void Context::entries(const Area& area, Visit&& visit) {
    const auto& cells = m_sheets[area.sheet].cells;
    const CellRef first = area.range.start;
    const CellRef last = area.range.end;
    auto it = cells.lower_bound(first);
    while (it != cells.end() && it->first <= last) {
        const CellRef ref = it->first;
        if (ref.column < first.column) {
            int steps = 0;
            while (it != cells.end() && it->first < CellRef{ref.row, first.column} && ++steps <= 8)
                ++it;
            if (it != cells.end() && it->first < CellRef{ref.row, first.column})
                it = cells.lower_bound(CellRef{ref.row, first.column});
            continue;
        }
        if (ref.column > last.column) {
            // A few cells to the right are cheaper to step over than a search.
            int steps = 0;
            while (it != cells.end() && it->first.row == ref.row && ++steps <= 8)
                ++it;
            if (it != cells.end() && it->first.row == ref.row)
                it = cells.lower_bound(CellRef{ref.row + 1, first.column});
            continue;
        }
        note(area.sheet, ref.row, ref.column);
        if (!visit(ref, it->second.value))
            return;
        ++it;
    }
}

} // namespace core::workbook::eval
