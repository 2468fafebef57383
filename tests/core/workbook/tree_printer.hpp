// Test-only: an expression tree as an S-expression, so precedence and the
// shape of the tree read at a glance: "(+ 1 (* 2 3))".
#pragma once

#include <string>

#include <fmt/format.h>

#include "core/workbook/formula/formula.hpp"

namespace test_support {

// Renders an expression tree by recursion: a leaf prints as itself, while an operator or call
// prints its head first and then its children in order, inside parentheses. Text is quoted but not
// escaped, and a call without arguments is just its name in parentheses.
inline std::string tree(const core::workbook::formula::Expr& expr) {
    using core::workbook::formula::Expr;
    using core::workbook::formula::Operator;
    // Indexed by the numeric value of the operator, so the entries must stand in the order of the
    // enumeration; a reordered operator would print as another one.
    static constexpr const char* ops[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<", ">", "<=", ">="};
    switch (expr.type) {
    case Expr::Type::Number: return fmt::format("{}", expr.number);
    case Expr::Type::Text: return "\"" + expr.text + "\"";
    case Expr::Type::Bool: return expr.boolean ? "TRUE" : "FALSE";
    case Expr::Type::Error:
    case Expr::Type::Name: return expr.text;
    case Expr::Type::Empty: return "_";
    case Expr::Type::Reference: {
        const auto& r = expr.reference;
        return (r.sheet ? *r.sheet + "!" : "") + core::workbook::formula::render(r.columns, r.rows, r.single);
    }
    case Expr::Type::Negate: return "(neg " + tree(expr.children[0]) + ")";
    case Expr::Type::Percent: return "(% " + tree(expr.children[0]) + ")";
    case Expr::Type::Binary:
        return fmt::format("({} {} {})", ops[static_cast<int>(expr.op)], tree(expr.children[0]), tree(expr.children[1]));
    case Expr::Type::Call: {
        std::string out = "(" + expr.text;
        for (const Expr& arg : expr.children)
            out += " " + tree(arg);
        return out + ")";
    }
    }
    return "?";
}

} // namespace test_support
