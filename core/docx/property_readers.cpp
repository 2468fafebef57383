/*
 * Turns attribute text and small property elements of WordprocessingML into typed values: numbers,
 * lengths, colors, alignment, styles, list levels and field kinds. The functions share no changing
 * state and answer unusable input with an empty optional or a default, not with an error. Element
 * readers fetch text by attribute or through child_val and pass numbers to strict parsers that
 * refuse trailing characters. Lengths go through twips, which also keeps out values that are not
 * finite.
 */
#include "core/docx/property_readers.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace core::document::docx {
namespace {

// Folds only A to Z, whatever the locale; other bytes must be equal as they are.
bool ascii_iequals(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Empty both when the child is absent and when it has no val, so a caller cannot tell the two
// apart. The view owns no text, which is why StyleDef::parse copies what it keeps.
std::optional<std::string_view> child_val(const xml::Element& element, std::string_view child) {
    const auto* found = element.child(child);
    return found ? found->attr("val") : std::nullopt;
}

struct NamedColor {
    std::string_view name;
    Rgb rgb;
};

// Searched both ways, by name in read_highlight and by color in highlight_name. Names and colors
// each occur once, so a name turned into a color and back is the same name.
constexpr NamedColor highlight_colors[] = {
    {"yellow", {0xFF, 0xFF, 0x00}},     {"green", {0x00, 0xFF, 0x00}},     {"cyan", {0x00, 0xFF, 0xFF}},
    {"magenta", {0xFF, 0x00, 0xFF}},    {"blue", {0x00, 0x00, 0xFF}},      {"red", {0xFF, 0x00, 0x00}},
    {"darkBlue", {0x00, 0x00, 0x80}},   {"darkCyan", {0x00, 0x80, 0x80}},  {"darkGreen", {0x00, 0x80, 0x00}},
    {"darkMagenta", {0x80, 0x00, 0x80}}, {"darkRed", {0x80, 0x00, 0x00}},  {"darkYellow", {0x80, 0x80, 0x00}},
    {"darkGray", {0x80, 0x80, 0x80}},   {"lightGray", {0xC0, 0xC0, 0xC0}}, {"black", {0x00, 0x00, 0x00}},
    {"white", {0xFF, 0xFF, 0xFF}},
};

template <typename T>
std::optional<T> parse_unsigned(std::string_view text) {
    // from_chars takes no plus sign, so one is removed first. "+5" gives 5, while "++5" and "-5"
    // give nothing.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fit the type and use up the whole text: as a std::uint8_t, both "256" and
    // "12x" give nothing rather than a wrapped or partial value.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// The sign is taken off first and put back at the end, so the parsing between sees only the
// magnitude and a second sign is refused. Infinity and NaN are valid results here; a caller that
// needs a finite number must test for it, as twips does.
std::optional<float> parse_float(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    if (ascii_iequals(text, "inf") || ascii_iequals(text, "infinity"))
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    if (ascii_iequals(text, "nan"))
        return std::numeric_limits<float>::quiet_NaN();
    // from_chars would also take "infinity" spellings and hex; those are handled
    // above or refused by the digit check.
    if (!(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // A result out of range is let through when the whole text was read, because it is still a
    // well-formed number; it gets its value below.
    if (end != text.data() + text.size() || (error != std::errc{} && error != std::errc::result_out_of_range))
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Beyond double: a negative exponent underflows to 0, a positive one overflows.
        auto exponent = text.find_first_of("eE");
        // "1e-999" has a minus after the e and becomes 0; "1e999" has none and becomes infinity.
        bool tiny = exponent != std::string_view::npos && text.substr(exponent + 1).starts_with('-');
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    // Converting a double outside float's range is undefined, so the limit is tested before the
    // cast: "1e39" gives infinity and "-1e39" negative infinity.
    float narrowed = std::fabs(value) > std::numeric_limits<float>::max()
        ? std::numeric_limits<float>::infinity()
        : static_cast<float>(std::fabs(value));
    return negative ? -narrowed : narrowed;
}

std::optional<std::uint8_t> parse_u8(std::string_view text) { return parse_unsigned<std::uint8_t>(text); }
std::optional<std::uint64_t> parse_u64(std::string_view text) { return parse_unsigned<std::uint64_t>(text); }

// Only paragraph and character styles are taken, and a style without a type counts as a paragraph
// style. A styleId is required; the other fields may be missing. Numbering is set only when a
// numId is present, and a missing or unreadable ilvl then means level 0.
std::optional<StyleDef> StyleDef::parse(const xml::Element& style) {
    auto type = style.attr("type");
    if (type && *type != "paragraph" && *type != "character")
        return std::nullopt;
    auto id = style.attr("styleId");
    if (!id)
        return std::nullopt;
    StyleDef def;
    def.style_id = *id;
    def.character = type == "character";
    def.name_key = style_key(child_val(style, "name").value_or(""));
    if (auto based_on = child_val(style, "basedOn"))
        def.based_on = std::string(*based_on);
    if (const auto* ppr = style.child("pPr")) {
        // Stored without an upper limit: 9 is kept here, while outline_heading refuses it.
        if (auto outline = child_val(*ppr, "outlineLvl"))
            def.outline_level = parse_u8(*outline);
        if (const auto* num_pr = ppr->child("numPr")) {
            if (auto num_id = child_val(*num_pr, "numId")) {
                auto level = child_val(*num_pr, "ilvl");
                def.numbering = std::pair{std::string(*num_id), level ? parse_u8(*level).value_or(0) : std::uint8_t{0}};
            }
        }
    }
    return def;
}

// Makes style names comparable by dropping white space and case: "Heading 1" and "heading1" both
// give "heading1". The root locale keeps the result independent of the user's language, since
// Turkish rules, for one, lower "I" to another letter.
std::string style_key(std::string_view name) {
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE))
            kept.append(c);
        // Steps by whole code points, one or two UTF-16 units, so a surrogate pair is never split.
        i += U16_LENGTH(c);
    }
    kept.toLower(icu::Locale::getRoot());
    std::string out;
    kept.toUTF8String(out);
    return out;
}

// A property element without a val is on, and so is one with any value other than these four.
bool is_on(const xml::Element& element) {
    auto val = element.attr("val");
    if (!val)
        return true;
    return *val != "0" && *val != "off" && *val != "none" && *val != "false";
}

std::optional<float> twips(const xml::Element& element, std::string_view attribute) {
    auto value = element.attr(attribute);
    if (!value)
        return std::nullopt;
    // Only finite lengths: NaN or infinite values would reach layout and export.
    auto number = parse_float(*value);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    // A twip is a twentieth of a point: "1440" gives 72 points.
    return *number / 20.0f;
}

Indent indent_of(const xml::Element& ind) {
    Indent indent;
    // The start and end names are tried only when left or right is missing or unreadable.
    indent.left = twips(ind, "left").or_else([&] { return twips(ind, "start"); }).value_or(0.0f);
    indent.right = twips(ind, "right").or_else([&] { return twips(ind, "end"); }).value_or(0.0f);
    // A readable hanging indent wins over firstLine, even when it is 0, and is stored as a
    // negative first line. With left 720 and hanging 360 the result is left 36 and first line -18.
    if (auto hanging = twips(ind, "hanging"))
        indent.first_line = -*hanging;
    else
        indent.first_line = twips(ind, "firstLine").value_or(0.0f);
    return indent;
}

// Any value not listed, "left" and "start" among them, gives Left.
Align read_align(std::string_view jc) {
    if (jc == "center")
        return Align::Center;
    if (jc == "right" || jc == "end")
        return Align::Right;
    if (jc == "both" || jc == "justify" || jc == "distribute")
        return Align::Justify;
    return Align::Left;
}

std::optional<Rgb> read_highlight(const xml::Element& run_properties) {
    // A highlight element settles the answer even when its name is not in the table: the shading
    // is then not looked at, and the result is empty.
    if (const auto* highlight = run_properties.child("highlight")) {
        auto val = highlight->attr("val");
        for (const auto& color : highlight_colors) {
            if (val && color.name == *val)
                return color.rgb;
        }
        return std::nullopt;
    }
    if (const auto* shading = run_properties.child("shd")) {
        // A fill such as "auto" is not six hex digits, so it gives no color.
        if (auto fill = shading->attr("fill"))
            return parse_hex(*fill);
    }
    return std::nullopt;
}

// Only an exact match has a name; there is no search for the nearest color.
std::optional<std::string_view> highlight_name(Rgb color) {
    for (const auto& named : highlight_colors) {
        if (named.rgb == color)
            return named.name;
    }
    return std::nullopt;
}

// Takes exactly six hex digits, in either case and without a leading "#": "FF8000" gives 255, 128,
// 0. Both digits of a pair are checked before from_chars, which therefore cannot fail, so its
// result is not tested.
std::optional<Rgb> parse_hex(std::string_view text) {
    if (text.size() != 6)
        return std::nullopt;
    std::uint8_t parts[3];
    for (int i = 0; i < 3; ++i) {
        auto pair = text.substr(static_cast<std::size_t>(i) * 2, 2);
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return std::nullopt;
        std::from_chars(pair.data(), pair.data() + 2, parts[i], 16);
    }
    return Rgb{parts[0], parts[1], parts[2]};
}

// A missing numFmt and the format "none" both count as bullet, so only a level with some other
// format is numbered. A missing or unreadable ilvl means level 0, and the level is not limited
// here.
std::pair<std::uint8_t, ListKind> level_kind(const xml::Element& lvl) {
    auto level = lvl.attr("ilvl").and_then(parse_u8).value_or(0);
    auto format = child_val(lvl, "numFmt");
    bool bullet = !format || *format == "bullet" || *format == "none";
    return {level, bullet ? ListKind::Bullet : ListKind::Numbered};
}

// An override that only restarts the count has no lvl child and is left out. The level is read
// from that child, not from the lvlOverride around it, and the last entry for a level wins.
std::map<std::uint8_t, ListKind> level_overrides(const xml::Element& num) {
    std::map<std::uint8_t, ListKind> out;
    for (const auto& child : num.elements()) {
        if (!child.is("lvlOverride"))
            continue;
        if (const auto* lvl = child.child("lvl")) {
            auto [level, kind] = level_kind(*lvl);
            out[level] = kind;
        }
    }
    return out;
}

// Levels count from 0 and are folded into three headings: 0 gives heading 1, 1 gives heading 2,
// and 2 to 8 give heading 3. From 9 up the paragraph is no heading.
std::optional<Role> outline_heading(const xml::Element& paragraph_properties) {
    auto level = child_val(paragraph_properties, "outlineLvl").and_then(parse_u8);
    if (!level || *level >= 9)
        return std::nullopt;
    return Role::heading(static_cast<std::uint8_t>(*level == 0 ? 1 : *level == 1 ? 2 : 3));
}

// Looks only at the first word, whatever its case, so switches after it do not matter: " page \*
// MERGEFORMAT" is a page field. The whole word must match, so "PAGEREF" is not one.
std::optional<Field> field_kind(std::string_view instruction) {
    auto text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(instruction.data(), static_cast<std::int32_t>(instruction.size())));
    std::int32_t start = 0;
    // The bounds are tested before each character is read. Blank text leaves start equal to end,
    // and the empty word matches neither name.
    while (start < text.length() && u_isUWhiteSpace(text.char32At(start)))
        start += U16_LENGTH(text.char32At(start));
    std::int32_t end = start;
    while (end < text.length() && !u_isUWhiteSpace(text.char32At(end)))
        end += U16_LENGTH(text.char32At(end));
    std::string word;
    text.tempSubStringBetween(start, end).toUTF8String(word);
    if (ascii_iequals(word, "PAGE"))
        return Field::Page;
    if (ascii_iequals(word, "NUMPAGES"))
        return Field::NumPages;
    return std::nullopt;
}

// A reference that states no type counts as "default", so the caller can compare types without a
// case for a missing one.
std::string reference_kind(const xml::Element& reference) {
    return std::string(reference.attr("type").value_or("default"));
}

// A footnote without a type is regular; one with a type other than "normal", such as a separator,
// is not, nor is an element of another name.
bool is_regular_note(const xml::Element& element) {
    if (!element.is("footnote"))
        return false;
    auto type = element.attr("type");
    return !type || *type == "normal";
}

} // namespace core::document::docx
