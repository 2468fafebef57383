/*
 * Converts and compares cell values for formula evaluation. Each conversion returns a variant
 * holding either the plain result or an error value, and an error given as input comes back
 * unchanged, so callers can pass it on. compare orders two values of the same or different kinds,
 * with an empty value taking on the other side's kind. Two further helpers resolve a sheet name to
 * its index and a reference to a rectangle.
 */
#include <cmath>

#include "core/workbook/eval/eval.hpp"
#include "core/workbook/eval/internal.hpp"
#include "core/workbook/names.hpp"
#include "core/workbook/numfmt.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook::eval {
namespace {

// Trims whole UTF-8 characters from both ends and returns a view into the caller's text, which
// must outlive the result.
std::string_view strip_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t after = start;
        if (!unicode::is_white_space(unicode::next(text, after)))
            break;
        start = after;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t begin = end - 1;
        // Bytes of the form 10xxxxxx continue a character, so this steps back to its first byte
        // before decoding: for C2 A0 it stops at C2. The bound at start keeps stray continuation
        // bytes from leading out of the range.
        while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80)
            --begin;
        std::size_t after = begin;
        if (!unicode::is_white_space(unicode::next(text, after)))
            break;
        end = begin;
    }
    return text.substr(start, end - start);
}

// Ranks values of different kinds whatever their content: numbers come before text and text before
// booleans, so 5 < "1" < FALSE.
int kind_rank(CellValue::Kind kind) {
    switch (kind) {
    case CellValue::Kind::Text: return 1;
    case CellValue::Kind::Bool: return 2;
    default: return 0;
    }
}

std::weak_ordering bytes_order(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

} // namespace

std::string_view trimmed(std::string_view text) { return strip_white_space(text); }

CellValue error(std::string text) { return CellValue::error(std::move(text)); }

// Infinities and NaN both become #NUM!, so an overflowing result does not end up in a number
// value.
CellValue checked(double number) { return std::isfinite(number) ? CellValue::number(number) : error("#NUM!"); }

std::weak_ordering compare(const CellValue& a, const CellValue& b) {
    const auto zero_like = [](const CellValue& other) {
        if (other.is(CellValue::Kind::Text))
            return CellValue::text("");
        if (other.is(CellValue::Kind::Bool))
            return CellValue::boolean(false);
        return CellValue::number(0);
    };
    // An empty value is replaced by the zero of the other side's kind, so it equals 0, "" and
    // FALSE alike. The operands keep their sides, since swapping them would reverse the ordering.
    if (a.is_empty() && !b.is_empty())
        return compare(zero_like(b), b);
    if (b.is_empty() && !a.is_empty())
        return compare(a, zero_like(a));
    if (a.is_empty())
        return std::weak_ordering::equivalent;
    if (a.kind() != b.kind())
        return kind_rank(a.kind()) <=> kind_rank(b.kind());
    switch (a.kind()) {
    case CellValue::Kind::Number: {
        const double x = a.as_number(), y = b.as_number();
        // A weak ordering has no unordered result, so NaN is made equivalent to every number
        // instead of falling through to greater.
        if (std::isnan(x) || std::isnan(y) || x == y)
            return std::weak_ordering::equivalent;
        return x < y ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    // Lowercasing both sides makes "ABC" and "abc" equivalent; what remains is ordered by bytes,
    // not by a locale.
    case CellValue::Kind::Text: return bytes_order(unicode::lower(a.as_text()), unicode::lower(b.as_text()));
    case CellValue::Kind::Bool: return a.as_bool() <=> b.as_bool();
    default: return std::weak_ordering::equivalent;
    }
}

std::variant<double, CellValue> to_number(const CellValue& value) {
    switch (value.kind()) {
    case CellValue::Kind::Empty: return 0.0;
    case CellValue::Kind::Number: return value.as_number();
    case CellValue::Kind::Bool: return value.as_bool() ? 1.0 : 0.0;
    case CellValue::Kind::Text:
        // Outer white space is ignored, so " 12 " converts like "12"; text that still does not
        // parse gives #VALUE!, not zero.
        if (auto number = cell::parse_number(strip_white_space(value.as_text())))
            return *number;
        return error("#VALUE!");
    case CellValue::Kind::Error: return value;
    }
    return error("#VALUE!");
}

std::variant<std::string, CellValue> to_text(const CellValue& value) {
    switch (value.kind()) {
    case CellValue::Kind::Empty: return std::string();
    case CellValue::Kind::Number: return numfmt::text_of(value.as_number());
    case CellValue::Kind::Bool: return std::string(value.as_bool() ? "TRUE" : "FALSE");
    case CellValue::Kind::Text: return value.as_text();
    case CellValue::Kind::Error: return value;
    }
    return value;
}

std::variant<bool, CellValue> to_bool(const CellValue& value) {
    switch (value.kind()) {
    case CellValue::Kind::Empty: return false;
    // Any number but zero is true, negatives and fractions such as 0.5 included.
    case CellValue::Kind::Number: return value.as_number() != 0;
    case CellValue::Kind::Bool: return value.as_bool();
    case CellValue::Kind::Text:
        if (auto boolean = cell::parse_bool(value.as_text()))
            return *boolean;
        return error("#VALUE!");
    case CellValue::Kind::Error: return value;
    }
    return value;
}

std::optional<std::size_t> sheet_index(const std::vector<Sheet>& sheets, std::string_view name) {
    std::optional<std::string> folded;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].name == name)
            return i;
        // The wanted name is folded once, and only after a sheet fails the exact comparison. The
        // first sheet in order that matches either way is returned.
        if (!folded)
            folded = names::fold(name);
        if (names::fold(sheets[i].name) == *folded)
            return i;
    }
    return std::nullopt;
}

// A missing span means the whole axis: a reference with only columns runs from row 0 to last_row.
// Spans written backwards are put in order, so C3:A1 gives the same rectangle as A1:C3.
CellRange reference_rect(const formula::Reference& reference) {
    const auto ordered = [](const std::optional<formula::Span>& span, std::uint32_t last) {
        if (!span)
            return std::pair<std::uint32_t, std::uint32_t>{0, last};
        return std::pair<std::uint32_t, std::uint32_t>{std::min(span->start, span->end), std::max(span->start, span->end)};
    };
    const auto [top, bottom] = ordered(reference.rows, last_row);
    const auto [left, right] = ordered(reference.columns, last_column);
    return {{top, left}, {bottom, right}};
}

} // namespace core::workbook::eval
