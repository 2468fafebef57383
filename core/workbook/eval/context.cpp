/*
 * Computes the value of a parsed formula tree by recursive descent. Evaluation enters at
 * Context::value, which answers literals itself and hands references, operators and calls on;
 * those come back to it for their operands and arguments. Failures travel as ordinary error
 * values, so an operator returns an operand's error in place of a result. Single-cell reads go
 * through cell and area reads through entries; both report to note, which sets a flag that the
 * caller can read through read_stale once the evaluation is done.
 */
#include <cmath>

#include "core/workbook/eval/eval.hpp"
#include "core/workbook/eval/internal.hpp"

namespace core::workbook::eval {
namespace {

using formula::Expr;
using formula::Operator;

bool is_comparison(Operator op) {
    return op == Operator::Equal || op == Operator::NotEqual || op == Operator::Less || op == Operator::Greater ||
           op == Operator::LessEqual || op == Operator::GreaterEqual;
}

// One three-way comparison serves all six operators. The default branch means GreaterEqual, which
// holds only because combine sends nothing here that is_comparison has not accepted.
CellValue compared(Operator op, const CellValue& left, const CellValue& right) {
    const auto order = compare(left, right);
    switch (op) {
    case Operator::Equal: return CellValue::boolean(order == 0);
    case Operator::NotEqual: return CellValue::boolean(order != 0);
    case Operator::Less: return CellValue::boolean(order < 0);
    case Operator::Greater: return CellValue::boolean(order > 0);
    case Operator::LessEqual: return CellValue::boolean(order <= 0);
    default: return CellValue::boolean(order >= 0);
    }
}

CellValue arithmetic(Operator op, double x, double y) {
    switch (op) {
    case Operator::Add: return checked(x + y);
    case Operator::Subtract: return checked(x - y);
    case Operator::Multiply: return checked(x * y);
    // Tested before dividing, so 0/0 and 5/0 both give #DIV/0! and never reach checked. Negative
    // zero compares equal to 0 and is caught too.
    case Operator::Divide: return y == 0 ? error("#DIV/0!") : checked(x / y);
    default:
        // The default branch is exponentiation. Zero bases are settled first because std::pow
        // gives 1 for 0^0 and an infinity for 0^-1, where a formula gets #NUM! and #DIV/0!.
        if (x == 0 && y == 0)
            return error("#NUM!");
        if (x == 0 && y < 0)
            return error("#DIV/0!");
        return checked(std::pow(x, y));
    }
}

// Errors are looked at before the operator, left operand first, so #N/A=#N/A gives #N/A and not a
// boolean. Conversion keeps the same order: if neither side converts, the left side's error is the
// result.
CellValue combine(Operator op, const CellValue& left, const CellValue& right) {
    if (left.is_error())
        return left;
    if (right.is_error())
        return right;
    if (is_comparison(op))
        return compared(op, left, right);
    if (op == Operator::Concat) {
        auto a = to_text(left);
        if (auto* failed = std::get_if<CellValue>(&a))
            return *failed;
        auto b = to_text(right);
        if (auto* failed = std::get_if<CellValue>(&b))
            return *failed;
        return CellValue::text(std::get<std::string>(a) + std::get<std::string>(b));
    }
    auto a = to_number(left);
    if (auto* failed = std::get_if<CellValue>(&a))
        return *failed;
    auto b = to_number(right);
    if (auto* failed = std::get_if<CellValue>(&b))
        return *failed;
    return arithmetic(op, std::get<double>(a), std::get<double>(b));
}

} // namespace

CellValue Context::value(const Expr& expr) {
    switch (expr.type) {
    case Expr::Type::Number: return CellValue::number(expr.number);
    case Expr::Type::Text: return CellValue::text(expr.text);
    case Expr::Type::Bool: return CellValue::boolean(expr.boolean);
    case Expr::Type::Error: return error(expr.text);
    case Expr::Type::Empty: return {};
    // Nothing here looks names up: resolve_names has to run on the tree beforehand, and a name it
    // leaves in place ends as #NAME?.
    case Expr::Type::Name: return error("#NAME?");
    case Expr::Type::Reference: return reference(expr.reference);
    case Expr::Type::Negate:
    case Expr::Type::Percent: {
        auto number = to_number(value(expr.children[0]));
        if (auto* failed = std::get_if<CellValue>(&number))
            return *failed;
        const double x = std::get<double>(number);
        return CellValue::number(expr.type == Expr::Type::Negate ? -x : x / 100);
    }
    case Expr::Type::Binary: return binary(expr);
    case Expr::Type::Call: return call(expr);
    }
    return error("#VALUE!");
}

// A chain such as A1+A2+...+A4000 is a left-deep tree: it is folded along its
// left spine in a loop, so only nesting costs stack.
CellValue Context::binary(const Expr& expr) {
    // For A1+A2+A3 the spine holds the outer sum, then the inner one. The loop below starts from
    // the value of A1 and walks back: the inner node adds A2, the outer node adds A3.
    std::vector<const Expr*> spine{&expr};
    while (spine.back()->children[0].type == Expr::Type::Binary)
        spine.push_back(&spine.back()->children[0]);
    CellValue left = value(spine.back()->children[0]);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        // Evaluated even when left is already an error, so stale cells on the right are still
        // noted.
        CellValue right = value((*it)->children[1]);
        left = combine((*it)->op, left, right);
    }
    return left;
}

CellValue Context::reference(const formula::Reference& reference) {
    std::size_t sheet = m_sheet;
    if (reference.sheet) {
        auto found = sheet_index(m_sheets, *reference.sheet);
        if (!found)
            return error("#REF!");
        sheet = *found;
    }
    const CellRange rect = reference_rect(reference);
    // Only a one-cell rectangle has a single value: A1:A1 passes, A1:A2 gives #VALUE!. Functions
    // that accept ranges use area_arg instead.
    if (rect.start != rect.end)
        return error("#VALUE!");
    return cell(sheet, rect.start.row, rect.start.column);
}

CellValue Context::call(const Expr& expr) {
    const auto bounds = arity(expr.text);
    if (!bounds)
        return error("#NAME?");
    // The built-ins index their arguments without checking, so this test must come before
    // call_builtin.
    const std::size_t count = expr.children.size();
    if (count < bounds->minimum || count > bounds->maximum)
        return error("#VALUE!");
    return call_builtin(*this, expr.text, expr.children);
}

// The flag is only ever set, so one stale read marks the whole evaluation; once it is set, the
// lookup is skipped. The sheet index must be valid, as it is used unchecked.
void Context::note(std::size_t sheet, std::uint32_t row, std::uint32_t column) {
    const auto& stale = m_sheets[sheet].stale_cells;
    if (!m_read_stale && !stale.empty() && stale.contains(CellRef{row, column}))
        m_read_stale = true;
}

// A cell that is not stored reads as an empty value, not as an error.
CellValue Context::cell(std::size_t sheet, std::uint32_t row, std::uint32_t column) {
    note(sheet, row, column);
    const Cell* stored = m_sheets[sheet].cell(CellRef{row, column});
    return stored ? stored->value : CellValue();
}

std::variant<Area, CellValue> Context::area_arg(const Expr& expr) {
    if (expr.type == Expr::Type::Reference) {
        std::size_t sheet = m_sheet;
        if (expr.reference.sheet) {
            auto found = sheet_index(m_sheets, *expr.reference.sheet);
            if (!found)
                return error("#REF!");
            sheet = *found;
        }
        return Area{sheet, reference_rect(expr.reference)};
    }
    CellValue result = value(expr);
    // An argument that is not a reference can't serve as an area, but it is evaluated all the
    // same, so that its own error is returned in preference to #VALUE!.
    return result.is_error() ? result : error("#VALUE!");
}

} // namespace core::workbook::eval
