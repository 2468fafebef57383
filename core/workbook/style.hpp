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
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::workbook::scan {
struct Event;
}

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
    // Typed with a leading apostrophe (quotePrefix): the text shows without
    // it and edits with it.
    bool quote_prefix = false;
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

using AttributeEdits = std::vector<std::pair<std::string, std::optional<std::string>>>;

// One style element as text: its start tag and its direct children.
struct Fragment {
    // The start tag normalised, without ">" or "/": `<xf numFmtId="0" fontId="1"`.
    std::string open;
    // The qualified name as written, prefix included.
    std::string name;
    // (local name, XML text byte for byte) of each child element, in order.
    std::vector<std::pair<std::string, std::string>> children;

    // "empty style record" without an element; malformed XML fails.
    static Result<Fragment> parse(std::string_view xml);
    std::string render() const;
    // The unescaped value of an unprefixed attribute of the element.
    std::optional<std::string> attribute(std::string_view attribute_name) const;
    // Replaces in place, drops (no value) or appends; unchanged on failure.
    Result<void> set_attributes(const AttributeEdits& edits);
    // The canonical text without the five "apply" flags.
    Result<std::string> essence() const;
    static std::optional<std::string> child(const std::vector<std::pair<std::string, std::string>>& children,
                                            std::string_view local_name);
    void without(std::string_view local_name);
    // Whether anything follows the element name in `open`.
    static bool has_attributes(std::string_view open);
};

// A key that ignores attribute order, prefixes, quoting and layout; the
// markers read before a fault when the XML is malformed.
std::string canonical(std::string_view xml);

// canonical() and Fragment::parse() fed with the events of a walk that
// reads more than the one element: `depth` counts from the element, and
// event offsets index `xml`.
class CanonicalKey {
public:
    void add(const scan::Event& event, std::size_t depth);
    std::string take() && { return std::move(m_key); }

private:
    std::string m_key;
    std::string m_text;
    std::vector<std::size_t> m_ends;
    std::vector<std::string_view> m_attributes;
};
class FragmentBuilder {
public:
    void add(const scan::Event& event, std::size_t depth, std::string_view xml);
    Result<Fragment> finish() &&;
    const std::optional<std::string_view>& root() const { return m_root; }
    const std::vector<std::pair<std::string, std::string>>& children() const { return m_fragment.children; }

private:
    std::optional<std::string_view> m_root;
    Fragment m_fragment;
    std::string m_child_name;
    std::size_t m_child_start = 0;
};
// A SpreadsheetML boolean: absent, empty and anything but "false"/"0" are true.
bool flag(std::optional<std::string_view> value);
// "{p}" replaced by the prefix (with its ":").
std::string with_prefix(std::string_view pattern, std::string_view prefix);
// A non-negative decimal, white space and a leading "+" allowed.
std::optional<std::uint32_t> number(std::optional<std::string_view> text);

// The format bar's number-format presets.
enum class NumberFormat : std::uint8_t { General, Number, Percent, Currency, Date };
std::string_view preset_code(NumberFormat preset);
namespace number_format {
// The preset whose code equals `code` ignoring ASCII case; no code is General.
std::optional<NumberFormat> of(const std::optional<std::string>& code);
} // namespace number_format

enum class BorderChoice : std::uint8_t { All, Outline, None };

// One request of the format bar.
struct FormatChange {
    struct Bold { bool on; };
    struct Italic { bool on; };
    struct FontColor { std::optional<Rgb> color; };
    struct Fill { std::optional<Rgb> color; };
    struct Align { std::optional<CellAlign> align; };
    struct Format { NumberFormat preset; };
    struct Borders { BorderChoice choice; };
    std::variant<Bold, Italic, FontColor, Fill, Align, Format, Borders> value;
};

// The edit applied to one cell: a change, or the sides of a border edit.
struct CellEdit {
    struct Borders {
        bool left = false;
        bool right = false;
        bool top = false;
        bool bottom = false;
        bool replace = false; // sides not listed are cleared
        friend auto operator<=>(const Borders&, const Borders&) = default;
    };
    struct QuotePrefix {
        bool on = false;
        friend auto operator<=>(const QuotePrefix&, const QuotePrefix&) = default;
    };
    // Bold, italic, font colour, fill, alignment, preset, borders, quote prefix.
    std::variant<bool, bool, std::optional<Rgb>, std::optional<Rgb>, std::optional<CellAlign>, NumberFormat, Borders,
                 QuotePrefix>
        value;
    friend bool operator==(const CellEdit&, const CellEdit&) = default;
};

// What a cell format names, all its resolved look depends on.
struct XfRefs {
    std::uint32_t numfmt = 0;
    std::uint32_t font = 0;
    std::uint32_t fill = 0;
    std::uint32_t border = 0;
    // The alignment child's horizontal attribute.
    std::optional<std::string> horizontal;
    bool quote_prefix = false;

    static XfRefs of(const Fragment& xf);
    // Read from a start tag whose four ids are written plainly; none otherwise.
    static std::optional<XfRefs> plain(std::string_view tag,
                                       const std::vector<std::pair<std::string, std::string>>& children);
    friend auto operator<=>(const XfRefs&, const XfRefs&) = default;
};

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
    // Where a root written as one empty tag starts: added collections need it opened.
    std::optional<std::size_t> empty_root_start;

    // Malformed XML fails with "malformed workbook xml: ..."; a part without a
    // complete root element with "styles part is empty".
    static Result<Styles> parse(std::string bytes, std::vector<Rgb> theme);
    std::optional<Rgb> color(std::string_view element_xml) const;
    std::string color_element(std::string_view name, Rgb rgb) const;
    std::string element(std::string_view name, std::string_view attributes) const;
    std::optional<Fragment> fragment(std::string_view collection, std::size_t index) const;
    CellFormat resolve_index(std::size_t index) const;
    CellFormat resolve(const XfRefs& xf) const;
    std::optional<std::string> number_format(std::optional<std::uint32_t> index) const;
    void ensure_defaults(std::string_view collection);
    // The index of the entry equal (by canonical text) to `xml`, appended when new.
    std::size_t intern(std::string_view collection, std::string_view xml);
    // The canonical key of each entry the part holds, read at the first call:
    // only interning needs them, and a part of many entries opens faster without.
    const std::vector<std::string>& keys(std::string_view collection);
    bool keys_read = false;
    bool is_changed() const;
    // The part as read with the added entries spliced in and counts updated.
    Result<std::string> to_bytes() const;

    // The cell format `current` (none: index 0) changed by the edit and
    // interned; `current` itself when nothing but apply flags would change.
    Result<std::optional<std::uint32_t>> derive(std::optional<std::uint32_t> current, const CellEdit& edit);
    Result<void> edit_font(Fragment& xf, std::string_view child, std::optional<std::string> element);
    // The entry at the index, else the collection's first; "style record is missing".
    Result<Fragment> base_fragment(std::string_view collection, std::size_t index);
    // A built-in id, a file or added id of that code, else a new id from 164.
    std::uint32_t format_id(std::string_view code);
};

// The 12 scheme colours in SpreadsheetML theme-index order.
Result<std::vector<Rgb>> theme_colors(std::string_view theme_part);

} // namespace core::workbook::style
