/*
 * Turns a criterion such as ">=5" or "a*" into an operator and a typed operand, and tests cell
 * values against it. Criterion::of does the parsing once, and matches then runs for each cell.
 * Operands answer two separate questions: same tests equality, with wildcards for text, and order
 * gives a position that exists only between values of one kind. Lookups use Operand directly
 * through literal, without the operator parsing. Text is lowercased on both sides, which makes
 * matching ignore case.
 */
#include "core/workbook/eval/criteria.hpp"

#include <cmath>

#include "core/workbook/eval/internal.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook::eval {
namespace {

using formula::Operator;

// Matching runs on code points so that a ? takes one whole character, even one stored as several
// bytes.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();)
        out += unicode::next(text, i);
    return out;
}

// Greedy with one resume point.
bool glob_matches(const std::vector<Glob>& pattern, const std::u32string& text) {
    std::size_t i = 0, j = 0;
    std::optional<std::pair<std::size_t, std::size_t>> resume;
    while (j < text.size()) {
        if (i < pattern.size() && pattern[i].type == Glob::Type::Star) {
            // Remembers the pattern position after the star and the text position where the star
            // began. A later star overwrites this, as an earlier one never needs to be retried.
            resume = {i + 1, j};
            ++i;
        } else if (i < pattern.size() &&
                   (pattern[i].type == Glob::Type::Any || pattern[i].c == text[j])) {
            ++i;
            ++j;
        } else if (resume) {
            // Lets the last star swallow one more character and tries again. With *ab on "aab",
            // the star first takes nothing, b fails against the second a, and the retry from there
            // matches.
            resume->second += 1;
            i = resume->first;
            j = resume->second;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars, which can match nothing, may remain in the pattern.
    while (i < pattern.size() && pattern[i].type == Glob::Type::Star)
        ++i;
    return i == pattern.size();
}

// Lets a numeric criterion find numbers stored as text: 5 equals the text " 5 ".
bool numeric_text_equals(double number, const CellValue& value) {
    if (!value.is(CellValue::Kind::Text))
        return false;
    auto parsed = cell::parse_number(trimmed(value.as_text()));
    return parsed && *parsed == number;
}

} // namespace

Operand Operand::text(std::string_view text) {
    Text operand;
    operand.lower = unicode::lower(text);
    const std::u32string chars = code_points(operand.lower);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        // A tilde makes the next character literal, so ~* matches a star; the ++i consumes that
        // character. A tilde at the very end stands for itself.
        if (c == '~')
            operand.pattern.push_back({Glob::Type::Char, i + 1 < chars.size() ? chars[++i] : U'~'});
        else if (c == '?')
            operand.pattern.push_back({Glob::Type::Any, 0});
        else if (c == '*')
            operand.pattern.push_back({Glob::Type::Star, 0});
        else
            operand.pattern.push_back({Glob::Type::Char, c});
    }
    return {std::move(operand)};
}

// Empty and error values have no operand; vlookup turns that into #N/A.
std::optional<Operand> Operand::literal(const CellValue& value) {
    switch (value.kind()) {
    case CellValue::Kind::Number: return Operand{Number{value.as_number()}};
    case CellValue::Kind::Text: return text(value.as_text());
    case CellValue::Kind::Bool: return Operand{Bool{value.as_bool()}};
    default: return std::nullopt;
    }
}

// Kinds never mix here: TRUE is not the same as 1, nor the text "5" the same as 5.
bool Operand::same(const CellValue& cell) const {
    if (const auto* number = std::get_if<Number>(&value))
        return cell.is(CellValue::Kind::Number) && cell.as_number() == number->value;
    if (const auto* boolean = std::get_if<Bool>(&value))
        return cell.is(CellValue::Kind::Bool) && cell.as_bool() == boolean->value;
    if (const auto* text = std::get_if<Text>(&value))
        return cell.is(CellValue::Kind::Text) && glob_matches(text->pattern, code_points(unicode::lower(cell.as_text())));
    return false;
}

std::optional<std::partial_ordering> Operand::order(const CellValue& cell) const {
    if (const auto* number = std::get_if<Number>(&value)) {
        // NaN has no place in an order, so it is treated like a value of another kind.
        if (!cell.is(CellValue::Kind::Number) || std::isnan(cell.as_number()) || std::isnan(number->value))
            return std::nullopt;
        return cell.as_number() <=> number->value;
    }
    if (const auto* boolean = std::get_if<Bool>(&value)) {
        if (!cell.is(CellValue::Kind::Bool))
            return std::nullopt;
        return cell.as_bool() <=> boolean->value;
    }
    if (const auto* text = std::get_if<Text>(&value)) {
        if (!cell.is(CellValue::Kind::Text))
            return std::nullopt;
        // Ordering uses the plain lowercased text, so * and ? count as ordinary characters here,
        // unlike in same.
        const int c = unicode::lower(cell.as_text()).compare(text->lower);
        return c < 0 ? std::partial_ordering::less : c > 0 ? std::partial_ordering::greater : std::partial_ordering::equivalent;
    }
    return std::nullopt;
}

std::variant<Criterion, CellValue> Criterion::of(const CellValue& value) {
    switch (value.kind()) {
    // An empty criterion argument means the number 0, so it matches cells holding 0 and not empty
    // cells.
    case CellValue::Kind::Empty: return Criterion{Operand{Operand::Number{0}}, Operator::Equal};
    case CellValue::Kind::Number: return Criterion{Operand{Operand::Number{value.as_number()}}, Operator::Equal};
    case CellValue::Kind::Bool: return Criterion{Operand{Operand::Bool{value.as_bool()}}, Operator::Equal};
    case CellValue::Kind::Error: return value;
    case CellValue::Kind::Text: break;
    }
    const std::string& t = value.as_text();
    if (t.empty())
        return Criterion{Operand{Operand::Blank{}}, Operator::Equal};
    if (t == "=")
        return Criterion{Operand{Operand::Empty{}}, Operator::Equal};
    if (t == "<>")
        return Criterion{Operand{Operand::NonEmpty{}}, Operator::NotEqual};
    Operator op = Operator::Equal;
    std::string_view rest = t;
    // Two-character operators are tried first; otherwise "<=5" would be read as < with the operand
    // "=5". Text without an operator keeps Equal.
    if (t.starts_with("<=") || t.starts_with(">=") || t.starts_with("<>")) {
        op = t[0] == '<' ? (t[1] == '=' ? Operator::LessEqual : Operator::NotEqual) : Operator::GreaterEqual;
        rest.remove_prefix(2);
    } else if (t[0] == '<' || t[0] == '=' || t[0] == '>') {
        op = t[0] == '<' ? Operator::Less : t[0] == '=' ? Operator::Equal : Operator::Greater;
        rest.remove_prefix(1);
    }
    if (auto number = cell::parse_number(trimmed(rest)))
        return Criterion{Operand{Operand::Number{*number}}, op};
    if (auto boolean = cell::parse_bool(rest))
        return Criterion{Operand{Operand::Bool{*boolean}}, op};
    return Criterion{Operand::text(rest), op};
}

bool Criterion::matches(const CellValue& cell) const {
    // The "" criterion accepts empty text as well as empty cells, whereas "=" accepts only empty
    // cells.
    if (cell.is(CellValue::Kind::Text) && std::holds_alternative<Operand::Blank>(operand.value))
        return cell.as_text().empty();
    if (cell.is_error())
        return false;
    if (std::holds_alternative<Operand::Blank>(operand.value) || std::holds_alternative<Operand::Empty>(operand.value))
        return cell.is_empty();
    if (std::holds_alternative<Operand::NonEmpty>(operand.value))
        return !cell.is_empty();
    const auto* number = std::get_if<Operand::Number>(&operand.value);
    // Numeric text counts for = and <> only. The text "5" matches "=5", but "<9" passes it over
    // because order has no answer across kinds. An empty cell is not equal to 5 and so matches
    // "<>5".
    const bool equal = operand.same(cell) || (number && numeric_text_equals(number->value, cell));
    switch (op) {
    case Operator::Equal: return equal;
    case Operator::NotEqual: return !equal;
    default: break;
    }
    const auto order = operand.order(cell);
    if (!order)
        return false;
    switch (op) {
    case Operator::Less: return *order < 0;
    case Operator::Greater: return *order > 0;
    case Operator::LessEqual: return *order <= 0;
    default: return *order >= 0;
    }
}

} // namespace core::workbook::eval
