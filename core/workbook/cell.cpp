/*
 * Converts between text and the positions, ranges and values of cells, and keeps the reference
 * counts of shared texts. The small parsers read from a byte position and return where they
 * stopped, so they can be chained; the callers that need a whole text compare that end with its
 * size. Positions are zero-based in memory and one-based in A1 text, so reading subtracts one and
 * writing adds it. A CellValue keeps a raw block pointer in a byte buffer and therefore calls
 * SharedText's retain and release itself.
 */
#include "core/workbook/cell.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace core::workbook {
namespace {

// ASCII only and independent of the locale; std::isdigit would also need a cast for negative char
// values.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view strip(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// The end must meet the end of the stripped text: "A1B" stops at 2 of 3 bytes and gives none.
std::optional<CellRef> whole_cell(std::string_view text) {
    text = strip(text);
    auto part = cell::parse_cell(text, 0);
    if (!part || part->end != text.size())
        return std::nullopt;
    return CellRef{part->row, part->column};
}

// The shortest round-trip digits of x in exponent form: "1.5e20", "1e-7".
std::string exponent_form(double x) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    int exponent = 0;
    // from_chars takes a "-" but no "+", so the plus is stepped over. Reading the exponent as an
    // integer also drops its zero padding: "1e-07" becomes "1e-7".
    const std::size_t digits = e + 1 + (text[e + 1] == '+');
    std::from_chars(text.data() + digits, text.data() + text.size(), exponent);
    return fmt::format("{}e{}", mantissa, exponent);
}

} // namespace

SharedText::SharedText(std::string text) : m_block(new Block{.text = std::move(text)}) {}

// No text leaves m_block null, while an empty string still gets a block, so the two stay distinct.
SharedText::SharedText(const std::optional<std::string>& text) {
    if (text)
        m_block = new Block{.text = *text};
}

SharedText::SharedText(std::optional<std::string>&& text) {
    if (text)
        m_block = new Block{.text = std::move(*text)};
}

// fetch_sub returns the count before the decrement, so the holder that reads 1 was the last one.
void SharedText::release(Block* block) {
    // The last holder sees every other holder's writes before it frees.
    if (block && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block;
}

const std::string& SharedText::value() const {
    if (!m_block)
        throw std::bad_optional_access();
    return m_block->text;
}

CellValue::CellValue(const CellValue& other) noexcept : m_kind(other.m_kind) {
    std::memcpy(m_bits, other.m_bits, sizeof m_bits);
    // The byte copy duplicated the pointer without counting it; without this, two destructors
    // would release one reference.
    if (holds_text())
        SharedText::retain(load<SharedText::Block*>());
}

// This value starts Empty through its member initializers, so the swap leaves the source Empty and
// its destructor has nothing to release.
CellValue::CellValue(CellValue&& other) noexcept { swap(other); }

CellValue::~CellValue() {
    // m_bits is plain bytes with no destructor of its own, so the reference is given back here.
    if (holds_text())
        SharedText::release(load<SharedText::Block*>());
}

bool operator==(const CellValue& a, const CellValue& b) {
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case CellValue::Kind::Empty: return true;
    case CellValue::Kind::Number: return a.as_number() == b.as_number();
    case CellValue::Kind::Bool: return a.as_bool() == b.as_bool();
    case CellValue::Kind::Text:
    case CellValue::Kind::Error: break;
    }
    // Compares the characters, so equal texts in separate blocks are equal.
    return a.as_text() == b.as_text();
}

std::string CellRef::column_name(std::uint32_t column) {
    std::string letters;
    // Letters count from 1 to 26 with no zero, hence the one taken off before each digit. Column
    // 701 gives n = 702: 701 % 26 is 25, Z, and 701 / 26 leaves 26; then 25 is Z again, giving
    // "ZZ". The 64-bit type keeps the + 1 from wrapping.
    std::uint64_t n = std::uint64_t(column) + 1;
    while (n > 0) {
        n -= 1;
        letters.insert(letters.begin(), char('A' + n % 26));
        n /= 26;
    }
    return letters;
}

std::optional<CellRef> CellRef::parse(std::string_view text) { return whole_cell(text); }

std::string CellRef::a1() const { return column_name(column) + std::to_string(std::uint64_t(row) + 1); }

// B1 and A3 give A1:B3, a corner pair that neither argument held.
CellRange CellRange::of(CellRef a, CellRef b) {
    return {{std::min(a.row, b.row), std::min(a.column, b.column)}, {std::max(a.row, b.row), std::max(a.column, b.column)}};
}

// Splits at the first colon, and each side may have its own whitespace. A second colon stays in
// the right side and fails there; "A:C" gives none because each corner needs a row.
std::optional<CellRange> CellRange::parse(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        auto ref = whole_cell(text);
        return ref ? std::optional(CellRange{*ref, *ref}) : std::nullopt;
    }
    auto start = whole_cell(text.substr(0, colon));
    auto end = whole_cell(text.substr(colon + 1));
    if (!start || !end)
        return std::nullopt;
    return of(*start, *end);
}

std::string CellRange::a1() const { return start == end ? start.a1() : start.a1() + ":" + end.a1(); }

bool CellRange::contains(CellRef ref) const {
    return start.row <= ref.row && ref.row <= end.row && start.column <= ref.column && ref.column <= end.column;
}

std::vector<CellRef> CellRange::cells() const {
    std::vector<CellRef> refs;
    refs.reserve(area());
    // 64-bit counters can pass an end of 4294967295, where 32-bit ones would wrap and loop
    // forever.
    for (std::uint64_t row = start.row; row <= end.row; ++row)
        for (std::uint64_t column = start.column; column <= end.column; ++column)
            refs.push_back({std::uint32_t(row), std::uint32_t(column)});
    return refs;
}

// Widened first because a full sheet, 1048576 rows by 16384 columns, is 17179869184 cells. Needs
// start no greater than end on both axes, or the subtraction wraps.
std::uint64_t CellRange::area() const {
    return (std::uint64_t(end.row) - start.row + 1) * (std::uint64_t(end.column) - start.column + 1);
}

std::string Cell::input() const {
    // A formula wins over the cached value, which is then not looked at.
    if (formula)
        return "=" + *formula;
    switch (value.kind()) {
    case CellValue::Kind::Empty: return {};
    case CellValue::Kind::Bool: return value.as_bool() ? "TRUE" : "FALSE";
    case CellValue::Kind::Text:
    case CellValue::Kind::Error: return value.as_text();
    case CellValue::Kind::Number: break;
    }
    const double x = value.as_number();
    const double magnitude = std::fabs(x);
    // Plain digits from 0.00001 up to, but not including, 1e15; beyond that the exponent form, so
    // 1e15 itself reads "1e15". Zero is named apart because its magnitude lies below the lower
    // bound.
    if (x == 0 || (magnitude >= 0.00001 && magnitude < 1e15)) {
        char buffer[400];
        // Negative zero is replaced by 0.0, or the text would be "-0". Without a precision,
        // to_chars writes the shortest digits that read back as the same number.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, x == 0 ? 0.0 : x, std::chars_format::fixed);
        return std::string(buffer, result.ptr);
    }
    return exponent_form(x);
}

namespace cell {

std::optional<ColumnPart> parse_column(std::string_view text, std::size_t position) {
    bool absolute = false;
    if (position < text.size() && text[position] == '$') {
        absolute = true;
        ++position;
    }
    std::size_t end = position;
    std::uint32_t value = 0;
    while (end < text.size() && is_letter(text[end])) {
        // A fourth letter refuses the text instead of ending the column, so "ABCD1" is not read as
        // ABC with a rest.
        if (end - position == 3)
            return std::nullopt;
        // Setting bit 0x20 folds upper case to lower. Letters count from 1: "AA" is 1 * 26 + 1 =
        // 27, returned as column 26.
        value = value * 26 + std::uint32_t((text[end] | 0x20) - 'a' + 1);
        ++end;
    }
    // Three letters reach 18278 at ZZZ, past the 16384 of XFD, so the length limit alone is not
    // enough.
    if (end == position || value > last_column + 1)
        return std::nullopt;
    return ColumnPart{value - 1, absolute, end};
}

std::optional<RowPart> parse_row(std::string_view text, std::size_t position) {
    bool absolute = false;
    if (position < text.size() && text[position] == '$') {
        absolute = true;
        ++position;
    }
    std::size_t end = position;
    while (end < text.size() && is_digit(text[end]))
        ++end;
    if (end == position)
        return std::nullopt;
    std::uint32_t value = 0;
    auto result = std::from_chars(text.data() + position, text.data() + end, value);
    // A run of digits too long for 32 bits comes back as an error code. Row 0 is refused, which
    // also keeps value - 1 from wrapping; leading zeros pass, so "A01" is A1.
    if (result.ec != std::errc() || value < 1 || value > last_row + 1)
        return std::nullopt;
    return RowPart{value - 1, absolute, end};
}

// The row must start at the byte where the column ended. Text after the row is left to the caller,
// who finds it at the returned end.
std::optional<CellPart> parse_cell(std::string_view text, std::size_t position) {
    auto column = parse_column(text, position);
    if (!column)
        return std::nullopt;
    auto row = parse_row(text, column->end);
    if (!row)
        return std::nullopt;
    return CellPart{column->column, column->absolute, row->row, row->absolute, row->end};
}

std::string axis_column(std::uint32_t column, bool absolute) {
    return (absolute ? "$" : "") + CellRef::column_name(column);
}

std::string axis_row(std::uint32_t row, bool absolute) {
    return (absolute ? "$" : "") + std::to_string(std::uint64_t(row) + 1);
}

std::optional<bool> parse_bool(std::string_view text) {
    const auto equals = [&](std::string_view word) {
        // The words are lower-case letters, so setting bit 0x20 matches just the two cases of each
        // letter and no other character.
        return text.size() == word.size() &&
               std::ranges::equal(text, word, [](char a, char b) { return (a | 0x20) == b; });
    };
    if (equals("true"))
        return true;
    if (equals("false"))
        return false;
    return std::nullopt;
}

// The form is checked by hand first, because from_chars alone would take "inf" and "nan" and stop
// at trailing text without an error.
std::optional<double> parse_number(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i]))
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponent = i;
        while (i < text.size() && is_digit(text[i]))
            ++i;
        if (i == exponent)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // "1e999" has a valid form but is out of range, so it gives none.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

std::optional<double> parse_groups(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    std::string_view integer = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    static constexpr std::string_view separators[] = {" ", ",", "\u00A0", "\u202F"};
    std::size_t at = std::string_view::npos;
    std::string_view separator;
    // Picks the separator that occurs first; the others then count as stray characters. In "1,234
    // 567" the comma wins and the piece "234 567" fails. A missing candidate yields npos, the
    // largest value, and so is never picked.
    for (std::string_view candidate : separators) {
        const auto found = integer.find(candidate);
        if (found < at) {
            at = found;
            separator = candidate;
        }
    }
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string joined;
    std::size_t group = 0;
    for (std::size_t start = 0;; ++group) {
        const auto next = integer.find(separator, start);
        std::string_view piece = integer.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        // The first group has one to three digits and each later one exactly three: "1,250"
        // passes, "12,50" does not.
        const bool length_ok = group == 0 ? (piece.size() >= 1 && piece.size() <= 3) : piece.size() == 3;
        if (!length_ok || !std::ranges::all_of(piece, is_digit))
            return std::nullopt;
        joined += piece;
        if (next == std::string_view::npos)
            break;
        // Steps by the separator's size, since the two non-breaking spaces take several bytes in
        // UTF-8.
        start = next + separator.size();
    }
    // Digits only, so a grouped number takes no exponent and no second point.
    if (!std::ranges::all_of(fraction, is_digit))
        return std::nullopt;
    if (!fraction.empty())
        joined += "." + std::string(fraction);
    // The groups are rejoined without separators, "1,250.5" as "1250.5", so both forms share one
    // conversion. The sign was cut off earlier and is put back on the result.
    auto value = parse_number(joined);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

} // namespace

// The percent sign is cut off and the rest read by the same function, so it may be grouped too:
// "12.5 %" gives 0.125 and "1,250%" gives 12.5.
std::optional<double> parse_grouped(std::string_view text) {
    if (!text.empty() && text.back() == '%') {
        std::string_view rest = text.substr(0, text.size() - 1);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\n' || rest.back() == '\r'))
            rest.remove_suffix(1);
        auto value = parse_grouped(rest);
        return value ? std::optional(*value / 100) : std::nullopt;
    }
    // The plain form goes first because parse_groups gives none for a text without a separator.
    if (auto value = parse_number(text))
        return value;
    return parse_groups(text);
}

Result<void> checked_range(const CellRange& range) {
    // Checking the end is enough, as start never lies beyond it.
    if (range.end.row > last_row || range.end.column > last_column)
        return fail(CoreError::convert("range is outside the sheet"));
    // Exactly 1,000,000 cells still pass; one full column, 1,048,576 cells, does not.
    if (range.area() > max_range_cells)
        return fail(CoreError::convert(fmt::format("range {} is larger than {} cells", range.a1(), max_range_cells)));
    return {};
}

} // namespace cell
} // namespace core::workbook
