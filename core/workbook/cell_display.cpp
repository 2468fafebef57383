/*
 * Turns a cell's stored value into its display text: numbers go through the cell's own number
 * format, if it has one, and the chosen date system, while the other kinds give fixed or stored
 * text.
 */
#include "core/workbook/cell.hpp"
#include "core/workbook/numfmt.hpp"

namespace core::workbook {

std::string Cell::display() const { return display(false); }

std::string Cell::display(bool date1904) const {
    switch (value.kind()) {
    case CellValue::Kind::Empty: return {};
    case CellValue::Kind::Bool: return value.as_bool() ? "TRUE" : "FALSE";
    case CellValue::Kind::Number:
        return numfmt::format(value.as_number(),
                              number_format ? std::optional<std::string_view>(*number_format) : std::nullopt,
                              date1904 ? numfmt::Dates::From1904 : numfmt::Dates::From1900);
    case CellValue::Kind::Text:
    case CellValue::Kind::Error: return value.as_text();
    }
    return {};
}

} // namespace core::workbook
