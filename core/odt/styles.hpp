// The style index of one OpenDocument text: automatic and common styles with
// their parent chains, list styles and font faces, and the value parsers the
// reader and writer share. It only interprets markup; it never fails.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/document/model.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::odt {

// Character properties a style chain may set; unset means "says nothing".
struct TextProps {
    std::optional<float> size;
    std::optional<Symbol> font;
    std::optional<Rgb> color;
    std::optional<Rgb> highlight;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strike;
    std::optional<std::uint8_t> vertical;
    std::optional<bool> code;  // a span of the code character style
    friend bool operator==(const TextProps&, const TextProps&) = default;
};

struct StyleProps {
    TextProps text;
    std::optional<float> line_spacing;
    std::optional<float> space_before;
    std::optional<float> space_after;
    std::optional<float> indent_left;
    std::optional<float> indent_right;
    std::optional<float> first_line_indent;
    std::optional<bool> break_before;
    std::optional<bool> break_after;
    std::optional<bool> border_bottom;
    std::optional<Align> align;
};

struct StyleEntry {
    xml::Element element;
    std::optional<std::string> parent;
    StyleProps props;
    bool automatic = false;
};

inline constexpr std::size_t list_levels = 10;
// The num-format of full-width digits as office suites write it; older files write the digits full-width.
inline constexpr std::string_view full_width_format = "1, 2, 3, ...";
inline constexpr std::string_view full_width_format_wide = "\uFF11, \uFF12, \uFF13, ...";
using ListKinds = std::array<ListKind, list_levels>;

// How a numbered level of a list style counts and writes its number.
struct LevelNumber {
    std::optional<NumberStyle> style;  // from style:num-format; none when absent or unknown
    std::optional<std::string> label;  // "%N" between style:num-prefix and style:num-suffix
    std::uint32_t start = 1;           // text:start-value
};
using ListNumbers = std::array<LevelNumber, list_levels>;

// Common and automatic styles never change while the sheet lives; the writer
// only adds to it. Parent chains are cut at 16 entries (this also ends loops).
class StyleSheet {
public:
    // Roots in order: the styles part's first, then the content part's.
    static StyleSheet build(const std::vector<const xml::Element*>& roots);

    void register_style(const xml::Element& element, bool automatic);
    const StyleEntry* get(std::string_view family, std::string_view name) const;
    std::vector<const StyleEntry*> chain(std::string_view family, std::string_view name, bool include_common) const;
    StyleProps resolve_with(std::optional<std::string_view> name, bool include_common) const;
    TextProps span(std::string_view name, TextProps inherited) const;
    Role role_of(std::optional<std::string_view> name) const;
    std::string role_style(const Role& role) const;
    std::vector<float> column_widths(const std::vector<const xml::Element*>& columns) const;
    std::optional<std::string> master_page(const xml::Element* element) const;

    const ListKinds* list_style(std::string_view name) const;
    // The kind a nested list that names this style shows at `level`: a level
    // the style leaves out takes the kind of the nearest one it gives,
    // shallower first, as converters give only the first level of such a
    // style. None for an unknown style.
    std::optional<ListKind> nested_kind(std::string_view name, std::size_t level) const;
    const ListNumbers* list_numbers(std::string_view name) const;
    // How headings outside lists number themselves (text:outline-style); none without one.
    const ListNumbers* outline_numbers() const { return m_outline ? &*m_outline : nullptr; }
    std::unordered_map<std::string, std::string>& fonts() { return m_fonts; }

private:
    std::map<std::pair<std::string, std::string>, StyleEntry, std::less<>> m_styles;
    std::unordered_map<std::string, ListKinds> m_list_styles;
    std::unordered_map<std::string, ListNumbers> m_list_numbers;
    std::optional<ListNumbers> m_outline;
    std::unordered_map<std::string, std::array<bool, list_levels>> m_list_given;
    std::unordered_map<std::string, std::string> m_fonts;
};

// The family of a font face list ("'DejaVu Sans', sans-serif" gives DejaVu Sans).
std::string family_name(std::string_view value);
// (face name, family) of each style:font-face of a font-face-decls element.
std::vector<std::pair<std::string, std::string>> font_faces(const xml::Element& decls);
// A length in points; pt, pc, in, cm, mm and px only, never inf or nan.
std::optional<float> parse_length(std::string_view value);
// "#rrggbb" in either case.
std::optional<Rgb> parse_color(std::string_view value);
// A decimal number (optional sign and exponent), finite only.
std::optional<double> parse_number(std::string_view text);
// An unsigned decimal with an optional leading "+"; none above `cap`.
std::optional<std::uint64_t> parse_count(std::string_view text, std::uint64_t cap);

// What of a style element the document model does not hold.
xml::Element strip_modeled(const xml::Element& style);

// The text style of inline code this writer adds ("Source Text"); a
// converter's "Source_Text" reads as code too.
inline constexpr std::string_view code_text_style = "Source_20_Text";
inline bool is_code_text_style(std::string_view name) { return name == code_text_style || name == "Source_Text"; }
bool modeled_text(std::string_view name, std::string_view value);
bool modeled_paragraph(std::string_view name, std::string_view value);

// The shortest text that reads back as the same float, never in exponent form.
std::string format_number(float value);
// format_number followed by "pt".
std::string points(float value);
// "#" and six lower-case hex digits.
std::string color_text(Rgb color);

} // namespace core::document::odt
