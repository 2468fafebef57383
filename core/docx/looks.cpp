/*
 * Resolves a package's styles, theme and font table into looks a renderer can use. Looks::load
 * gathers the style elements, theme fonts and document defaults; paragraph, run and table then
 * walk a based-on chain root first, and each later layer overwrites just the values it sets. A
 * table takes two steps: Looks::table collects and ranks the style's conditional parts, and
 * TableLooks::cell lays them over one grid position. A TableLooks keeps pointers into the style
 * elements and to the theme inside its Looks, so both must stay in place while it is in use.
 */
#include "core/docx/looks.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/docx/property_readers.hpp"
#include "core/package/xml.hpp"

namespace core::document::docx {
namespace {

constexpr std::string_view theme_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
constexpr std::string_view font_table_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable";
// Bounds the based-on walk. The walk starts at the style itself, so a longer chain loses its most
// distant ancestors, not its nearest ones.
constexpr std::size_t max_chain = 16;

// A missing font, script or typeface gives an empty string, which resolve later turns into none.
std::string typeface(const xml::Element* font, std::string_view script) {
    const auto* face = font ? font->child(script) : nullptr;
    return face ? std::string(face->attr("typeface").value_or("")) : std::string();
}

std::optional<std::string> non_empty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The theme reference wins over the plain name, but only when the theme resolves it. With
// asciiTheme="minorHAnsi" and no minor latin face in the theme, ascii="Arial" still gives Arial.
std::optional<Symbol> face_of(const xml::Element& fonts, const ThemeFonts& theme, std::string_view theme_attr,
                              std::string_view name_attr) {
    if (auto reference = fonts.attr(theme_attr)) {
        if (auto resolved = theme.resolve(*reference))
            return Symbol(*resolved);
    }
    if (auto name = fonts.attr(name_attr); name && !name->empty())
        return Symbol(*name);
    return std::nullopt;
}

bool is_on_default(const xml::Element& style) {
    auto value = style.attr("default");
    return value == "1" || value == "true" || value == "on";
}

// The whole string must be hex: from_chars stops at the first foreign character, so the end check
// turns down "04G0", and a value too large for unsigned comes back as an error.
std::optional<unsigned> hex_number(std::string_view digits) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The one rule of layering: an unset value lets the weaker layer show through. Where T is itself
// an optional, an explicit none counts as set and replaces what was there.
template <typename T>
void take(const std::optional<T>& over, std::optional<T>& field) {
    if (over)
        field = over;
}

// A w:shd fill: a colour, or an explicit none ("auto"); unset otherwise.
std::optional<std::optional<Rgb>> shading_fill(const xml::Element* tc_pr) {
    const auto* shd = tc_pr ? tc_pr->child("shd") : nullptr;
    auto fill = shd ? shd->attr("fill") : std::nullopt;
    if (!fill)
        return std::nullopt;
    // An explicit none has to come back as a set value, or the fill of a weaker layer would show
    // through a cell that asks for no fill.
    if (*fill == "auto")
        return std::optional<Rgb>{};
    if (auto rgb = parse_hex(*fill))
        return std::optional<Rgb>{*rgb};
    // A fill that is no colour counts as unset, so the weaker layer's fill stays.
    return std::nullopt;
}

// The named attribute wins over the bit mask, and the fallback counts only when the element gives
// neither.
bool flag(const xml::Element& look, std::string_view name, std::optional<unsigned> bits, unsigned bit, bool fallback) {
    if (auto value = look.attr(name))
        return *value == "1" || *value == "true" || *value == "on";
    return bits ? (*bits & bit) != 0 : fallback;
}

// Weakest first: column bands, row bands, first and last columns, first and last rows, then
// corners. Unknown types rank with the corners too, but applies turns them down, so they never
// reach a cell.
int region_rank(std::string_view type) {
    if (type == "band1Vert" || type == "band2Vert")
        return 0;
    if (type == "band1Horz" || type == "band2Horz")
        return 1;
    if (type == "firstCol" || type == "lastCol")
        return 2;
    if (type == "firstRow" || type == "lastRow")
        return 3;
    return 4;
}

// With is_column_region this decides which sides of a region are outer edges in cell. Corners
// match neither and count as a block of one cell.
bool is_row_region(std::string_view type) {
    return type == "firstRow" || type == "lastRow" || type == "band1Horz" || type == "band2Horz";
}

bool is_column_region(std::string_view type) {
    return type == "firstCol" || type == "lastCol" || type == "band1Vert" || type == "band2Vert";
}

} // namespace

ThemeFonts ThemeFonts::parse(const xml::Element& theme) {
    ThemeFonts out;
    const auto* elements = theme.child("themeElements");
    const auto* scheme = elements ? elements->child("fontScheme") : nullptr;
    // Without a font scheme all six faces stay empty, so each reference resolves to none and the
    // plain font names apply.
    if (!scheme)
        return out;
    const auto* major = scheme->child("majorFont");
    const auto* minor = scheme->child("minorFont");
    out.major_latin = typeface(major, "latin");
    out.major_east_asia = typeface(major, "ea");
    out.major_complex = typeface(major, "cs");
    out.minor_latin = typeface(minor, "latin");
    out.minor_east_asia = typeface(minor, "ea");
    out.minor_complex = typeface(minor, "cs");
    return out;
}

std::optional<std::string> ThemeFonts::resolve(std::string_view reference) const {
    if (reference == "majorAscii" || reference == "majorHAnsi")
        return non_empty(major_latin);
    if (reference == "majorEastAsia")
        return non_empty(major_east_asia);
    if (reference == "majorBidi")
        return non_empty(major_complex);
    if (reference == "minorAscii" || reference == "minorHAnsi")
        return non_empty(minor_latin);
    if (reference == "minorEastAsia")
        return non_empty(minor_east_asia);
    if (reference == "minorBidi")
        return non_empty(minor_complex);
    return std::nullopt;
}

// Walks the children in document order. A value that is missing or does not parse leaves the field
// as the weaker layer set it, while a toggle that is present but off stores false and so overrides
// an inherited true.
void apply_run_properties(const xml::Element& rpr, const ThemeFonts& theme, StyleLook& look) {
    for (const auto& child : rpr.elements()) {
        auto name = child.local();
        if (name == "rFonts") {
            // The high-ANSI font is asked for only when the ASCII one yields nothing by theme or
            // by name.
            take(face_of(child, theme, "asciiTheme", "ascii").or_else([&] { return face_of(child, theme, "hAnsiTheme", "hAnsi"); }),
                 look.font);
            take(face_of(child, theme, "eastAsiaTheme", "eastAsia"), look.east_asia_font);
            take(face_of(child, theme, "cstheme", "cs"), look.complex_font);
        } else if (name == "sz") {
            // Sizes are in half points, so a val of 24 gives 12 points; zero and negative sizes
            // are ignored.
            auto half_points = child.attr("val").and_then(parse_float);
            if (half_points && std::isfinite(*half_points) && *half_points > 0)
                look.size = *half_points / 2.0f;
        } else if (name == "color") {
            if (auto rgb = child.attr("val").and_then(parse_hex))
                look.color = *rgb;
        } else if (name == "kern") {
            // Unlike a size, zero is accepted here, so a style can override an inherited value
            // with it.
            auto half_points = child.attr("val").and_then(parse_float);
            if (half_points && std::isfinite(*half_points) && *half_points >= 0)
                look.kerning = *half_points / 2.0f;
        } else if (name == "b") {
            look.bold = is_on(child);
        } else if (name == "i") {
            look.italic = is_on(child);
        }
    }
}

void apply_paragraph_flow(const xml::Element& ppr, StyleLook& look) {
    // An absent element leaves the inherited choice alone; one that is present but off stores
    // false.
    if (const auto* widows = ppr.child("widowControl"))
        look.widow_control = is_on(*widows);
    if (const auto* keep = ppr.child("keepNext"))
        look.keep_with_next = is_on(*keep);
    if (const auto* contextual = ppr.child("contextualSpacing"))
        look.contextual_spacing = is_on(*contextual);
}

void apply_paragraph_properties(const xml::Element& ppr, StyleLook& look) {
    apply_paragraph_flow(ppr, look);
    const auto* spacing = ppr.child("spacing");
    if (!spacing)
        return;
    take(twips(*spacing, "before"), look.space_before);
    take(twips(*spacing, "after"), look.space_after);
    auto rule = spacing->attr("lineRule");
    // Only proportional spacing becomes a factor, in 240ths of a line: 360 gives 1.5. Under
    // another lineRule the value is no multiple of a line, so the inherited factor stays.
    if (!rule || *rule == "auto") {
        if (auto line = spacing->attr("line").and_then(parse_float); line && std::isfinite(*line) && *line > 0)
            look.line_spacing = *line / 240.0f;
    }
}

// The style name is not carried over: paragraph sets it from its own chain, not from the look
// beneath.
void overlay(const StyleLook& over, StyleLook& look) {
    take(over.space_before, look.space_before);
    take(over.space_after, look.space_after);
    take(over.line_spacing, look.line_spacing);
    take(over.size, look.size);
    take(over.color, look.color);
    take(over.font, look.font);
    take(over.east_asia_font, look.east_asia_font);
    take(over.complex_font, look.complex_font);
    take(over.bold, look.bold);
    take(over.italic, look.italic);
    take(over.kerning, look.kerning);
    take(over.widow_control, look.widow_control);
    take(over.keep_with_next, look.keep_with_next);
    take(over.contextual_spacing, look.contextual_spacing);
}

std::optional<BorderLine> border_line(const xml::Element& border) {
    auto val = border.attr("val");
    if (!val || *val == "none" || *val == "nil")
        return std::nullopt;
    BorderLine line;
    // Eighths of a point; Word draws nothing thinner than a quarter point.
    if (auto eighths = border.attr("sz").and_then(parse_float); eighths && std::isfinite(*eighths))
        line.width = std::clamp(*eighths / 8.0f, 0.25f, 12.0f);
    // With "auto" the line keeps the colour a fresh BorderLine has.
    if (auto color = border.attr("color"); color && *color != "auto")
        line.color = parse_hex(*color);
    return line;
}

// Tries the sources in order: the family, a fixed pitch, then the PANOSE digits. A family value
// not listed here, such as "auto", falls through to the next source.
std::optional<FontFamily> font_family(const xml::Element& font) {
    if (const auto* family = font.child("family")) {
        auto val = family->attr("val").value_or("");
        if (val == "roman")
            return FontFamily::Serif;
        if (val == "swiss")
            return FontFamily::Sans;
        if (val == "modern")
            return FontFamily::Mono;
        if (val == "script")
            return FontFamily::Script;
        if (val == "decorative")
            return FontFamily::Decorative;
    }
    if (const auto* pitch = font.child("pitch"); pitch && pitch->attr("val") == "fixed")
        return FontFamily::Mono;
    const auto* panose = font.child("panose1");
    auto digits = panose ? panose->attr("val").value_or("") : std::string_view();
    // PANOSE is ten bytes written as two hex digits each, hence twenty characters; with that
    // length checked, the substr calls below stay in range.
    if (digits.size() != 20)
        return std::nullopt;
    // PANOSE: family kind, serif style, weight, proportion, ...
    auto byte = [&](std::size_t index) { return hex_number(digits.substr(index * 2, 2)); };
    auto kind = byte(0), serif = byte(1), proportion = byte(3);
    if (!kind || !serif || !proportion)
        return std::nullopt;
    switch (*kind) {
    case 2:
        // Monospacing is tested before the serif style, so a fixed-width face with serifs is Mono.
        // For 020B0604020202020204 the kind is 2, the proportion 4 and the serif style 11, which
        // gives Sans.
        if (*proportion == 9)
            return FontFamily::Mono;
        if (*serif >= 2 && *serif <= 10)
            return FontFamily::Serif;
        if (*serif >= 11 && *serif <= 15)
            return FontFamily::Sans;
        return std::nullopt;
    case 3: return FontFamily::Script;
    case 4: return FontFamily::Decorative;
    default: return std::nullopt;
    }
}

TableLookFlags TableLookFlags::parse(const xml::Element* tbl_look) {
    TableLookFlags flags;
    // Without a w:tblLook the struct's own defaults hold: both bandings on, the special rows and
    // columns off.
    if (!tbl_look)
        return flags;
    // The mask fills in for attributes that are absent: "04A0" is 0x0400 + 0x0080 + 0x0020, so
    // first row and first column on and column bands off. A val that is not hex leaves the mask
    // unset.
    std::optional<unsigned> bits;
    if (auto val = tbl_look->attr("val"))
        bits = hex_number(*val);
    flags.first_row = flag(*tbl_look, "firstRow", bits, 0x0020, false);
    flags.last_row = flag(*tbl_look, "lastRow", bits, 0x0040, false);
    flags.first_column = flag(*tbl_look, "firstColumn", bits, 0x0080, false);
    flags.last_column = flag(*tbl_look, "lastColumn", bits, 0x0100, false);
    // The markup says "no banding", so the answer is turned round; with neither attribute nor mask
    // the bands are on.
    flags.row_bands = !flag(*tbl_look, "noHBand", bits, 0x0200, false);
    flags.column_bands = !flag(*tbl_look, "noVBand", bits, 0x0400, false);
    return flags;
}

void TableLooks::read_edges(const xml::Element* borders, Edges& edges) {
    if (!borders)
        return;
    for (const auto& border : borders->elements()) {
        auto name = border.local();
        // The outer optional is set even when the border is "nil", so that an explicit absence of
        // a line overrides a weaker layer's line. Sides the element does not mention stay unset.
        auto line = std::optional<std::optional<BorderLine>>(border_line(border));
        if (name == "top")
            edges.top = line;
        else if (name == "bottom")
            edges.bottom = line;
        else if (name == "left" || name == "start")
            edges.left = line;
        else if (name == "right" || name == "end")
            edges.right = line;
        else if (name == "insideH")
            edges.inside_h = line;
        else if (name == "insideV")
            edges.inside_v = line;
    }
}

bool TableLooks::applies(const Region& region, std::size_t row, std::size_t column, std::size_t span) const {
    const auto& type = region.type;
    // A merged cell counts as last when its span reaches the edge: column 2 with span 2 in a table
    // of 4 columns does.
    bool last_column = column + span >= m_columns;
    // Banding starts below the header row. With a first row asked for, row 1 is data row 0 and
    // falls in band1; without one, row 0 does. The row > 0 test keeps the unsigned subtraction
    // from wrapping.
    std::size_t data_row = row - (m_flags.first_row && row > 0 ? 1 : 0);
    std::size_t data_column = column - (m_flags.first_column && column > 0 ? 1 : 0);
    bool header_row = m_flags.first_row && row == 0;
    bool footer_row = m_flags.last_row && row + 1 == m_rows;
    bool header_column = m_flags.first_column && column == 0;
    bool footer_column = m_flags.last_column && last_column;
    if (type == "firstRow")
        return header_row;
    if (type == "lastRow")
        return footer_row;
    if (type == "firstCol")
        return header_column;
    if (type == "lastCol")
        return footer_column;
    // Header and footer rows belong to no band; of the others, even data rows take band1 and odd
    // ones band2.
    if (type == "band1Horz" || type == "band2Horz")
        return m_flags.row_bands && !header_row && !footer_row && (data_row % 2 == 0) == (type == "band1Horz");
    if (type == "band1Vert" || type == "band2Vert")
        return m_flags.column_bands && !header_column && !footer_column && (data_column % 2 == 0) == (type == "band1Vert");
    // A corner needs both its row and its column flag on, since each half is already false without
    // its flag.
    if (type == "nwCell")
        return header_row && header_column;
    if (type == "neCell")
        return header_row && footer_column;
    if (type == "swCell")
        return footer_row && header_column;
    if (type == "seCell")
        return footer_row && footer_column;
    return false;
}

// Layers from weakest to strongest: the table's borders, the whole-table fill and text, the
// regions in rank order, then the cell's own properties. Reordering these steps changes which one
// wins.
TableLooks::CellResult TableLooks::cell(std::size_t row, std::size_t column, std::size_t span,
                                        const xml::Element* tc_pr) const {
    // A span of zero would keep a cell in the last column from being seen as touching the right
    // edge.
    span = std::max<std::size_t>(span, 1);
    // The outer optional says whether a layer has spoken, the inner one whether it asked for a
    // line or a fill.
    std::optional<std::optional<BorderLine>> top, bottom, left, right;
    std::optional<std::optional<Rgb>> fill;
    // Places a set of edges drawn around a block of cells onto this cell.
    auto place = [&](const Edges& edges, bool first_row, bool last_row, bool first_column, bool last_column) {
        // A side on the block's outline takes the outer edge, any other the inside line. In a
        // table of three rows, row 1 takes insideH above and below.
        take(first_row ? edges.top : edges.inside_h, top);
        take(last_row ? edges.bottom : edges.inside_h, bottom);
        take(first_column ? edges.left : edges.inside_v, left);
        take(last_column ? edges.right : edges.inside_v, right);
    };
    bool at_top = row == 0, at_bottom = row + 1 >= m_rows, at_left = column == 0, at_right = column + span >= m_columns;
    place(m_table, at_top, at_bottom, at_left, at_right);

    CellResult out;
    out.text = m_whole_text;
    for (const auto* whole : m_whole_tc)
        take(shading_fill(whole), fill);
    for (const auto& region : m_regions) {
        if (!applies(region, row, column, span))
            continue;
        if (region.tc_pr) {
            Edges edges;
            read_edges(region.tc_pr->child("tcBorders"), edges);
            // A row region is as wide as the table, so its left and right edges show only at the
            // table's sides and insideV separates the cells between; a column region is the same
            // turned by a quarter.
            if (is_row_region(region.type))
                place(edges, true, true, at_left, at_right);
            else if (is_column_region(region.type))
                place(edges, at_top, at_bottom, true, true);
            else
                place(edges, true, true, true, true);
            take(shading_fill(region.tc_pr), fill);
        }
        if (region.p_pr)
            apply_paragraph_properties(*region.p_pr, out.text);
        if (region.r_pr)
            apply_run_properties(*region.r_pr, *m_theme, out.text);
    }
    if (tc_pr) {
        Edges own;
        read_edges(tc_pr->child("tcBorders"), own);
        // The cell is its own block, so its four outer edges apply and its inside lines play no
        // part.
        place(own, true, true, true, true);
        take(shading_fill(tc_pr), fill);
    }
    // A side no layer set and one explicitly cleared both end as no line; the difference mattered
    // only while layering.
    out.look.top = top.value_or(std::nullopt);
    out.look.bottom = bottom.value_or(std::nullopt);
    out.look.left = left.value_or(std::nullopt);
    out.look.right = right.value_or(std::nullopt);
    out.look.fill = fill.value_or(std::nullopt);
    return out;
}

Result<Looks> Looks::load(const package::Package& package, const Parts& parts) {
    Looks looks;
    for (const auto& child : parts.styles.root().elements()) {
        if (child.is("style"))
            looks.m_styles.push_back(&child);
    }
    if (auto theme_part = parts.rels.by_type(theme_type)) {
        // A theme that does not parse leaves theme references unresolved; the
        // document itself still reads.
        auto theme = Parts::optional(package, theme_part);
        // The theme has to be in place before the defaults below are applied, because
        // apply_run_properties resolves theme references at once and does not keep them for later.
        if (theme && *theme)
            looks.m_theme = ThemeFonts::parse(**theme);
    }
    if (const auto* defaults = parts.styles.root().child("docDefaults")) {
        const auto* run = defaults->child("rPrDefault");
        if (const auto* rpr = run ? run->child("rPr") : nullptr)
            apply_run_properties(*rpr, looks.m_theme, looks.m_defaults);
        const auto* paragraph = defaults->child("pPrDefault");
        if (const auto* ppr = paragraph ? paragraph->child("pPr") : nullptr)
            apply_paragraph_properties(*ppr, looks.m_defaults);
    }
    if (auto font_part = parts.rels.by_type(font_table_type)) {
        auto table = Parts::optional(package, font_part);
        if (table && *table) {
            for (const auto& font : (*table)->elements()) {
                // An entry without a name is skipped; one whose family is unknown is kept with
                // none.
                auto name = font.is("font") ? font.attr("name") : std::nullopt;
                if (name && !name->empty())
                    looks.m_fonts.push_back(FontEntry{.name = std::string(*name), .family = font_family(font)});
            }
        }
    }
    return looks;
}

std::vector<const xml::Element*> Looks::chain(std::string_view type, std::optional<std::string_view> id) const {
    // A style without a type counts as a paragraph style.
    auto type_of = [](const xml::Element& style) { return style.attr("type").value_or("paragraph"); };
    auto find = [&](std::optional<std::string_view> wanted) -> const xml::Element* {
        for (const auto* style : m_styles) {
            // With no id wanted, this looks for the type's default style. Where several styles
            // match, the first in the part wins.
            if (type_of(*style) == type && (wanted ? style->attr("styleId") == wanted : is_on_default(*style)))
                return style;
        }
        return nullptr;
    };
    // A missing or unknown id falls back to the type's default style; if there is none either, the
    // chain is empty.
    const auto* current = id ? find(id) : nullptr;
    if (!current)
        current = find(std::nullopt);
    std::vector<const xml::Element*> out;
    while (current && out.size() < max_chain) {
        out.push_back(current);
        const auto* based_on = current->child("basedOn");
        auto parent = based_on ? based_on->attr("val") : std::nullopt;
        // A parent must be named before the search: find with none would return the default style
        // and make it an ancestor of each root style. An unknown parent ends the chain.
        current = parent ? find(parent) : nullptr;
        // Stops a loop: A based on B based on A yields A and B once each.
        if (current && std::ranges::find(out, current) != out.end())
            break;
    }
    // Callers apply the list front to back, so the root ancestor has to come first for the nearer
    // styles to win.
    std::ranges::reverse(out);
    return out;
}

// The table's text look goes between the defaults and the style chain, so a paragraph style
// overrides the table style wherever it sets a value.
StyleLook Looks::paragraph(const std::optional<std::string>& style_id, const StyleLook* under) const {
    StyleLook look = m_defaults;
    if (under)
        overlay(*under, look);
    auto styles = chain("paragraph", style_id ? std::optional<std::string_view>(*style_id) : std::nullopt);
    for (const auto* style : styles) {
        if (const auto* ppr = style->child("pPr"))
            apply_paragraph_properties(*ppr, look);
        if (const auto* rpr = style->child("rPr"))
            apply_run_properties(*rpr, m_theme, look);
    }
    // After the reversal the last entry is the style itself. The default style is left unnamed in
    // the look.
    if (!styles.empty() && !is_on_default(*styles.back()))
        look.style = Symbol(styles.back()->attr("styleId").value_or(""));
    return look;
}

RunLook Looks::run(const xml::Element& leftover) const {
    // Starts empty rather than from the document defaults, so a field that stays unset means the
    // run itself says nothing about it.
    StyleLook look;
    if (const auto* style = leftover.child("rStyle")) {
        if (auto id = style->attr("val")) {
            for (const auto* link : chain("character", *id)) {
                if (const auto* rpr = link->child("rPr"))
                    apply_run_properties(*rpr, m_theme, look);
            }
        }
    }
    // Applied after the character style, so the run's direct properties win.
    apply_run_properties(leftover, m_theme, look);
    return RunLook{.bold = look.bold, .italic = look.italic, .size = look.size, .color = look.color, .font = look.font,
                   .east_asia_font = look.east_asia_font, .complex_font = look.complex_font};
}

TableLooks Looks::table(const xml::Element& tbl, std::size_t rows, std::size_t columns) const {
    TableLooks out;
    out.m_theme = &m_theme;
    out.m_rows = rows;
    out.m_columns = columns;
    const auto* tbl_pr = tbl.child("tblPr");
    const auto* style = tbl_pr ? tbl_pr->child("tblStyle") : nullptr;
    auto style_id = style ? style->attr("val") : std::nullopt;
    // A table that names no style still gets the default table style, through the fallback in
    // chain.
    for (const auto* def : chain("table", style_id)) {
        if (const auto* style_tbl_pr = def->child("tblPr"))
            TableLooks::read_edges(style_tbl_pr->child("tblBorders"), out.m_table);
        if (const auto* tc_pr = def->child("tcPr"))
            out.m_whole_tc.push_back(tc_pr);
        if (const auto* ppr = def->child("pPr"))
            apply_paragraph_properties(*ppr, out.m_whole_text);
        if (const auto* rpr = def->child("rPr"))
            apply_run_properties(*rpr, m_theme, out.m_whole_text);
        for (const auto& conditional : def->elements()) {
            if (!conditional.is("tblStylePr"))
                continue;
            out.m_regions.push_back({std::string(conditional.attr("type").value_or("")), conditional.child("tcPr"),
                                     conditional.child("rPr"), conditional.child("pPr")});
        }
    }
    // The sort must be stable: regions were added root style first, and within one rank a derived
    // style's region has to stay after its ancestor's to win.
    std::ranges::stable_sort(out.m_regions, {}, [](const TableLooks::Region& r) { return region_rank(r.type); });
    if (tbl_pr) {
        // Read into the same edges as the style's borders and after them, so the table's own sides
        // replace the style's one by one.
        TableLooks::read_edges(tbl_pr->child("tblBorders"), out.m_table);
        out.m_flags = TableLookFlags::parse(tbl_pr->child("tblLook"));
    }
    return out;
}

} // namespace core::document::docx
