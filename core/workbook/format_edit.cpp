/*
 * Turns a format change on cells or columns into style records and hands back their indexes. The
 * workbook methods ask for the edit each cell or column needs, and derive applies it to a parsed
 * copy of the record in use. Derive enters the changed font, fill or border first, then the cell
 * record that points to it, so records other cells share are not altered. The parsed format list
 * must grow with the cell records, because the workbook methods look up a derived index in it
 * right after. Reading a format back goes from the cell, or the column when the cell has no
 * record, to that same list.
 */
#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "core/workbook/numfmt.hpp"
#include "core/workbook/style.hpp"
#include "core/workbook/workbook.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace style {
namespace {

// The rank of a font's child element: "b" gives 0, "color" 10. An unknown name gets 15, one past
// the table, so it sorts behind the known ones instead of being lost.
std::size_t font_order(std::string_view name) {
    static constexpr std::string_view order[] = {"b",       "i",  "strike", "condense", "extend",
                                                 "outline", "shadow", "u", "vertAlign", "sz",
                                                 "color",   "name",   "family", "charset", "scheme"};
    for (std::size_t i = 0; i < std::size(order); ++i)
        if (order[i] == name)
            return i;
    return std::size(order);
}

// Any other child ranks 3 and so goes last.
std::size_t xf_order(std::string_view name) {
    return name == "alignment" ? 0 : name == "protection" ? 1 : name == "extLst" ? 2 : 3;
}

// The sort must be stable: children of equal rank, such as several unknown ones, keep the order
// they had.
template <typename Order>
void sort_children(Fragment& fragment, Order order) {
    std::ranges::stable_sort(fragment.children, {}, [&](const auto& child) { return order(child.first); });
}

// A side is on only if it has a style other than "none"; an empty element counts as off. The text
// is cut after the first '>' so that attributes of the nested color element are not looked at.
bool side_on(const std::optional<std::string>& side) {
    if (!side)
        return false;
    const auto style = scan::attr(side->substr(0, side->find('>') + 1), "style");
    return style && *style != "none";
}

// Folds A to Z only; other bytes must match exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

// Indexed by the enumerator's number, so the codes must stand in the order of the enumerators.
std::string_view preset_code(NumberFormat preset) {
    static constexpr std::string_view codes[] = {"General", "#,##0.00", "0.00%", "#,##0 \"so'm\"", "dd.mm.yyyy"};
    return codes[static_cast<std::size_t>(preset)];
}

namespace number_format {
// A missing code counts as General. Case does not matter, so "DD.MM.YYYY" is still the date
// preset, but any other difference, even a space, gives no preset.
std::optional<NumberFormat> of(const std::optional<std::string>& code) {
    const std::string_view text = code ? std::string_view(*code) : "General";
    for (auto preset : {NumberFormat::General, NumberFormat::Number, NumberFormat::Percent, NumberFormat::Currency,
                        NumberFormat::Date})
        if (equal_ignoring_case(text, preset_code(preset)))
            return preset;
    return std::nullopt;
}
} // namespace number_format

// One index runs through the file's records and then the added ones: with 3 items and 2 added,
// index 4 is added[1]. An index past both, such as 9, falls back to the first record, and only an
// empty collection fails. The lookup is dereferenced unchecked, so ensure_defaults has to come
// first.
Result<Fragment> Styles::base_fragment(std::string_view collection, std::size_t index) {
    ensure_defaults(collection);
    const Collection& c = collections.find(collection)->second;
    std::string_view text;
    const auto item = [&](std::size_t i) {
        const ByteRange& range = c.items[i];
        return std::string_view(source).substr(range.start, range.end - range.start);
    };
    if (index < c.items.size())
        text = item(index);
    else if (index - c.items.size() < c.added.size())
        text = c.added[index - c.items.size()];
    else if (!c.items.empty())
        text = item(0);
    else if (!c.added.empty())
        text = c.added.front();
    else
        return fail(CoreError::convert("style record is missing"));
    return Fragment::parse(text);
}

// Points the record at a changed copy of its font. The old child is removed before the new one is
// added, so the font never holds two of a kind; without an element the edit is a plain removal. A
// missing or unreadable fontId starts from font 0.
Result<void> Styles::edit_font(Fragment& xf, std::string_view child, std::optional<std::string> element) {
    Fragment font = TRY(base_fragment("fonts", number(xf.attribute("fontId")).value_or(0)));
    font.without(child);
    if (element)
        font.children.emplace_back(std::string(child), std::move(*element));
    // The new child was appended at the end, while the file format expects a fixed order.
    sort_children(font, font_order);
    const std::size_t id = intern("fonts", font.render());
    return xf.set_attributes({{"fontId", std::to_string(id)}, {"applyFont", "1"}});
}

// Looks for an id in three steps: a built-in one, one already listed for this code, then a new
// one.
std::uint32_t Styles::format_id(std::string_view code) {
    // A built-in id the file redefines with another code would show that code.
    const auto redefined = [&](std::uint32_t id) {
        const auto other = [&](const auto& entry) { return entry.first == id && entry.second != code; };
        return std::ranges::any_of(numfmts, other) || std::ranges::any_of(added_numfmts, other);
    };
    // The currency ids show the reader's own currency: a dollar code stays written out.
    const auto local_currency = [](std::uint32_t id) { return id >= 5 && id <= 8; };
    // Ids below 164 are kept for built-in formats; custom ones start at 164.
    for (std::uint32_t id = 0; id < 164; ++id)
        if (numfmt::builtin(id) == code && !redefined(id) && !local_currency(id))
            return id;
    for (const auto* list : {&numfmts, &added_numfmts})
        for (const auto& [id, existing] : *list)
            if (existing == code)
                return id;
    // One past the highest id in use, with gaps left alone: ids 164 and 170 give 171. The sum is
    // made in 64 bits so that the largest id plus one does not wrap to 0.
    std::uint64_t next = 164;
    for (const auto* list : {&numfmts, &added_numfmts})
        for (const auto& entry : *list)
            next = std::max<std::uint64_t>(next, std::uint64_t(entry.first) + 1);
    const auto id = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, 0xFFFFFFFFu));
    added_numfmts.emplace_back(id, std::string(code));
    return id;
}

// Returns the index of the record that shows the edit on top of `current`. An empty result means
// the cell needs no style of its own. The case numbers are positions in the edit's variant, so
// reordering its alternatives means renumbering them here, in edit_key's callers and in cell_edit.
Result<std::optional<std::uint32_t>> Styles::derive(std::optional<std::uint32_t> current, const CellEdit& edit) {
    Fragment xf = TRY(base_fragment("cellXfs", current.value_or(0)));
    // Taken before any edit, to tell at the end whether the edit changed anything.
    const std::string before = TRY(xf.essence());
    switch (edit.value.index()) {
    case 0:
    case 1: {
        // Bold and italic differ only in the child's name: its presence turns the style on, its
        // absence off.
        const bool on = edit.value.index() == 0 ? std::get<0>(edit.value) : std::get<1>(edit.value);
        const std::string_view name = edit.value.index() == 0 ? "b" : "i";
        TRY(edit_font(xf, name, on ? std::optional(element(name, "")) : std::nullopt));
        break;
    }
    case 2: {
        const auto& color = std::get<2>(edit.value);
        TRY(edit_font(xf, "color", color ? std::optional(color_element("color", *color)) : std::nullopt));
        break;
    }
    case 3: {
        // Without a color the cell goes back to fill 0, the empty fill.
        std::size_t id = 0;
        // A solid pattern is painted in its foreground color, so the cell's color goes there,
        // opaque: 255, 192, 0 becomes FFFFC000. The prefix is the one the style elements carry, so
        // "x:" gives "<x:fill>".
        if (const auto& color = std::get<3>(edit.value))
            id = intern("fills",
                        fmt::format("<{0}fill><{0}patternFill patternType=\"solid\"><{0}fgColor rgb=\"FF{1:02X}{2:02X}{3:02X}\"/>"
                                    "<{0}bgColor indexed=\"64\"/></{0}patternFill></{0}fill>",
                                    prefix, color->r, color->g, color->b));
        TRY(xf.set_attributes({{"fillId", std::to_string(id)}, {"applyFill", "1"}}));
        break;
    }
    case 4: {
        Fragment alignment;
        // Starts from the existing element so that its other settings, such as wrapping or
        // vertical alignment, survive a change of the horizontal one.
        if (auto existing = Fragment::child(xf.children, "alignment")) {
            alignment = TRY(Fragment::parse(*existing));
        } else {
            alignment.open = "<" + prefix + "alignment";
            alignment.name = prefix + "alignment";
        }
        std::optional<std::string> horizontal;
        if (const auto& align = std::get<4>(edit.value))
            horizontal = *align == CellAlign::Left ? "left" : *align == CellAlign::Center ? "center" : "right";
        TRY(alignment.set_attributes({{"horizontal", horizontal}}));
        xf.without("alignment");
        // An alignment with neither attributes nor children left is dropped rather than written
        // empty.
        if (Fragment::has_attributes(alignment.open) || !alignment.children.empty())
            xf.children.emplace_back("alignment", alignment.render());
        sort_children(xf, xf_order);
        TRY(xf.set_attributes({{"applyAlignment", "1"}}));
        break;
    }
    case 5: {
        const std::uint32_t id = format_id(preset_code(std::get<5>(edit.value)));
        TRY(xf.set_attributes({{"numFmtId", std::to_string(id)}, {"applyNumberFormat", "1"}}));
        break;
    }
    case 7:
        TRY(xf.set_attributes(
            {{"quotePrefix", std::get<7>(edit.value).on ? std::optional<std::string>("1") : std::nullopt}}));
        break;
    // Borders, alternative 6. With `replace` the asked sides decide alone; without it they are
    // added to those already on. A cell with a top border that is asked for left only ends with
    // both, or with left alone under `replace`.
    default: {
        const auto& wanted = std::get<6>(edit.value);
        Fragment border = TRY(base_fragment("borders", number(xf.attribute("borderId")).value_or(0)));
        static constexpr std::string_view sides[] = {"left", "right", "top", "bottom"};
        const bool asked[] = {wanted.left, wanted.right, wanted.top, wanted.bottom};
        std::vector<std::pair<std::string, std::string>> children;
        const auto copy = [&](std::string_view name) {
            if (auto text = Fragment::child(border.children, name))
                children.emplace_back(std::string(name), std::move(*text));
        };
        // The list is rebuilt in the order the file format expects, so these copies must stay
        // around the loop as they are.
        copy("start");
        copy("end");
        for (std::size_t s = 0; s < 4; ++s) {
            const auto existing = Fragment::child(border.children, sides[s]);
            const bool now = side_on(existing);
            const bool on = wanted.replace ? asked[s] : now || asked[s];
            std::string text;
            if (!on)
                text = element(sides[s], "");
            else if (now)
                text = *existing;
            else
                text = fmt::format("<{0}{1} style=\"thin\"><{0}color indexed=\"64\"/></{0}{1}>", prefix, sides[s]);
            children.emplace_back(std::string(sides[s]), std::move(text));
        }
        // Neither the asked sides nor `replace` touch the diagonal.
        if (auto diagonal = Fragment::child(border.children, "diagonal"))
            children.emplace_back("diagonal", std::move(*diagonal));
        else
            children.emplace_back("diagonal", element("diagonal", ""));
        copy("vertical");
        copy("horizontal");
        border.children = std::move(children);
        const std::size_t id = intern("borders", border.render());
        TRY(xf.set_attributes({{"borderId", std::to_string(id)}, {"applyBorder", "1"}}));
        break;
    }
    }
    // An edit without effect, such as bold on a bold cell, keeps the index and adds no cell
    // record.
    if (TRY(xf.essence()) == before)
        return current;
    const std::size_t n = intern("cellXfs", xf.render());
    const Collection& xfs = collections.find("cellXfs")->second;
    // Keeps `formats` parallel to the cell records, file's first, then added, so that the returned
    // index can be looked up at once.
    for (std::size_t i = formats.size(); i < xfs.items.size() + xfs.added.size(); ++i)
        formats.push_back(resolve_index(i));
    // Record 0 is what a cell without a style starts from, so such a cell can stay without one.
    if (!current && n == 0)
        return std::optional<std::uint32_t>();
    return std::optional(static_cast<std::uint32_t>(n));
}

} // namespace style

namespace {

// The variant in the top byte, its payload below: equal keys, equal edits.
std::uint64_t edit_key(const style::CellEdit& edit) {
    // Optional values need a mark for being set: bit 24 tells black from no color, and the added 1
    // tells the first alignment from none. Borders take five bits, so left and bottom without
    // `replace` give 9.
    std::uint64_t payload = std::visit(
        [](const auto& value) -> std::uint64_t {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                return value;
            else if constexpr (std::is_same_v<T, std::optional<style::Rgb>>)
                return value ? (1u << 24) | (value->r << 16) | (value->g << 8) | value->b : 0;
            else if constexpr (std::is_same_v<T, std::optional<style::CellAlign>>)
                return value ? 1 + std::uint64_t(*value) : 0;
            else if constexpr (std::is_same_v<T, style::NumberFormat>)
                return std::uint64_t(value);
            else if constexpr (std::is_same_v<T, style::CellEdit::QuotePrefix>)
                return value.on;
            else
                return value.left | value.right << 1 | value.top << 2 | value.bottom << 3 | value.replace << 4;
        },
        edit.value);
    // The payload reaches bit 24 at most, far below the index at bit 56.
    return std::uint64_t(edit.value.index()) << 56 | payload;
}

} // namespace

namespace {

// The edit one cell of the range gets; an outline depends on where it stands.
style::CellEdit cell_edit(const style::FormatChange& change, const CellRange& range, std::uint32_t row,
                          std::uint32_t column) {
    style::CellEdit edit;
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            using F = style::FormatChange;
            // Each change maps to the alternative that derive and edit_key expect under that
            // number. For an outline, a single-cell range gets all four sides, and an inner cell
            // asks for none and, without `replace`, keeps the borders it has.
            if constexpr (std::is_same_v<T, F::Bold>)
                edit.value.emplace<0>(c.on);
            else if constexpr (std::is_same_v<T, F::Italic>)
                edit.value.emplace<1>(c.on);
            else if constexpr (std::is_same_v<T, F::FontColor>)
                edit.value.emplace<2>(c.color);
            else if constexpr (std::is_same_v<T, F::Fill>)
                edit.value.emplace<3>(c.color);
            else if constexpr (std::is_same_v<T, F::Align>)
                edit.value.emplace<4>(c.align);
            else if constexpr (std::is_same_v<T, F::Format>)
                edit.value.emplace<5>(c.preset);
            else if (c.choice == style::BorderChoice::Outline)
                edit.value.emplace<6>(style::CellEdit::Borders{
                    column == range.start.column, column == range.end.column, row == range.start.row,
                    row == range.end.row, false});
            else {
                // Any choice but Outline and All asks for no side; with `replace` on, that clears
                // all four.
                const bool all = c.choice == style::BorderChoice::All;
                edit.value.emplace<6>(style::CellEdit::Borders{all, all, all, all, true});
            }
        },
        change.value);
    return edit;
}

} // namespace

Result<void> Workbook::apply_format(std::size_t sheet, const CellRange& range, const style::FormatChange& change) {
    TRY(cell::checked_range(range));
    if (sheet >= sheets.size())
        return fail(CoreError::convert(fmt::format("sheet {} does not exist", sheet)));
    // The cache lives for one call. An outline around 100 by 100 cells of one style has nine
    // distinct edits, four corners, four edges and the inside, so derive runs nine times for
    // 10,000 cells.
    Sheet& target = sheets[sheet];
    // Keyed by (current index or -1, the edit): derive runs once per pair.
    std::map<std::pair<std::int64_t, std::uint64_t>, std::optional<std::uint32_t>> cache;
    for (std::uint32_t row = range.start.row; row <= range.end.row; ++row) {
        for (std::uint32_t column = range.start.column; column <= range.end.column; ++column) {
            const style::CellEdit edit = cell_edit(change, range, row, column);
            const Cell* cell = target.cell({row, column});
            const std::optional<std::uint32_t> current = cell ? cell->style : std::nullopt;
            const std::uint64_t key = edit_key(edit);
            // The -1 keeps a cell without a style apart from one that names record 0.
            const std::pair<std::int64_t, std::uint64_t> cache_key{current ? std::int64_t(*current) : -1, key};
            auto found = cache.find(cache_key);
            if (found == cache.end())
                found = cache.emplace(cache_key, TRY(styles.derive(current, edit))).first;
            const std::optional<std::uint32_t> derived = found->second;
            if (derived) {
                // A cell whose style does not change is not restyled.
                if (current != derived) {
                    const style::CellFormat& format =
                        *derived < styles.formats.size() ? styles.formats[*derived] : styles.default_format;
                    target.restyle(row, column, derived, format.number_format);
                }
            } else if (current) {
                target.restyle(row, column, std::nullopt, styles.default_format.number_format);
            }
        }
    }
    modified = true;
    return {};
}

Result<void> Workbook::format_columns(std::size_t sheet, std::uint32_t first, std::uint32_t last,
                                      const style::FormatChange& change) {
    if (sheet >= sheets.size())
        return fail(CoreError::convert(fmt::format("sheet {} does not exist", sheet)));
    if (first > last || last >= structure::column_limit)
        return fail(CoreError::convert("column out of range"));
    // Borders belong to the cells where the used area ends, not to a column.
    if (std::holds_alternative<style::FormatChange::Borders>(change.value))
        return {};
    Sheet& target = sheets[sheet];
    // The range and row 0 only fill cell_edit's parameters: they matter for outlines alone, and
    // borders have already returned.
    const CellRange whole{{0, first}, {structure::row_limit - 1, last}};
    for (std::uint32_t column = first; column <= last; ++column) {
        const std::optional<std::uint32_t> current = target.column_style(column);
        const std::optional<std::uint32_t> derived = TRY(styles.derive(current, cell_edit(change, whole, 0, column)));
        // Only a column whose style differs is entered as an edit; cells with records of their own
        // are not visited.
        if (derived != current)
            target.column_style_edits.insert_or_assign(column, derived);
    }
    modified = true;
    return {};
}

// Returns a reference into the styles, so do not hold it across an edit: derive may append to that
// list.
const style::CellFormat& Workbook::format_at(std::size_t sheet, CellRef ref) const {
    if (sheet >= sheets.size())
        return styles.default_format;
    // A cell without a record shows its column's style.
    const Cell* cell = sheets[sheet].cell(ref);
    // A cell that has a record but no style does not fall through to its column; it shows the
    // default format.
    const std::optional<std::uint32_t> style =
        cell ? std::optional<std::uint32_t>(cell->style) : sheets[sheet].column_style(ref.column);
    // An index past the known formats also gives the default.
    if (style && *style < styles.formats.size())
        return styles.formats[*style];
    return styles.default_format;
}

} // namespace core::workbook
