// Stateless readers of single pieces of WordprocessingML property markup into
// model values. None fails: unreadable values give none or a stated default.
// Names are compared by local name; "the attribute X" is the first one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/document/model.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::docx {

// ECMA-376 transitional WordprocessingML main namespace.
inline constexpr std::string_view word_namespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// An optional sign, digits with fraction and exponent, or inf/infinity/nan in
// any case; nothing else, no spaces. Independent of the process locale.
std::optional<float> parse_float(std::string_view text);
// An optional single "+" and decimal digits within range; nothing else.
std::optional<std::uint8_t> parse_u8(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

struct StyleDef {
    std::string style_id;
    std::string name_key;
    std::optional<std::string> based_on;
    std::optional<std::pair<std::string, std::uint8_t>> numbering; // numId, ilvl
    std::optional<std::uint8_t> outline_level;
    bool character = false;

    // None for table and numbering styles and for styles without an id.
    static std::optional<StyleDef> parse(const xml::Element& style);
    friend bool operator==(const StyleDef&, const StyleDef&) = default;
};

// The name without Unicode white space, fully lower-cased ("Heading 1" gives "heading1").
std::string style_key(std::string_view name);
// On/off properties: off exactly for val "0", "off", "none", "false".
bool is_on(const xml::Element& element);
// The attribute in points (twentieths divided by 20).
std::optional<float> twips(const xml::Element& element, std::string_view attribute);

struct Indent {
    float left = 0;
    float right = 0;
    float first_line = 0; // negative hangs
    friend bool operator==(const Indent&, const Indent&) = default;
};
Indent indent_of(const xml::Element& ind);

Align read_align(std::string_view jc);
std::optional<Rgb> read_highlight(const xml::Element& run_properties);
std::optional<std::string_view> highlight_name(Rgb color);
std::optional<Rgb> parse_hex(std::string_view text);
std::pair<std::uint8_t, ListKind> level_kind(const xml::Element& lvl);
// Levels redefined by the lvlOverride children of a w:num; later entries win.
std::map<std::uint8_t, ListKind> level_overrides(const xml::Element& num);
std::optional<Role> outline_heading(const xml::Element& paragraph_properties);
std::optional<Field> field_kind(std::string_view instruction);
// "default", "first" or "even" as the reference says; "default" without one.
std::string reference_kind(const xml::Element& reference);
// A footnote without a type or typed "normal" (not a separator).
bool is_regular_note(const xml::Element& element);

} // namespace core::document::docx
