/*
 * Turns OpenDocument style markup into typed properties and answers lookups over them. build
 * collects the font faces of every root before it registers styles, because read_text_props turns
 * face names into families while an entry is parsed. Lookups follow parent links through chain,
 * which lists the named style first; resolve_with and span overlay that list backwards so the
 * nearest style wins. A length, colour or percentage that does not parse becomes an unset
 * optional, which overlay skips, so an ancestor's value shows through. For output, strip_modeled
 * keeps the markup the parsed properties do not cover, and the formatters write text that the
 * parsers read back.
 */
#include "core/odt/styles.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/text/ascii.hpp"

namespace core::document::odt {
namespace {

constexpr std::size_t chain_cap = 16;

std::string_view trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Anything unrecognised gives false rather than unset, so it still overrides a bold parent. "700"
// is true; "500", "bolder" and "+700" are false. An empty value does not parse as a count, so
// front() is not reached for it.
std::optional<bool> weight_bold(std::string_view value) {
    if (value == "bold")
        return true;
    if (value == "normal")
        return false;
    auto number = parse_count(value, UINT32_MAX);
    if (number && value.front() != '+')
        return *number >= 600;
    return false;
}

// Only the first word decides, so the size in "super 58%" is ignored. A percentage is judged by
// its sign: "33% 58%" is superscript, "-33% 58%" subscript, "0% 100%" baseline. Unknown words also
// give baseline, so a present attribute replaces an inherited position.
std::optional<std::uint8_t> text_position(std::string_view value) {
    auto word = trim(value);
    if (auto blank = word.find_first_of(" \t\n\r"); blank != std::string_view::npos)
        word = word.substr(0, blank);
    if (word == "super")
        return superscript;
    if (word == "sub")
        return subscript;
    word = trim(word);
    if (word.ends_with('%')) {
        if (auto number = parse_number(trim(word.substr(0, word.size() - 1)))) {
            double factor = *number / 100.0;
            return factor > 0 ? superscript : factor < 0 ? subscript : baseline;
        }
    }
    return baseline;
}

// Gives a factor, so "115%" becomes 1.15. A value without the percent sign, such as "normal" or
// "14pt", gives none and leaves the line spacing unset.
std::optional<float> percentage(std::string_view value) {
    auto text = trim(value);
    if (!text.ends_with('%'))
        return std::nullopt;
    auto number = parse_number(trim(text.substr(0, text.size() - 1)));
    if (!number)
        return std::nullopt;
    return static_cast<float>(*number / 100.0);
}

void read_text_props(const xml::Element& properties, const std::unordered_map<std::string, std::string>& fonts,
                     TextProps& props) {
    // A face name takes precedence over fo:font-family. One that no face declares is used as the
    // family itself, and one declared with an empty family leaves the font unset without trying
    // fo:font-family.
    if (auto name = properties.qattr("style:font-name")) {
        auto found = fonts.find(std::string(*name));
        std::string family = found != fonts.end() ? found->second : std::string(*name);
        if (!family.empty())
            props.font = Symbol(family);
    } else if (auto family = properties.qattr("fo:font-family")) {
        auto name = family_name(*family);
        if (!name.empty())
            props.font = Symbol(name);
    }
    if (auto weight = properties.qattr("fo:font-weight"))
        props.bold = weight_bold(*weight);
    if (auto style = properties.qattr("fo:font-style"))
        props.italic = *style != "normal";
    // Any line style but "none" counts as on, so "dotted" becomes a plain underline here.
    // modeled_text accepts only "none" and "solid", so strip_modeled still keeps the original
    // "dotted".
    if (auto underline = properties.qattr("style:text-underline-style"))
        props.underline = *underline != "none";
    if (auto strike = properties.qattr("style:text-line-through-style"))
        props.strike = *strike != "none";
    if (auto size = properties.qattr("fo:font-size"))
        props.size = parse_length(*size);
    if (auto color = properties.qattr("fo:color"))
        props.color = parse_color(*color);
    if (auto highlight = properties.qattr("fo:background-color"))
        props.highlight = parse_color(*highlight);
    if (auto position = properties.qattr("style:text-position"))
        props.vertical = text_position(*position);
}

void read_paragraph_props(const xml::Element& properties, StyleProps& props) {
    if (auto align = properties.qattr("fo:text-align")) {
        // "start", "left" and unknown values end up as Left, which is a set value and so overrides
        // a parent's alignment.
        props.align = *align == "center"                    ? Align::Center
                      : (*align == "end" || *align == "right") ? Align::Right
                      : *align == "justify"                  ? Align::Justify
                                                             : Align::Left;
    }
    // Any other value, such as "auto", stores an explicit false, which cancels a page break set by
    // a parent style. An absent attribute leaves the parent's break in force.
    if (auto value = properties.qattr("fo:break-before"))
        props.break_before = *value == "page";
    if (auto value = properties.qattr("fo:break-after"))
        props.break_after = *value == "page";
    if (auto value = properties.qattr("fo:line-height"))
        props.line_spacing = percentage(*value);
    if (auto value = properties.qattr("fo:margin-top"))
        props.space_before = parse_length(*value);
    if (auto value = properties.qattr("fo:margin-bottom"))
        props.space_after = parse_length(*value);
    if (auto value = properties.qattr("fo:margin-left"))
        props.indent_left = parse_length(*value);
    if (auto value = properties.qattr("fo:margin-right"))
        props.indent_right = parse_length(*value);
    if (auto value = properties.qattr("fo:text-indent"))
        props.first_line_indent = parse_length(*value);
    if (auto value = properties.qattr("fo:border-bottom"))
        props.border_bottom = *value != "none";
}

// The test is for presence, not truth: a stored false or zero replaces the earlier value, and only
// an unset optional leaves it alone.
template <typename T>
void overlay(std::optional<T>& into, const std::optional<T>& from) {
    if (from)
        into = from;
}

// A new character property must be added here to be inherited at all. The code flag is left out
// because span sets it from style names rather than from parsed properties.
void overlay_text(TextProps& into, const TextProps& from) {
    overlay(into.size, from.size);
    overlay(into.font, from.font);
    overlay(into.color, from.color);
    overlay(into.highlight, from.highlight);
    overlay(into.bold, from.bold);
    overlay(into.italic, from.italic);
    overlay(into.underline, from.underline);
    overlay(into.strike, from.strike);
    overlay(into.vertical, from.vertical);
}

void overlay_all(StyleProps& into, const StyleProps& from) {
    overlay_text(into.text, from.text);
    overlay(into.line_spacing, from.line_spacing);
    overlay(into.space_before, from.space_before);
    overlay(into.space_after, from.space_after);
    overlay(into.indent_left, from.indent_left);
    overlay(into.indent_right, from.indent_right);
    overlay(into.first_line_indent, from.first_line_indent);
    overlay(into.break_before, from.break_before);
    overlay(into.break_after, from.break_after);
    overlay(into.border_bottom, from.border_bottom);
    overlay(into.align, from.align);
}

// index counts from zero, while the placeholders in the label count from one. register_style uses
// this for both outline levels and numbered list levels.
LevelNumber level_number(const xml::Element& level, std::size_t index) {
    LevelNumber number;
    if (auto format = level.attr("num-format")) {
        static constexpr std::pair<std::string_view, NumberStyle> styles[] = {
            {"1", NumberStyle::Decimal},    {"a", NumberStyle::LowerLetter}, {"A", NumberStyle::UpperLetter},
            {"i", NumberStyle::LowerRoman}, {"I", NumberStyle::UpperRoman},  {"", NumberStyle::None},
            {full_width_format, NumberStyle::FullWidthDecimal}, {full_width_format_wide, NumberStyle::FullWidthDecimal},
        };
        // A format that matches no entry leaves style unset, which differs from NumberStyle::None:
        // None still receives a label below, an unset style does not.
        for (auto [text, style] : styles) {
            if (*format == text)
                number.style = style;
        }
    }
    auto prefix = level.attr("num-prefix").value_or("");
    auto suffix = level.attr("num-suffix").value_or("");
    // Upper levels' numbers shown before this level's own ("1.2."), each followed by ".".
    std::string uppers;
    // The level counted from one, held at 9 so that a placeholder is a single digit; index 9
    // therefore also writes %9.
    auto own = std::min<std::size_t>(index, 8) + 1;
    // The start is clamped so it cannot fall below level 1. At index 2, own is 3: two display
    // levels start k at 2 and give "%2.", while five are cut to two upper levels and give
    // "%1.%2.". A count above 10 does not parse and is treated as absent.
    if (auto shown = level.attr("display-levels").and_then([](std::string_view t) { return parse_count(t, 10); }); shown && *shown > 1) {
        for (std::size_t k = own - std::min<std::size_t>(*shown - 1, own - 1); k < own; ++k)
            uppers += fmt::format("%{}.", k);
    }
    // A level without a number shows just its prefix and suffix. Otherwise a label is stored only
    // when it differs from the plain number and point: "(" and ")" at index 0 give "(%1)", while a
    // lone "." suffix with no prefix or upper levels leaves the label unset.
    if (number.style == NumberStyle::None)
        number.label = std::string(prefix) + std::string(suffix);
    else if (number.style && (!prefix.empty() || suffix != "." || !uppers.empty()))  // the model writes "." after a number of itself
        number.label = fmt::format("{}{}%{}{}", prefix, uppers, own, suffix);
    // The cap equals the largest 32-bit value, so the cast cannot truncate. Text that does not
    // parse counts from 1.
    if (auto start = level.attr("start-value"))
        number.start = static_cast<std::uint32_t>(parse_count(*start, UINT32_MAX).value_or(1));
    return number;
}

} // namespace

StyleSheet StyleSheet::build(const std::vector<const xml::Element*>& roots) {
    StyleSheet sheet;
    // This pass must finish before styles are registered: each entry stores the resolved family,
    // so a face added afterwards would not change it. When two roots declare the same face name,
    // the later one wins.
    for (const auto* root : roots) {
        if (const auto* decls = root->child("font-face-decls")) {
            for (auto& [name, family] : font_faces(*decls))
                sheet.m_fonts[name] = family;
        }
    }
    for (const auto* root : roots) {
        for (const auto& container : root->elements()) {
            bool automatic = container.is("automatic-styles");
            if (!automatic && !container.is("styles"))
                continue;
            for (const auto& style : container.elements())
                sheet.register_style(style, automatic);
        }
    }
    return sheet;
}

// Handles three kinds of element and ignores the rest, as well as styles that lack a name or
// family. Registering the same key again replaces the earlier entry, so a content part's style
// overrides one of the same family and name from the styles part.
void StyleSheet::register_style(const xml::Element& element, bool automatic) {
    if (element.is("style")) {
        auto name = element.attr("name");
        auto family = element.attr("family");
        if (!name || !family)
            return;
        StyleEntry entry;
        // The element is kept beside the parsed properties because role_of, role_style,
        // column_widths and master_page read attributes and children from it that StyleProps does
        // not hold.
        entry.element = element;
        entry.automatic = automatic;
        if (auto parent = element.attr("parent-style-name"))
            entry.parent = std::string(*parent);
        if (const auto* text = element.child("text-properties"))
            read_text_props(*text, m_fonts, entry.props.text);
        if (const auto* paragraph = element.child("paragraph-properties"))
            read_paragraph_props(*paragraph, entry.props);
        // The family is part of the key, so a text style and a paragraph style may share a name.
        // Map nodes do not move, so pointers handed out by get and chain survive later insertions.
        m_styles.insert_or_assign(std::pair{std::string(*family), std::string(*name)}, std::move(entry));
    } else if (element.is("outline-style")) {
        ListNumbers numbers{};
        for (const auto& level : element.elements()) {
            // Levels 1 to 10 map to slots 0 to 9. A missing, zero or larger level is skipped here,
            // unlike in list styles, where a missing or zero level falls to the first slot.
            auto index = level.attr("level").and_then([](std::string_view t) { return parse_count(t, list_levels); });
            if (level.is("outline-level-style") && index && *index >= 1)
                numbers[*index - 1] = level_number(level, *index - 1);
        }
        // A later outline style replaces the former one whole; levels are not merged.
        m_outline = numbers;
    } else if (element.is("list-style")) {
        auto name = element.attr("name");
        if (!name)
            return;
        ListKinds kinds;
        // Levels the style leaves out read as bullets. The defined array records which ones were
        // really given, so nested_kind can tell a stated bullet from this default.
        kinds.fill(ListKind::Bullet);
        ListNumbers numbers{};
        std::array<bool, list_levels> defined{};
        for (const auto& level : element.elements()) {
            ListKind kind;
            if (level.is("list-level-style-number"))
                kind = ListKind::Numbered;
            else if (level.is("list-level-style-bullet") || level.is("list-level-style-image"))
                kind = ListKind::Bullet;
            else
                continue;
            std::size_t index = 0;
            // The wide cap matters: "11" must parse to index 10 so the bound check below drops it.
            // With a cap of list_levels it would fail to parse and overwrite level 0, where
            // missing, zero and unreadable levels go. "3" gives index 2.
            if (auto text = level.attr("level"); text && !text->empty() && text->front() != '+') {
                if (auto number = parse_count(*text, UINT64_MAX))
                    index = *number == 0 ? 0 : *number - 1;
            }
            if (index < list_levels) {
                kinds[index] = kind;
                defined[index] = true;
                if (kind == ListKind::Numbered)
                    numbers[index] = level_number(level, index);
            }
        }
        // The three maps are written together under one name; nested_kind needs both the kinds and
        // the defined flags to answer.
        m_list_styles.insert_or_assign(std::string(*name), kinds);
        m_list_numbers.insert_or_assign(std::string(*name), numbers);
        m_list_given.insert_or_assign(std::string(*name), defined);
    }
}

const StyleEntry* StyleSheet::get(std::string_view family, std::string_view name) const {
    auto found = m_styles.find(std::pair{std::string(family), std::string(name)});
    return found == m_styles.end() ? nullptr : &found->second;
}

// Lists the named style first, then its ancestors within the same family. Without include_common
// the walk stops at the first common style, so nothing beyond it is reached. An unknown name gives
// an empty list, an unknown parent ends it, and a style that is its own parent appears 16 times.
std::vector<const StyleEntry*> StyleSheet::chain(std::string_view family, std::string_view name,
                                                 bool include_common) const {
    std::vector<const StyleEntry*> out;
    const StyleEntry* entry = get(family, name);
    while (entry && out.size() < chain_cap) {
        if (!include_common && !entry->automatic)
            break;
        out.push_back(entry);
        if (!entry->parent)
            break;
        entry = get(family, *entry->parent);
    }
    return out;
}

StyleProps StyleSheet::resolve_with(std::optional<std::string_view> name, bool include_common) const {
    StyleProps props;
    if (!name)
        return props;
    auto entries = chain("paragraph", *name, include_common);
    // Farthest ancestor first. If the named style sets 14pt and its parent sets 12pt and bold, the
    // parent is laid down first and the result is 14pt and bold.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        overlay_all(props, (*it)->props);
    return props;
}

// Starts from the surrounding properties and lays only automatic styles over them; a common text
// style contributes nothing but the code flag. That flag is only ever turned on here, so a span
// nested in code stays code.
TextProps StyleSheet::span(std::string_view name, TextProps inherited) const {
    auto entries = chain("text", name, false);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        overlay_text(inherited, (*it)->props.text);
    if (is_code_text_style(name))
        inherited.code = true;
    // Looks through common styles too, to catch an automatic style derived from the code style.
    // The parent is compared by name, so it need not be registered itself.
    for (const auto* entry : chain("text", name, true))
        if (entry->parent && is_code_text_style(*entry->parent))
            inherited.code = true;
    return inherited;
}

// The nearest match in the chain decides, so an automatic paragraph style derived from "Title" is
// a title. Names are read from registered entries, so an unregistered name yields the normal role.
// Headings are not recognised from styles here.
Role StyleSheet::role_of(std::optional<std::string_view> name) const {
    if (!name)
        return Role::normal();
    for (const auto* entry : chain("paragraph", *name, true)) {
        auto own = entry->element.attr("name");
        if (own == "Title")
            return Role::title();
        if (own == "Quotations")
            return Role::quote();
        if (own == "Preformatted_20_Text")
            return Role::code();
    }
    return Role::normal();
}

std::string StyleSheet::role_style(const Role& role) const {
    switch (role.kind) {
    case Role::Kind::Normal: return "Standard";
    case Role::Kind::Title: return "Title";
    case Role::Kind::Quote: return "Quotations";
    case Role::Kind::Code: return "Preformatted_20_Text";
    case Role::Kind::Heading: break;
    }
    auto level = std::to_string(role.level);
    auto wanted = "Heading_20_" + level;
    std::vector<std::string_view> names;
    // Looks for a common paragraph style that declares this outline level. The conventional name
    // wins at once; otherwise the alphabetically first candidate is taken, and with no candidate
    // the conventional name is returned although no such style was found.
    for (const auto& [key, entry] : m_styles) {
        if (key.first != "paragraph" || entry.automatic || entry.element.attr("default-outline-level") != level)
            continue;
        if (key.second == wanted)
            return wanted;
        names.push_back(key.second);
    }
    if (names.empty())
        return wanted;
    return std::string(*std::ranges::min_element(names));
}

// All or nothing: a single column without a readable width, or a total above max_table_columns,
// gives an empty result instead of a partial list. A "2cm" column repeated three times adds three
// entries of about 56.69 points.
std::vector<float> StyleSheet::column_widths(const std::vector<const xml::Element*>& columns) const {
    std::vector<float> widths;
    std::size_t total = 0;
    for (const auto* column : columns) {
        auto name = column->attr("style-name");
        const StyleEntry* entry = name ? get("table-column", *name) : nullptr;
        const xml::Element* properties = entry ? entry->element.child("table-column-properties") : nullptr;
        auto width_text = properties ? properties->qattr("style:column-width") : std::nullopt;
        auto width = width_text ? parse_length(*width_text) : std::nullopt;
        if (!width)
            return {};
        // A repeat count above max_table_columns does not parse and counts as 1. The running total
        // is checked before the insert, so widths cannot grow beyond the limit.
        std::uint64_t repeat = 1;
        if (auto text = column->attr("number-columns-repeated"))
            repeat = parse_count(*text, max_table_columns).value_or(1);
        total += repeat;
        if (total > max_table_columns)
            return {};
        widths.insert(widths.end(), repeat, *width);
    }
    return widths;
}

std::optional<std::string> StyleSheet::master_page(const xml::Element* element) const {
    if (!element)
        return std::nullopt;
    auto family = element->is("table") ? "table" : "paragraph";
    auto name = element->attr("style-name");
    if (!name)
        return std::nullopt;
    // The nearest style that carries the attribute decides. An empty value there ends the search
    // with none instead of falling through to a parent.
    for (const auto* entry : chain(family, *name, true)) {
        if (auto master = entry->element.attr("master-page-name")) {
            if (master->empty())
                return std::nullopt;
            return std::string(*master);
        }
    }
    return std::nullopt;
}

const ListNumbers* StyleSheet::list_numbers(std::string_view name) const {
    auto found = m_list_numbers.find(std::string(name));
    return found == m_list_numbers.end() ? nullptr : &found->second;
}

// Unlike list_style, this tells given levels from defaulted ones. Levels past the last are treated
// as the last.
std::optional<ListKind> StyleSheet::nested_kind(std::string_view name, std::size_t level) const {
    const auto* kinds = list_style(name);
    auto given = m_list_given.find(std::string(name));
    if (!kinds || given == m_list_given.end())
        return std::nullopt;
    level = std::min(level, list_levels - 1);
    const auto& defined = given->second;
    // Widens the search one step at a time, upper level first. For level 2 with 1 and 3 given,
    // both lie at distance 1 and level 1 wins; with 0 and 3 given, level 3 is nearer. The level >=
    // d test keeps the unsigned subtraction from wrapping.
    for (std::size_t d = 0; d < list_levels; ++d) {
        if (level >= d && defined[level - d])
            return (*kinds)[level - d];
        if (level + d < list_levels && defined[level + d])
            return (*kinds)[level + d];
    }
    // Reached only when the style gives no level at all, so this is the bullet default.
    return (*kinds)[level];
}

const ListKinds* StyleSheet::list_style(std::string_view name) const {
    auto found = m_list_styles.find(std::string(name));
    return found == m_list_styles.end() ? nullptr : &found->second;
}

std::string family_name(std::string_view value) {
    // The list is cut before trimming, and blanks go before quotes, since a blank outside a quote
    // would otherwise hide it. Without a comma the whole value is used.
    auto text = value.substr(0, value.find(','));
    text = trim(text);
    while (!text.empty() && (text.front() == '\'' || text.front() == '"'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\'' || text.back() == '"'))
        text.remove_suffix(1);
    return std::string(text);
}

std::vector<std::pair<std::string, std::string>> font_faces(const xml::Element& decls) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& face : decls.elements()) {
        if (!face.is("font-face"))
            continue;
        auto name = face.attr("name");
        if (!name)
            continue;
        auto family = face.attr("font-family");
        // A face without a family attribute stands for its own name.
        out.emplace_back(std::string(*name), family ? family_name(*family) : std::string(*name));
    }
    return out;
}

std::optional<double> parse_number(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    // from_chars does not accept a leading "+", so the sign is taken off by hand. A second sign is
    // refused, or "+-5" would pass as -5.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return std::nullopt;
    }
    // Only digits, a point and an exponent: from_chars alone would take "inf" and "nan".
    if (!std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }))
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be consumed: "1-2" passes the character check above but stops after the
    // 1 and is refused. A value too large for a double, such as "1e999", gives an error as well.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// The cap is inclusive. A minus sign, a second "+", trailing characters and values beyond 64 bits
// all give none. Callers that must refuse a leading "+" check for it themselves.
std::optional<std::uint64_t> parse_count(std::string_view text, std::uint64_t cap) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > cap)
        return std::nullopt;
    return value;
}

// A unit is required, so a bare "12" or "0" gives none. Blanks before the unit are allowed and
// suffixes are case-sensitive. "1.27cm" gives 36 points and "2pc" gives 24.
std::optional<float> parse_length(std::string_view value) {
    struct Unit {
        std::string_view suffix;
        double factor;
    };
    static constexpr Unit units[] = {{"pt", 1.0},          {"pc", 12.0},          {"in", 72.0},
                                     {"cm", 72.0 / 2.54}, {"mm", 7.2 / 2.54}, {"px", 0.75}};
    auto text = trim(value);
    if (text.size() < 2)
        return std::nullopt;
    for (const auto& unit : units) {
        if (!text.ends_with(unit.suffix))
            continue;
        if (auto number = parse_number(trim(text.substr(0, text.size() - unit.suffix.size())))) {
            auto points = static_cast<float>(*number * unit.factor);
            // Checked after narrowing, because a finite double can still overflow a float.
            if (std::isfinite(points))
                return points;
        }
    }
    return std::nullopt;
}

// The text must be exactly seven characters with no surrounding blanks, so "transparent" gives
// none. In "#1a2b3c" the first pair is 1 and 10, which makes 1 * 16 + 10 = 26 for red.
std::optional<Rgb> parse_color(std::string_view value) {
    if (value.size() != 7 || value[0] != '#')
        return std::nullopt;
    int digits[6];
    for (int i = 0; i < 6; ++i) {
        digits[i] = text::hex_digit(value[static_cast<std::size_t>(i) + 1]);
        if (digits[i] < 0)
            return std::nullopt;
    }
    return Rgb{static_cast<std::uint8_t>(digits[0] * 16 + digits[1]), static_cast<std::uint8_t>(digits[2] * 16 + digits[3]),
               static_cast<std::uint8_t>(digits[4] * 16 + digits[5])};
}

// Tells strip_modeled which attributes to drop, so it must stay in step with read_text_props: a
// value accepted here disappears from the kept markup.
bool modeled_text(std::string_view name, std::string_view value) {
    if (name == "fo:font-size")
        return parse_length(value).has_value();
    if (name == "fo:font-weight") {
        if (value == "bold" || value == "normal" || value == "400")
            return true;
        auto number = parse_count(value, UINT32_MAX);
        // "500" reads as not bold but is not covered by that flag, so it is kept; "700" is dropped
        // as bold.
        return number && value.front() != '+' && *number >= 600;
    }
    if (name == "style:text-underline-style" || name == "style:text-line-through-style")
        return value == "none" || value == "solid";
    // Dropped whatever their value, including names read_text_props does not read, such as the
    // asian and complex variants.
    static constexpr std::string_view always[] = {
        "fo:color", "fo:font-style", "fo:font-family", "fo:background-color", "officeooo:rsid",
        "officeooo:paragraph-rsid", "style:font-name", "style:font-pitch", "style:font-charset",
        "style:font-style-name", "style:font-family-generic", "style:font-style-asian", "style:font-style-complex",
        "style:font-weight-asian", "style:font-weight-complex", "style:text-position", "style:text-underline-width",
        "style:text-underline-color", "style:text-line-through-type"};
    return std::ranges::find(always, name) != std::end(always);
}

// The paragraph counterpart, paired with read_paragraph_props. Lengths and line heights are
// dropped only if they parse, so a line height of "normal" is kept. fo:border-bottom is read into
// a flag but not listed here, so its full text is kept.
bool modeled_paragraph(std::string_view name, std::string_view value) {
    if (name == "fo:text-align" || name == "fo:break-before" || name == "fo:break-after")
        return true;
    if (name == "fo:margin-top" || name == "fo:margin-bottom" || name == "fo:margin-left" || name == "fo:margin-right"
        || name == "fo:text-indent")
        return parse_length(value).has_value();
    if (name == "fo:line-height")
        return percentage(value).has_value();
    return false;
}

xml::Element strip_modeled(const xml::Element& style) {
    xml::Element copy = style;
    std::erase_if(copy.attrs, [](const xml::Attribute& attr) {
        return attr.name == "style:name" || attr.name == "style:family" || attr.name == "style:display-name"
            || attr.name == "style:parent-style-name";
    });
    for (auto& child : copy.elements_mut()) {
        if (child.is("paragraph-properties"))
            std::erase_if(child.attrs, [](const xml::Attribute& attr) { return modeled_paragraph(attr.name, attr.value); });
        else if (child.is("text-properties"))
            std::erase_if(child.attrs, [](const xml::Attribute& attr) { return modeled_text(attr.name, attr.value); });
    }
    // Must follow the attribute removal, which is what empties the property elements. One that
    // still has children stays, and text nodes are not touched.
    std::erase_if(copy.children, [](const xml::Node& node) {
        const auto* element = node.element();
        return element && element->attrs.empty() && element->children.empty();
    });
    return copy;
}

std::string format_number(float value) {
    // Also catches negative zero, which to_chars would write as "-0".
    if (value == 0)
        return "0";
    // Large enough for fixed notation at both extremes: the largest float takes 39 digits, and the
    // smallest positive one takes 47 characters.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc{})
        return "0";
    return std::string(buffer, end);
}

std::string points(float value) { return format_number(value) + "pt"; }

// The inverse of parse_color: 26, 43, 60 gives "#1a2b3c", with each channel padded to two digits.
std::string color_text(Rgb color) { return fmt::format("#{:02x}{:02x}{:02x}", color.red, color.green, color.blue); }

} // namespace core::document::odt
