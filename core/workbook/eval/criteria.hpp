// Internal to eval: the criteria of COUNTIF and SUMIF and the operands that
// lookups compare cells with.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/workbook/eval/eval.hpp"

namespace core::workbook::eval {

struct Glob {
    enum class Type : std::uint8_t { Char, Any, Star };
    Type type = Type::Char;
    char32_t c = 0;
};

struct Operand {
    struct Number { double value; };
    struct Bool { bool value; };
    struct Text {
        std::string lower;
        std::vector<Glob> pattern;
    };
    struct Blank {};
    struct Empty {};
    struct NonEmpty {};
    std::variant<Number, Bool, Text, Blank, Empty, NonEmpty> value;

    static Operand text(std::string_view text);
    static std::optional<Operand> literal(const CellValue& value);
    bool same(const CellValue& value) const;
    // The value's place relative to the operand; none across kinds.
    std::optional<std::partial_ordering> order(const CellValue& value) const;
};

struct Criterion {
    Operand operand;
    formula::Operator op = formula::Operator::Equal;

    static std::variant<Criterion, CellValue> of(const CellValue& value);
    bool matches(const CellValue& value) const;
};

} // namespace core::workbook::eval
