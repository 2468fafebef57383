#include "core/workbook/cell.hpp"
#include "core/workbook/numfmt.hpp"

namespace core::workbook {

std::string Cell::display() const {
    switch (value.kind()) {
    case CellValue::Kind::Empty: return {};
    case CellValue::Kind::Bool: return value.as_bool() ? "TRUE" : "FALSE";
    case CellValue::Kind::Number:
        return numfmt::format(value.as_number(),
                              number_format ? std::optional<std::string_view>(*number_format) : std::nullopt);
    case CellValue::Kind::Text:
    case CellValue::Kind::Error: return value.as_text();
    }
    return {};
}

} // namespace core::workbook
