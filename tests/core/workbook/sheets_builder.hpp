// Test-only: sheets built in memory from (A1 text, input) pairs, where an
// input starting with "=" is a formula, and one-off evaluation over them.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/workbook/eval/eval.hpp"

namespace core::workbook {
// gtest prints values in messages through this.
inline void PrintTo(const CellValue& value, std::ostream* out) {
    // The kind is spelled out so that Number(1), Text("1") and TRUE stay distinct in a failure
    // message.
    switch (value.kind()) {
    case CellValue::Kind::Empty: *out << "Empty"; break;
    case CellValue::Kind::Number: *out << "Number(" << value.as_number() << ")"; break;
    case CellValue::Kind::Text: *out << "Text(\"" << value.as_text() << "\")"; break;
    case CellValue::Kind::Bool: *out << (value.as_bool() ? "TRUE" : "FALSE"); break;
    case CellValue::Kind::Error: *out << "Error(" << value.as_text() << ")"; break;
    }
}
} // namespace core::workbook

namespace test_support {

using core::workbook::CellValue;

// One cell of a sheet to be built. For a formula, `value` is the result the cell holds before any
// evaluation.
struct Entry {
    std::string at;
    CellValue value;
    std::string formula; // without "="; empty for a constant
};

inline CellValue n(double x) { return CellValue::number(x); }
inline CellValue t(std::string s) { return CellValue::text(std::move(s)); }
inline CellValue b(bool v) { return CellValue::boolean(v); }
inline CellValue e(std::string s) { return CellValue::error(std::move(s)); }

inline Entry number(std::string at, double x) { return {std::move(at), CellValue::number(x), {}}; }
// The parameter hides the function t() above, so the body names CellValue::text in full; boolean()
// and error_at() do likewise.
inline Entry text(std::string at, std::string t) { return {std::move(at), CellValue::text(std::move(t)), {}}; }
inline Entry boolean(std::string at, bool b) { return {std::move(at), CellValue::boolean(b), {}}; }
inline Entry error_at(std::string at, std::string e) { return {std::move(at), CellValue::error(std::move(e)), {}}; }
inline Entry empty(std::string at) { return {std::move(at), CellValue(), {}}; }
// Without `cached` the formula cell starts out Empty. calc("B1", "A1*2", n(4)) stores a formula
// that already shows 4.
inline Entry calc(std::string at, std::string f, CellValue cached = {}) {
    return {std::move(at), std::move(cached), std::move(f)};
}

inline core::workbook::Sheet sheet(std::string name, const std::vector<Entry>& entries) {
    using namespace core::workbook;
    // The sheets built here share one origin, so tests tell them apart by name and position.
    Sheet sheet = Sheet::empty(std::move(name), Origin{Origin::Existing{0, "xl/worksheets/sheet1.xml", ""}});
    for (const Entry& entry : entries) {
        Cell cell;
        cell.value = entry.value;
        // A constant must leave `formula` unset; an empty string there would still be a formula.
        if (!entry.formula.empty())
            cell.formula = entry.formula;
        // The address is dereferenced without a check, so it has to be valid A1 text. A later
        // entry for the same address replaces the earlier one.
        sheet.cells[*CellRef::parse(entry.at)] = cell;
    }
    return sheet;
}

// Precondition: `a1` parses as a cell address, as the result is dereferenced unchecked.
inline core::workbook::CellRef at(std::string_view a1) { return *core::workbook::CellRef::parse(a1); }

// The value of a formula evaluated on the first sheet, as recalculation
// stores it (Empty becomes 0).
inline CellValue evaluate(std::string_view text, const std::vector<core::workbook::Sheet>& sheets, bool* read_stale = nullptr) {
    using namespace core::workbook;
    auto expr = formula::parse(text);
    // The text is no spreadsheet error code, so a test can tell a refused formula from one that
    // evaluated to an error. `read_stale` is left untouched on this path.
    if (!expr)
        return CellValue::error("unparsable");
    eval::Context context(sheets, 0);
    CellValue value = context.value(*expr);
    // Must follow value(), because stale cells are met during evaluation.
    if (read_stale)
        *read_stale = context.read_stale();
    return value.is_empty() ? CellValue::number(0) : value;
}

// Looks the cell up with at(), as a read must not create one in the const sheets. The reference
// points into `sheets` and is valid no longer than that cell.
inline const CellValue& value_at(const std::vector<core::workbook::Sheet>& sheets, std::size_t s, std::string_view a1) {
    return sheets[s].cells.at(at(a1)).value;
}

} // namespace test_support
