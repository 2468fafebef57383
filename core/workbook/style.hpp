// The workbook's shallow model of the XLSX styles part: the part's bytes as
// read, indexed by byte ranges for the five collections cell formatting needs,
// with entries derived since load appended. Nothing read is ever rewritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::workbook::style {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    // Six hexadecimal digits, or eight whose first two (alpha) are skipped.
    static std::optional<Rgb> parse(std::string_view text);
    // Linear per channel toward black (t < 0) or white (t > 0).
    Rgb tinted(double tint) const;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class CellAlign : std::uint8_t { Left, Center, Right };

// A resolved cell format, as the grid and the format bar see it.
struct CellFormat {
    std::optional<std::string> number_format;
    std::optional<Rgb> font_color;
    std::optional<Rgb> fill;
    // Left, right, top, bottom.
    bool borders[4] = {false, false, false, false};
    bool bold = false;
    bool italic = false;
    std::optional<CellAlign> align;
    friend bool operator==(const CellFormat&, const CellFormat&) = default;
};

struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// One of "numFmts", "fonts", "fills", "borders", "cellXfs".
struct Collection {
    std::optional<ByteRange> start_tag;
    std::vector<ByteRange> items;
    std::vector<std::string> keys;
    std::vector<std::string> added;
    std::vector<std::string> added_keys;
    std::size_t end_at = 0;
    bool self_closing = false;
};

struct Fragment; // a parsed style element with its canonical text

struct Styles {
    std::string source;
    std::string prefix;
    std::vector<std::pair<std::string, std::size_t>> sections;
    std::vector<std::pair<std::uint32_t, std::string>> numfmts;
    std::vector<std::pair<std::uint32_t, std::string>> added_numfmts;
    std::vector<Rgb> theme;
    std::vector<CellFormat> formats;
    CellFormat default_format;
    std::map<std::string, Collection, std::less<>> collections;
    std::size_t root_end = 0;

    // Malformed XML fails with "malformed workbook xml: ..."; a part without a
    // complete root element with "styles part is empty".
    static Result<Styles> parse(std::string bytes, std::vector<Rgb> theme);
    std::optional<Rgb> color(std::string_view element_xml) const;
    std::string color_element(std::string_view name, Rgb rgb) const;
    std::string element(std::string_view name, std::string_view attributes) const;
    std::optional<Fragment> fragment(std::string_view collection, std::size_t index) const;
    CellFormat resolve_index(std::size_t index) const;
    std::optional<std::string> number_format(std::optional<std::uint32_t> index) const;
    void ensure_defaults(std::string_view collection);
    // The index of the entry equal (by canonical text) to `xml`, appended when new.
    std::size_t intern(std::string_view collection, std::string_view xml);
    bool is_changed() const;
    // The part as read with the added entries spliced in and counts updated.
    Result<std::string> to_bytes() const;
};

// The 12 scheme colours in SpreadsheetML theme-index order.
Result<std::vector<Rgb>> theme_colors(std::string_view theme_part);

} // namespace core::workbook::style
