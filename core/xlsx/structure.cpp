/*
 * Works out what inserting or removing rows or columns on one sheet does to the workbook's parts.
 * Small functions move an index, cell, span or textual area; rewrite_part walks a part's XML, asks
 * them about each element it knows, and feeds the replacements to a Rewriter. Workbook's two entry
 * points share walk_structure, which covers the existing sheets and the workbook part, then looks
 * for charts and pivot caches that refer to the shifted sheet. Anything that cannot be carried
 * along yields a ShiftBlocker, and the first one found ends the work with no parts returned.
 * Without an output map the same walk only checks.
 */
#include "core/xlsx/xlsx.hpp"

#include <algorithm>
#include <limits>

#include "core/workbook/formula/formula.hpp"
#include "core/workbook/names.hpp"

namespace core::workbook {
namespace structure {

namespace {

// One past the last shifted index, computed in 64 bits and capped at the 32-bit maximum, so that a
// huge count cannot wrap to a small end.
std::uint32_t reach(const Shift& shift) {
    std::uint64_t end = std::uint64_t(shift.at) + shift.count;
    return end > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max() : std::uint32_t(end);
}

// A plain substring test on folded text. It can say yes too often, as for a sheet "Data" in a
// formula naming "MyData", which suits its use as a cautious fallback for text the formula code
// could not read.
bool mentions_text(std::string_view text, std::string_view sheet) {
    return names::fold(text).find(names::fold(sheet)) != std::string::npos;
}

} // namespace

// Unreadable text from another sheet passes unchanged if it does not mention the shifted one. On
// the shifted sheet itself it blocks, because its references need not name the sheet.
std::variant<std::string, ShiftBlocker> Target::formula(std::string_view text, bool own) const {
    if (auto rewritten = formula::restructure(text, own, sheet, shift))
        return std::move(*rewritten);
    if (!own && !mentions_text(text, sheet))
        return std::string(text);
    return ShiftBlocker::UnreadableFormula;
}

bool Target::mentions(std::string_view text) const {
    if (auto found = formula::targets(text, false, sheet))
        return *found;
    return mentions_text(text, sheet);
}

// Indices are zero-based and limit is exclusive. Removing 2 at 3 leaves 2 alone, gives nothing for
// 4 and turns 7 into 5; inserting 2 at 3 turns 3 into 5. An index pushed to the limit or beyond
// gives nothing.
std::optional<std::uint32_t> point(std::uint32_t index, std::uint32_t limit, const Shift& shift) {
    std::uint32_t end = reach(shift);
    if (index < shift.at)
        return index;
    if (shift.remove) {
        if (index < end)
            return std::nullopt;
        return index - shift.count;
    }
    // Added in 64 bits so that the comparison with the limit sees the true sum.
    std::uint64_t moved = std::uint64_t(index) + shift.count;
    if (moved >= limit)
        return std::nullopt;
    return std::uint32_t(moved);
}

// Only the coordinate along the shifted axis moves; nullopt means the cell was removed or pushed
// off the sheet.
std::optional<CellRef> cell(CellRef at, const Shift& shift) {
    if (shift.columns) {
        auto column = point(at.column, column_limit, shift);
        if (!column)
            return std::nullopt;
        return CellRef{at.row, *column};
    }
    auto row = point(at.row, row_limit, shift);
    if (!row)
        return std::nullopt;
    return CellRef{*row, at.column};
}

// Both ends are inclusive and low must not exceed high. Unlike a single point, a span that is
// partly removed survives, shrunk to what remains.
std::optional<std::pair<std::uint32_t, std::uint32_t>> span(std::uint32_t low, std::uint32_t high, std::uint32_t limit,
                                                             const Shift& shift) {
    std::uint32_t end = reach(shift);
    if (shift.remove) {
        if (shift.at <= low && high < end)
            return std::nullopt;
        // With 3 and 4 removed, 4 to 8 becomes 3 to 6 and 1 to 4 becomes 1 to 2. A low end inside
        // the gap lands on the first index after it, a high end on the last before it. When
        // shift.at is 0, a high end inside the gap means the whole span was, and that has already
        // returned, so shift.at - 1 does not wrap.
        auto move = [&](std::uint32_t i, bool is_low) -> std::uint32_t {
            if (i < shift.at)
                return i;
            if (i < end)
                return is_low ? shift.at : shift.at - 1;
            return i - shift.count;
        };
        return std::pair{move(low, true), move(high, false)};
    }
    // An insertion at or before low moves the whole span; one inside it stretches it, so 3
    // inserted at 4 turns 2 to 5 into 2 to 8.
    std::uint32_t new_low = low;
    if (low >= shift.at) {
        std::uint64_t moved = std::uint64_t(low) + shift.count;
        if (moved >= limit)
            return std::nullopt;
        new_low = std::uint32_t(moved);
    }
    std::uint32_t new_high = high;
    // A high end past the limit is cut to the last index, whereas a low end past it has already
    // made the span vanish.
    if (high >= shift.at)
        new_high = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(high) + shift.count, limit - 1));
    return std::pair{new_low, new_high};
}

std::optional<CellRange> range(const CellRange& r, const Shift& shift) {
    if (shift.columns) {
        auto s = span(r.start.column, r.end.column, column_limit, shift);
        if (!s)
            return std::nullopt;
        return CellRange{{r.start.row, s->first}, {r.end.row, s->second}};
    }
    auto s = span(r.start.row, r.end.row, row_limit, shift);
    if (!s)
        return std::nullopt;
    return CellRange{{s->first, r.start.column}, {s->second, r.end.column}};
}

std::optional<std::string> area_text(std::string_view text, const Shift& shift) {
    auto parsed = CellRange::parse(text);
    if (!parsed)
        return std::string(text); // areas in other forms stay as written
    auto moved = range(*parsed, shift);
    if (!moved)
        return std::nullopt;
    std::string out = moved->a1();
    // Keeps the two-cell form when the source used it: "B2:B3" with row 3 removed becomes "B2:B2",
    // not "B2".
    if (text.find(':') != std::string_view::npos && moved->start == moved->end)
        out += ":" + moved->end.a1();
    return out;
}

// Moves each area of a space-separated list and leaves out those that vanish. With row 1 removed,
// "A1 B2:C3" becomes "B1:C2". Nullopt means no area is left, which is also the result for an empty
// list.
std::optional<std::string> sqref_text(std::string_view text, const Shift& shift) {
    std::string out;
    std::size_t i = 0;
    // The bound includes the size so that a trailing space yields one empty piece, which is
    // skipped, before the loop breaks.
    while (i <= text.size()) {
        std::size_t space = text.find(' ', i);
        std::string_view piece = text.substr(i, space == std::string_view::npos ? std::string_view::npos : space - i);
        if (!piece.empty()) {
            if (auto moved = area_text(piece, shift)) {
                if (!out.empty())
                    out += ' ';
                out += *moved;
            }
        }
        if (space == std::string_view::npos)
            break;
        i = space + 1;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// Elements whose positions this code does not rewrite, so their presence on the shifted sheet
// stops the shift. Data validations and conditional formats block only inside an extension list;
// their ordinary forms are handled by host_action.
std::optional<ShiftBlocker> blocker_for(std::string_view name, bool in_extension) {
    if (name == "drawing" || name == "picture" || name == "controls" || name == "oleObjects")
        return ShiftBlocker::Drawing;
    if (name == "tablePart" || name == "tableParts")
        return ShiftBlocker::Table;
    if (name == "legacyDrawing")
        return ShiftBlocker::Comments;
    if (name == "scenarios")
        return ShiftBlocker::Extension;
    if (in_extension && (name == "dataValidations" || name == "conditionalFormattings" || name == "sparklineGroups" ||
                         name == "slicerList" || name == "timelineRefs"))
        return ShiftBlocker::Extension;
    return std::nullopt;
}

namespace {

// Edits to make in the element's opening tag; its content is still walked.
struct Rewrite {
    patch::AttributeEdits changes;
};
// The element goes as a whole, content included.
struct Remove {};
using Action = std::variant<std::monostate, Rewrite, Remove>; // monostate: keep

// Zero-based positions for rows and cells that carry no reference, counted in the numbering before
// the shift. They hold only if host_action sees rows and cells in document order.
struct Counters {
    std::uint32_t next_row = 0;
    std::uint32_t current_row = 0;
    std::uint32_t next_column = 0;
};

std::optional<CellRef> a1_cell(std::string_view text) { return CellRef::parse(text); }

// What the shift does to one element of the shifted sheet's own part.
std::variant<Action, ShiftBlocker> host_action(std::string_view tag, std::string_view name, std::string_view parent,
                                                const Shift& shift, Counters& counters) {
    auto attr = [&](std::string_view a) { return scan::attr(tag, a); };
    // An area that vanishes takes its element with it. One that comes out the same is kept as is,
    // so the tag's bytes stay untouched.
    auto area_rule = [&](std::string_view attribute, bool sqref) -> Action {
        auto value = attr(attribute);
        if (!value)
            return std::monostate{};
        auto moved = sqref ? sqref_text(*value, shift) : area_text(*value, shift);
        if (!moved)
            return Remove{};
        if (*moved == *value)
            return std::monostate{};
        return Rewrite{{{std::string(attribute), *moved}}};
    };
    if (name == "f") {
        if (attr("t") == "dataTable")
            return ShiftBlocker::DataTable;
        auto ref = attr("ref");
        if (!ref)
            return Action{};
        auto moved = area_text(*ref, shift);
        if (moved && *moved != *ref)
            return Action{Rewrite{{{"ref", *moved}}}};
        return Action{};
    }
    if (name == "c") {
        auto r = attr("r");
        std::optional<CellRef> at = r ? a1_cell(*r) : std::nullopt;
        CellRef position = at ? *at : CellRef{counters.current_row, counters.next_column};
        // Advanced from the old position, before the shift is applied, so that a following cell
        // without a reference is also placed in the old numbering.
        counters.next_column = position.column + 1;
        auto moved = cell(position, shift);
        if (!moved)
            return Action{Remove{}};
        // A cell without a reference gets one even if it did not move. Its place was implied by
        // its neighbours, and a gap opened or closed beside it would change what they imply.
        if (*moved != position || !r)
            return Action{Rewrite{{{"r", moved->a1()}}}};
        return Action{};
    }
    if (name == "row") {
        auto r = scan::number(attr("r"));
        std::uint32_t index = r && *r >= 1 ? *r - 1 : counters.next_row;
        // Set before the axis is looked at, because the row's cells need the current row whichever
        // way the shift goes.
        counters.next_row = index + 1;
        counters.current_row = index;
        counters.next_column = 0;
        if (!shift.columns) {
            auto moved = point(index, row_limit, shift);
            if (!moved)
                return Action{Remove{}};
            // The attribute counts from one: removing one row at index 2 turns r 5, index 4, into
            // 3 and then writes 4. As with cells, a missing r is filled in.
            if (*moved != index || !r)
                return Action{Rewrite{{{"r", std::to_string(*moved + 1)}}}};
            return Action{};
        }
        // The spans attribute is only an optional hint about the row's columns, and a column shift
        // would leave it stale, so its edit carries no value.
        if (attr("spans"))
            return Action{Rewrite{{{"spans", std::nullopt}}}};
        return Action{};
    }
    if (name == "col") {
        if (!shift.columns)
            return Action{};
        auto min = scan::number(attr("min"));
        auto max = scan::number(attr("max"));
        if (!min || !max || *min < 1 || *max < 1)
            return Action{};
        std::uint32_t low = *min - 1;
        std::uint32_t high = std::max(*min, *max) - 1;
        auto moved = span(low, high, column_limit, shift);
        if (!moved)
            return Action{Remove{}};
        // Converts back to one-based. With one column inserted at index 3, min 3 and max 5 are
        // indices 2 to 4, become 2 to 5, and are written as 3 and 6.
        if (moved->first != low || moved->second != high)
            return Action{Rewrite{{{"min", std::to_string(moved->first + 1)}, {"max", std::to_string(moved->second + 1)}}}};
        return Action{};
    }
    if (name == "brk") {
        // Row breaks react only to row shifts and column breaks only to column shifts.
        bool axis = (parent == "rowBreaks" && !shift.columns) || (parent == "colBreaks" && shift.columns);
        auto id = scan::number(attr("id"));
        if (!axis || !id)
            return Action{};
        std::uint32_t limit = shift.columns ? column_limit : row_limit;
        std::uint32_t end = reach(shift);
        std::uint32_t moved = *id;
        if (*id >= shift.at) {
            // Breaks inside the removed stretch gather at its start instead of vanishing: with 3
            // removed at 5, id 6 becomes 5 and id 10 becomes 7.
            if (shift.remove)
                moved = *id < end ? shift.at : *id - shift.count;
            else
                moved = std::uint64_t(*id) + shift.count < limit ? *id + shift.count : shift.at;
        }
        if (moved != *id)
            return Action{Rewrite{{{"id", std::to_string(moved)}}}};
        return Action{};
    }
    // View positions need some valid cell, so one that was removed, pushed off the sheet or cannot
    // be parsed falls back to A1.
    auto moved_cell_text = [&](const std::string& text) {
        auto at = a1_cell(text);
        auto moved = at ? cell(*at, shift) : std::nullopt;
        return moved ? moved->a1() : std::string("A1");
    };
    if (name == "pane") {
        auto top = attr("topLeftCell");
        if (!top)
            return Action{};
        return Action{Rewrite{{{"topLeftCell", moved_cell_text(*top)}}}};
    }
    if (name == "selection") {
        Rewrite rewrite;
        if (auto active = attr("activeCell"))
            rewrite.changes.emplace_back("activeCell", moved_cell_text(*active));
        // Falling back to A1 keeps the selection element when all its areas are gone, where
        // area_rule would have removed it.
        if (auto sqref = attr("sqref"))
            rewrite.changes.emplace_back("sqref", sqref_text(*sqref, shift).value_or("A1"));
        if (rewrite.changes.empty())
            return Action{};
        return Action{std::move(rewrite)};
    }
    if (name == "mergeCell" || name == "hyperlink" || name == "autoFilter" || name == "sortState" || name == "sortCondition")
        return area_rule("ref", false);
    if (name == "conditionalFormatting" || name == "dataValidation" || name == "protectedRange" || name == "ignoredError")
        return area_rule("sqref", true);
    return Action{};
}

// Which children are tallied as items of which container. The tally decides whether the container
// is dropped once emptied and what its count becomes.
bool counted_pair(std::string_view container, std::string_view item) {
    return (container == "mergeCells" && item == "mergeCell") || (container == "dataValidations" && item == "dataValidation") ||
           (container == "hyperlinks" && item == "hyperlink") || (container == "protectedRanges" && item == "protectedRange") ||
           (container == "ignoredErrors" && item == "ignoredError") || (container == "cols" && item == "col");
}

// One element on the walk's stack, from its opening tag to its closing one. Here items counts the
// children recognised by counted_pair, while removed counts any direct child that was removed.
struct Open {
    std::string name;
    scan::Span tag;
    std::size_t items = 0;
    std::size_t removed = 0;
    bool dropped = false;
    bool counted = false;
    // Its close may replace what lies before it (the element or its count).
    bool guarded = false;
};

// Must name each container that counted_pair knows. An unguarded one would have its children's
// replacements written at once, and the replacement made at its close, which starts before them,
// would then be left out.
bool is_counted_container(std::string_view name) {
    return name == "mergeCells" || name == "dataValidations" || name == "hyperlinks" || name == "protectedRanges" ||
           name == "ignoredErrors" || name == "cols";
}

// Writes the rewritten part as the walk goes, each replacement as it comes:
// a long sheet's part is rewritten once, not held again as a list of a
// replacement a cell. Replacements come in the part's order except inside
// an element whose close may take back what lies inside it (a dropped
// element, a counted container); those are held until it closes and then
// written in order, the shorter first at equal starts, one overlapping
// what was written left out. Without an output it only checks.
class Rewriter {
public:
    Rewriter(std::string_view part, std::string* out) : m_part(part), m_out(out) {
        if (m_out)
            m_out->reserve(part.size());
    }
    // In document order outside guarded elements, since write refuses to go back; inside them the
    // order is settled later.
    void replace(std::size_t start, std::size_t end, std::string text) {
        if (!m_out)
            return;
        if (m_guarded > 0)
            m_held.push_back({start, end, std::move(text)});
        else
            write(start, end, text);
    }
    void open_guarded() { ++m_guarded; }
    void close_guarded() {
        // Guarded elements nest, and only the outermost close writes, because an outer element may
        // still take back what an inner one left.
        if (--m_guarded > 0 || m_held.empty())
            return;
        std::stable_sort(m_held.begin(), m_held.end(), [](const patch::Replacement& a, const patch::Replacement& b) {
            return a.start != b.start ? a.start < b.start : a.end < b.end;
        });
        // If a container at 100 to 300 is dropped, its replacement is written first, and one for
        // an item at 120 then starts before 300 and is left out.
        for (const auto& held : m_held)
            write(held.start, held.end, held.text);
        m_held = {};
    }
    // Copies everything after the last replacement. Without this call the output ends at that
    // replacement.
    void finish() {
        if (m_out)
            m_out->append(m_part.substr(m_written));
    }

private:
    // Copies the untouched bytes since the last replacement, then the new text. m_written is the
    // first byte of the part not yet dealt with and only moves forward.
    void write(std::size_t start, std::size_t end, std::string_view text) {
        if (start < m_written || start > end || end > m_part.size())
            return;
        m_out->append(m_part.substr(m_written, start - m_written));
        m_out->append(text);
        m_written = end;
    }
    std::string_view m_part;
    std::string* m_out;
    std::size_t m_written = 0;
    std::size_t m_guarded = 0;
    std::vector<patch::Replacement> m_held;
};

// Walks the part for the shift, writing it rewritten into `out` when given.
std::optional<ShiftBlocker> rewrite_part(std::string_view part, bool own, const Target& target, std::string* out) {
    std::vector<Open> stack;
    Rewriter rewriter(part, out);
    std::optional<ShiftBlocker> blocker;
    std::optional<std::size_t> capture;
    Counters counters;
    auto walked = scan::walk(part, [&](const scan::Event& e) {
        // The callback returns nothing to stop the walk, so events after a blocker are passed
        // over.
        if (blocker)
            return;
        if (!e.end) {
            std::string_view name = scan::local_name(scan::tag_qname(e.tag));
            // Counted before the element's fate is known, so that items includes the removed ones
            // and can be compared with removed at the close.
            if (!stack.empty() && counted_pair(stack.back().name, name))
                ++stack.back().items;
            bool in_extension = std::any_of(stack.begin(), stack.end(), [](const Open& o) { return o.name == "extLst"; });
            bool in_dropped = std::any_of(stack.begin(), stack.end(), [](const Open& o) { return o.dropped; });
            Action action;
            // Inside an element being dropped nothing is moved, checked for blockers or captured,
            // as it all goes with the element.
            if (!in_dropped) {
                if (own) {
                    if (auto b = blocker_for(name, in_extension)) {
                        blocker = b;
                        return;
                    }
                    std::string_view parent = stack.empty() ? std::string_view() : std::string_view(stack.back().name);
                    auto result = host_action(e.tag, name, parent, target.shift, counters);
                    if (const auto* b = std::get_if<ShiftBlocker>(&result)) {
                        blocker = *b;
                        return;
                    }
                    action = std::get<Action>(result);
                }
                // A location names a place in the workbook, so it is treated as a formula in any
                // sheet's part, not just the shifted one. Its edit joins the one for ref, because
                // two separate replacements of the same tag would overlap and the second would be
                // lost.
                if (name == "hyperlink" && !std::holds_alternative<Remove>(action)) {
                    if (auto location = scan::attr(e.tag, "location")) {
                        auto moved = target.formula(*location, own);
                        if (const auto* b = std::get_if<ShiftBlocker>(&moved)) {
                            blocker = *b;
                            return;
                        }
                        const auto& text = std::get<std::string>(moved);
                        if (text != *location) {
                            if (!std::holds_alternative<Rewrite>(action))
                                action = Rewrite{};
                            std::get<Rewrite>(action).changes.emplace_back("location", xmltext::attribute(text));
                        }
                    }
                }
                if (std::holds_alternative<Remove>(action)) {
                    if (!stack.empty())
                        ++stack.back().removed;
                    // An empty element can be cut out now. One with content has to wait for its
                    // closing tag, where its end becomes known.
                    if (e.empty) {
                        rewriter.replace(e.start, e.after, "");
                        return;
                    }
                } else if (const auto* rewrite = std::get_if<Rewrite>(&action)) {
                    auto tag = patch::rebuild_tag(e.tag, rewrite->changes, e.empty ? patch::TagForm::Empty : patch::TagForm::Open);
                    if (!tag) {
                        blocker = ShiftBlocker::UnreadableFormula;
                        return;
                    }
                    rewriter.replace(e.start, e.after, std::move(*tag));
                }
            }
            if (e.empty)
                return;
            bool dropped = !in_dropped && std::holds_alternative<Remove>(action);
            bool formula_element = name == "f" || name == "formula" || name == "formula1" || name == "formula2" ||
                                   (name == "definedName" && !own);
            // Remembers where the formula text starts; the next end event takes it from there.
            // Defined names count only when the part is not the shifted sheet's own, which is how
            // the workbook part is walked.
            if (formula_element && !dropped && !in_dropped)
                capture = e.after;
            Open open;
            open.name = std::string(name);
            open.tag = {e.start, e.after};
            open.dropped = dropped;
            open.counted = scan::attr(e.tag, "count").has_value();
            open.guarded = dropped || open.counted || is_counted_container(name);
            if (open.guarded)
                rewriter.open_guarded();
            stack.push_back(std::move(open));
            return;
        }
        if (capture) {
            std::string text = xmltext::raw_text(part.substr(*capture, e.start - *capture));
            auto moved = target.formula(text, own);
            if (const auto* b = std::get_if<ShiftBlocker>(&moved)) {
                blocker = *b;
                return;
            }
            const auto& rewritten = std::get<std::string>(moved);
            // The comparison is on unescaped text, so an unchanged formula keeps its original
            // bytes, however it was escaped.
            if (rewritten != text)
                rewriter.replace(*capture, e.start, xmltext::formula(rewritten));
            capture.reset();
        }
        if (stack.empty())
            return;
        Open open = std::move(stack.back());
        stack.pop_back();
        if (open.dropped) {
            rewriter.replace(open.tag.start, e.after, "");
        } else if (open.removed > 0) {
            // Equal counts mean no item is left, and the container goes too. Elements such as
            // sheetData count no items, so after losing rows their removed count is above zero
            // items and they stay.
            if (open.removed == open.items) {
                rewriter.replace(open.tag.start, e.after, "");
                if (!stack.empty() && counted_pair(stack.back().name, open.name))
                    ++stack.back().removed;
            } else if (open.counted && out) {
                // Three items with one removed give a count of 2. Only the opening tag is
                // replaced; what happened to the items stands.
                std::string_view tag = part.substr(open.tag.start, open.tag.end - open.tag.start);
                if (auto rebuilt = patch::rebuild_tag(tag, {{"count", std::to_string(open.items - open.removed)}}, patch::TagForm::Open))
                    rewriter.replace(open.tag.start, open.tag.end, std::move(*rebuilt));
            }
        }
        // Must follow the replacements above, so that they are sorted together with those made for
        // the container's items.
        if (open.guarded)
            rewriter.close_guarded();
    });
    // A part that cannot be walked to its end reports the same blocker as a formula that cannot be
    // read.
    if (!walked)
        return ShiftBlocker::UnreadableFormula;
    if (blocker)
        return *blocker;
    rewriter.finish();
    return std::nullopt;
}

} // namespace

// On a blocker the partly written output is discarded.
std::variant<std::string, ShiftBlocker> sheet_part(std::string_view part, bool own, const Target& target) {
    std::string out;
    if (auto blocker = rewrite_part(part, own, target, &out))
        return *blocker;
    return out;
}

// Runs the same walk as sheet_part with no output, so a check and a real rewrite judge blockers by
// the same rules.
std::optional<ShiftBlocker> sheet_part_blocker(std::string_view part, bool own, const Target& target) {
    return rewrite_part(part, own, target, nullptr);
}

// Looks for a formula element that mentions the target sheet. Charts are not rewritten, so one hit
// is enough to block the shift.
bool chart_mentions(std::string_view part, const Target& target) {
    bool found = false;
    std::optional<std::size_t> from;
    (void)scan::walk(part, [&](const scan::Event& e) {
        if (found)
            return;
        if (!e.end) {
            // Any start tag drops the remembered offset, so only an f with no child element before
            // its close is examined.
            from.reset();
            if (!e.empty && scan::local_name(scan::tag_qname(e.tag)) == "f")
                from = e.after;
            return;
        }
        if (from && e.tag == "f")
            found = target.mentions(xmltext::raw_text(part.substr(*from, e.start - *from)));
        from.reset();
    });
    return found;
}

// Looks at the sheet a pivot cache names as its source; a source given without a sheet attribute
// does not count as a mention.
bool pivot_mentions(std::string_view part, const Target& target) {
    bool found = false;
    (void)scan::walk(part, [&](const scan::Event& e) {
        if (found || e.end || scan::local_name(scan::tag_qname(e.tag)) != "worksheetSource")
            return;
        if (auto sheet = scan::attr(e.tag, "sheet"))
            found = names::same_sheet(*sheet, target.sheet);
    });
    return found;
}

} // namespace structure

namespace {

// Every part a shift on the sheet touches, each rewritten into `parts`
// when given, else only checked; the first blocker found.
Result<std::optional<structure::ShiftBlocker>> walk_structure(const Workbook& book, std::size_t sheet,
                                                              const structure::Target& target,
                                                              std::unordered_map<std::string, std::string>* parts) {
    using structure::ShiftBlocker;
    // Handles one part by rewriting or by checking, depending on whether a map was given. A failed
    // read is reported as a blocker, not as an error.
    auto rewrite = [&](const std::string& part, bool own) -> std::optional<ShiftBlocker> {
        auto text = book.package.read_text(part);
        if (!text)
            return ShiftBlocker::UnreadableFormula;
        if (!parts)
            return structure::sheet_part_blocker(text->value_or(""), own, target);
        auto result = structure::sheet_part(text->value_or(""), own, target);
        if (const auto* blocker = std::get_if<ShiftBlocker>(&result))
            return *blocker;
        (*parts)[part] = std::move(std::get<std::string>(result));
        return std::nullopt;
    };
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        if (book.sheets[i].origin.is_added())
            continue;
        // The flag is true for the shifted sheet alone; other sheets can still hold formulas that
        // point at it.
        if (auto blocker = rewrite(book.sheets[i].path(), i == sheet))
            return blocker;
    }
    // Walked as a foreign part, which is what makes rewrite_part treat defined names as formulas.
    if (auto blocker = rewrite(book.workbook_part, false))
        return blocker;
    std::string dir = package::directory(book.workbook_part);
    // With the workbook part in "xl" this gives "xl/charts/"; with no directory the leading slash
    // must be left out for the prefix to match.
    std::string charts = dir.empty() ? "charts/" : dir + "/charts/";
    std::string pivots = dir.empty() ? "pivotCache/" : dir + "/pivotCache/";
    auto names = book.package.names();
    if (!names)
        return ShiftBlocker::UnreadableFormula;
    for (const auto& name : *names) {
        bool chart = name.starts_with(charts) && name.ends_with(".xml");
        bool pivot = name.starts_with(pivots) && name.ends_with(".xml");
        if (!chart && !pivot)
            continue;
        auto text = book.package.read_text(name);
        // Here missing text blocks as well, because a part that cannot be searched cannot be ruled
        // out as a user of the sheet.
        if (!text || !*text)
            return ShiftBlocker::UnreadableFormula;
        if (chart && structure::chart_mentions(**text, target))
            return ShiftBlocker::Chart;
        if (pivot && structure::pivot_mentions(**text, target))
            return ShiftBlocker::PivotTable;
    }
    return std::optional<ShiftBlocker>();
}

} // namespace

// Gives the new text of the walked sheet parts and the workbook part, keyed by part name and
// including those that came out unchanged. It does not alter the workbook; on a blocker the parts
// gathered so far are dropped.
Result<std::variant<std::unordered_map<std::string, std::string>, structure::ShiftBlocker>>
Workbook::structure_parts(std::size_t sheet, const structure::Target& target) const {
    using Out = std::variant<std::unordered_map<std::string, std::string>, structure::ShiftBlocker>;
    std::unordered_map<std::string, std::string> parts;
    if (auto blocker = TRY(walk_structure(*this, sheet, target, &parts)))
        return Out{*blocker};
    return Out{std::move(parts)};
}

// Answers whether structure_parts would be blocked, without building any text.
Result<std::optional<structure::ShiftBlocker>> Workbook::structure_blocker(std::size_t sheet,
                                                                           const structure::Target& target) const {
    return walk_structure(*this, sheet, target, nullptr);
}

} // namespace core::workbook
