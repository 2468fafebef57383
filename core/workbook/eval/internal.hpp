// Internal to eval: what the evaluator, the functions and recalculation share.
#pragma once

#include <string_view>
#include <vector>

#include "core/workbook/eval/eval.hpp"

namespace core::workbook::eval {

// Without leading and trailing Unicode white space.
std::string_view trimmed(std::string_view text);

// One of the nineteen functions; the argument count is already checked.
CellValue call_builtin(Context& context, std::string_view name, const std::vector<formula::Expr>& args);

} // namespace core::workbook::eval
