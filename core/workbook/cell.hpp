// Cell positions, rectangles and stored cells of a workbook, and the parsers
// of A1 text, typed booleans and numbers. Parsers accept nothing partially:
// a text either reads whole or gives none.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::workbook {

inline constexpr std::uint32_t last_row = 1048575;
inline constexpr std::uint32_t last_column = 16383;
inline constexpr std::uint64_t max_range_cells = 1000000;

// Ordered by row, then column: the order of a sheet's cell map.
struct CellRef {
    std::uint32_t row = 0;
    std::uint32_t column = 0;

    // 0 gives A, 25 Z, 26 AA, 16383 XFD.
    static std::string column_name(std::uint32_t column);
    // "$" marks are accepted and dropped; surrounding whitespace is stripped.
    static std::optional<CellRef> parse(std::string_view text);
    // The A1 text without "$" marks.
    std::string a1() const;

    friend auto operator<=>(const CellRef&, const CellRef&) = default;
};

// Both corners inclusive; start is never right of or below end.
struct CellRange {
    CellRef start;
    CellRef end;

    // Orders each axis separately, so the corners may come in any order.
    static CellRange of(CellRef a, CellRef b);
    static std::optional<CellRange> parse(std::string_view text);
    // "C3" for a single cell, else "A1:B2".
    std::string a1() const;
    bool contains(CellRef ref) const;
    // Row by row, left to right.
    std::vector<CellRef> cells() const;
    std::uint64_t area() const;

    friend bool operator==(const CellRange&, const CellRange&) = default;
};

// An immutable text or none, one pointer in size. Copies share the text, so a
// number format or a shared string that many cells hold is stored once. It
// reads like std::optional<std::string>, without writing through `*`.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::nullopt_t) {}
    SharedText(std::string text);
    SharedText(std::string_view text) : SharedText(std::string(text)) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(const std::optional<std::string>& text);
    SharedText(std::optional<std::string>&& text);
    SharedText(const SharedText& other) noexcept : m_block(retain(other.m_block)) {}
    SharedText(SharedText&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    SharedText& operator=(SharedText other) noexcept {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~SharedText() { release(m_block); }

    bool has_value() const { return m_block != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Each requires a text, as std::optional's do; value() throws without one.
    const std::string& operator*() const { return m_block->text; }
    const std::string* operator->() const { return &m_block->text; }
    const std::string& value() const;
    std::string value_or(std::string_view fallback) const {
        return m_block ? m_block->text : std::string(fallback);
    }
    void reset() { *this = SharedText(); }
    operator std::optional<std::string>() const {
        return m_block ? std::optional<std::string>(m_block->text) : std::nullopt;
    }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.m_block == b.m_block || (a.m_block && b.m_block && a.m_block->text == b.m_block->text);
    }
    friend bool operator==(const SharedText& a, std::nullopt_t) { return !a.m_block; }
    friend bool operator==(const SharedText& a, const std::optional<std::string>& b) {
        return b ? a.m_block && a.m_block->text == *b : !a.m_block;
    }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.m_block && a.m_block->text == b; }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.m_block && a.m_block->text == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.m_block && a.m_block->text == b; }

private:
    friend class CellValue;
    struct Block {
        std::atomic<std::size_t> references{1};
        std::string text;
    };
    static Block* retain(Block* block) {
        if (block)
            block->references.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    static void release(Block* block);
    Block* m_block = nullptr;
};

// The cached value of a cell, in nine bytes: the kind and a number, a truth
// value or a shared text. Its alignment is one, so a cell packs it with its
// style.
class CellValue {
public:
    enum class Kind : std::uint8_t { Empty, Number, Text, Bool, Error };

    CellValue() = default;
    static CellValue number(double x) { return CellValue(Kind::Number, x); }
    static CellValue text(SharedText t) { return CellValue(Kind::Text, std::move(t)); }
    static CellValue text(std::string t) { return text(SharedText(std::move(t))); }
    static CellValue text(const char* t) { return text(std::string(t)); }
    static CellValue boolean(bool b) { return CellValue(Kind::Bool, b); }
    // One of the seven error texts, e.g. "#DIV/0!".
    static CellValue error(std::string t) { return CellValue(Kind::Error, SharedText(std::move(t))); }

    CellValue(const CellValue& other) noexcept;
    CellValue(CellValue&& other) noexcept;
    CellValue& operator=(CellValue other) noexcept {
        swap(other);
        return *this;
    }
    ~CellValue();

    Kind kind() const { return m_kind; }
    bool is(Kind kind) const { return m_kind == kind; }
    bool is_empty() const { return is(Kind::Empty); }
    bool is_error() const { return is(Kind::Error); }
    // Each accessor requires the matching kind.
    double as_number() const { return load<double>(); }
    bool as_bool() const { return load<bool>(); }
    // The text of a Text or an Error.
    const std::string& as_text() const { return load<SharedText::Block*>()->text; }

    // NaN numbers are never equal, so a recomputed NaN always counts as a change.
    friend bool operator==(const CellValue& a, const CellValue& b);

private:
    bool holds_text() const { return m_kind == Kind::Text || m_kind == Kind::Error; }
    template <typename T>
    CellValue(Kind kind, T payload) : m_kind(kind) {
        std::memcpy(m_bits, &payload, sizeof payload);
    }
    CellValue(Kind kind, SharedText text) : m_kind(kind) {
        auto* block = std::exchange(text.m_block, nullptr);
        std::memcpy(m_bits, &block, sizeof block);
    }
    template <typename T>
    T load() const {
        T payload;
        std::memcpy(&payload, m_bits, sizeof payload);
        return payload;
    }
    void swap(CellValue& other) noexcept {
        std::swap(m_bits, other.m_bits);
        std::swap(m_kind, other.m_kind);
    }
    unsigned char m_bits[8]{};
    Kind m_kind = Kind::Empty;
};

// A cell-format index or none, in five bytes of alignment one.
class StyleIndex {
public:
    StyleIndex() = default;
    StyleIndex(std::nullopt_t) {}
    StyleIndex(std::uint32_t index) : m_set(true) { std::memcpy(m_index, &index, sizeof index); }
    StyleIndex(std::optional<std::uint32_t> index) : StyleIndex() {
        if (index)
            *this = StyleIndex(*index);
    }

    bool has_value() const { return m_set; }
    explicit operator bool() const { return m_set; }
    // Requires an index, as std::optional's does; value() throws without one.
    std::uint32_t operator*() const {
        std::uint32_t index;
        std::memcpy(&index, m_index, sizeof index);
        return index;
    }
    std::uint32_t value() const {
        if (!m_set)
            throw std::bad_optional_access();
        return **this;
    }
    template <typename U>
    std::uint32_t value_or(U fallback) const {
        return m_set ? **this : static_cast<std::uint32_t>(fallback);
    }
    void reset() { *this = StyleIndex(); }
    operator std::optional<std::uint32_t>() const { return m_set ? std::optional(**this) : std::nullopt; }

    friend bool operator==(const StyleIndex& a, const StyleIndex& b) {
        return a.m_set == b.m_set && (!a.m_set || *a == *b);
    }
    friend bool operator==(const StyleIndex& a, std::nullopt_t) { return !a.m_set; }
    friend bool operator==(const StyleIndex& a, std::uint32_t b) { return a.m_set && *a == b; }
    friend bool operator==(const StyleIndex& a, const std::optional<std::uint32_t>& b) {
        return a == StyleIndex(b);
    }

private:
    unsigned char m_index[4]{};
    bool m_set = false;
};

// One stored cell of a sheet: 32 bytes, so that with its position and a
// share of its row a numeric cell stays within 64.
struct Cell {
    // Display form, without "=" and without "_xlfn."/"_xlws." prefixes; the
    // sheet keeps the storage form beside it (Sheet::formula_text).
    SharedText formula;
    // The number-format code of the cell's cell format.
    SharedText number_format;
    // The cell-format index as stored (the "s" attribute).
    StyleIndex style;
    CellValue value;

    // The text the user edits: "=" and the formula, or the value.
    std::string input() const;
    // The text drawn in the grid: the value through the number format, dates
    // of the 1900 system; Sheet::display knows the workbook's.
    std::string display() const;
    std::string display(bool date1904) const;
    bool is_blank() const { return !formula && value.is_empty(); }

    friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 32);

namespace cell {

// One column endpoint at a byte position: an optional "$", one to three
// letters, at most XFD.
struct ColumnPart {
    std::uint32_t column;
    bool absolute;
    std::size_t end;
};
struct RowPart {
    std::uint32_t row;
    bool absolute;
    std::size_t end;
};
struct CellPart {
    std::uint32_t column;
    bool column_absolute;
    std::uint32_t row;
    bool row_absolute;
    std::size_t end;
};

std::optional<ColumnPart> parse_column(std::string_view text, std::size_t position);
std::optional<RowPart> parse_row(std::string_view text, std::size_t position);
std::optional<CellPart> parse_cell(std::string_view text, std::size_t position);
// "$" when absolute, then the letters (or the 1-based row number).
std::string axis_column(std::uint32_t column, bool absolute);
std::string axis_row(std::uint32_t row, bool absolute);

// Exactly true or false in any ASCII letter case.
std::optional<bool> parse_bool(std::string_view text);
// An optional "-", digits with at most one ".", an optional exponent; nothing
// else. Correctly rounded; non-finite results give none.
std::optional<double> parse_number(std::string_view text);
// Numbers as people type them: digit groups ("1,250", "1 000"), a trailing "%".
std::optional<double> parse_grouped(std::string_view text);

// Refuses a range that leaves the sheet or holds more than 1,000,000 cells.
Result<void> checked_range(const CellRange& range);

} // namespace cell
} // namespace core::workbook

template <>
struct std::hash<core::workbook::CellRef> {
    std::size_t operator()(const core::workbook::CellRef& ref) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(ref.row) << 14) | ref.column);
    }
};
