/*
 * Inserts or removes rows or columns and keeps the workbook's formulas pointing at the same cells.
 * Workbook::shift first asks shift_blocker, which tries the whole change without writing, and then
 * shift_unblocked carries it out. That step rewrites formulas and defined names, moves the sheet's
 * own contents through Sheet::reshape, logs the shift and recalculates.
 */
#include "core/workbook/workbook.hpp"

#include <limits>

#include <fmt/format.h>

#include "core/workbook/formula/formula.hpp"

namespace core::workbook {
namespace {

// Prefers the text kept in formula_text and otherwise derives it from the cell's formula, which
// must then be set.
std::string stored_formula(const Sheet& sheet, CellRef ref, const Cell& cell) {
    auto it = sheet.formula_text.find(ref);
    return it != sheet.formula_text.end() ? it->second : formula::storage_text(*cell.formula);
}

} // namespace

// No blocker is returned for an unknown sheet too, so callers must check the index themselves.
std::optional<structure::ShiftBlocker> Workbook::shift_blocker(std::size_t sheet, const structure::Shift& shift) const {
    using structure::ShiftBlocker;
    if (sheet >= sheets.size())
        return std::nullopt;
    const std::uint64_t limit = shift.columns ? std::uint64_t(last_column) + 1 : std::uint64_t(last_row) + 1;
    // Added in 64 bits so that a large count cannot wrap around and pass the check below.
    const std::uint64_t after = std::uint64_t(shift.at) + shift.count;
    if (shift.count == 0 || shift.at >= limit || after > limit)
        return ShiftBlocker::Overflow;
    const Sheet& shifted = sheets[sheet];
    const auto first = [&](const CellRange& r) { return shift.columns ? r.start.column : r.start.row; };
    const auto last = [&](const CellRange& r) { return shift.columns ? r.end.column : r.end.row; };
    if (shift.remove) {
        // An array formula may go whole but not in part. Removing rows 2 and 3 (at 2, after 4) is
        // blocked by arrays on rows 1 to 2 or 3 to 5, but not by one on rows 2 to 3.
        for (const CellRange& r : shifted.array_ranges)
            if (last(r) >= shift.at && (first(r) < shift.at || (first(r) < after && after <= last(r))))
                return ShiftBlocker::ArrayFormula;
    } else {
        // Inserting 3 rows is refused when any of the last 3 rows has a cell entry, even a blank
        // one, since it would fall off the sheet.
        for (const auto& [ref, cell] : shifted.cells)
            if ((shift.columns ? ref.column : ref.row) >= limit - shift.count)
                return ShiftBlocker::Overflow;
        // An array that starts exactly at the insertion point moves whole and does not block.
        for (const CellRange& r : shifted.array_ranges)
            if (first(r) < shift.at && shift.at <= last(r))
                return ShiftBlocker::ArrayFormula;
    }
    const structure::Target target{shifted.name, shift};
    for (std::size_t s = 0; s < sheets.size(); ++s)
        for (const auto& [ref, cell] : sheets[s].cells) {
            if (!cell.formula)
                continue;
            const auto rewritten = target.formula(stored_formula(sheets[s], ref, cell), s == sheet);
            if (const auto* blocker = std::get_if<ShiftBlocker>(&rewritten))
                return *blocker;
        }
    // Two layers of optional: an empty outer one means the structure could not be read, while the
    // inner one is the answer itself.
    auto blocker = structure_blocker(sheet, target);
    if (!blocker)
        return ShiftBlocker::UnreadableFormula;
    return *blocker;
}

Result<void> Workbook::shift(std::size_t sheet, const structure::Shift& shift) {
    if (sheet >= sheets.size())
        return fail(CoreError::convert(fmt::format("sheet {} does not exist", sheet)));
    if (auto blocker = shift_blocker(sheet, shift))
        return fail(CoreError::convert(
            fmt::format("rows or columns cannot be moved here: {}", structure::blocker_name(*blocker))));
    return shift_unblocked(sheet, shift);
}

// Expects that shift_blocker found nothing: a formula whose rewrite yields a blocker is silently
// left as it is.
Result<void> Workbook::shift_unblocked(std::size_t sheet, const structure::Shift& shift) {
    if (sheet >= sheets.size())
        return fail(CoreError::convert(fmt::format("sheet {} does not exist", sheet)));
    const std::string name = sheets[sheet].name;
    const structure::Target target{name, shift};
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        Sheet& each = sheets[s];
        std::vector<CellRef> anchors;
        for (const auto& [index, members] : each.shared_groups) {
            if (members.empty())
                continue;
            const CellRef anchor = members.front();
            auto stored = each.formula_text.find(anchor);
            // On the shifted sheet each group with members is detached; elsewhere only those whose
            // anchor text mentions that sheet.
            if (s == sheet || (stored != each.formula_text.end() && target.mentions(stored->second)))
                anchors.push_back(anchor);
        }
        for (const CellRef& anchor : anchors)
            each.detach_shared(anchor);
        for (auto& [ref, cell] : each.cells) {
            if (!cell.formula)
                continue;
            const std::string text = stored_formula(each, ref, cell);
            auto rewritten = target.formula(text, s == sheet);
            auto* changed = std::get_if<std::string>(&rewritten);
            if (!changed || *changed == text)
                continue;
            cell.formula = formula::display_text(*changed);
            if (auto stored = each.formula_text.find(ref); stored != each.formula_text.end())
                stored->second = std::move(*changed);
        }
    }
    // Names live in the workbook part: only references naming the sheet move.
    if (const auto& table = sheets[sheet].defined_names) {
        DefinedNames moved = *table;
        for (DefinedName& entry : moved) {
            auto rewritten = target.formula(entry.formula, false);
            if (auto* text = std::get_if<std::string>(&rewritten))
                entry.formula = std::move(*text);
        }
        share_defined_names(sheets, std::move(moved));
    }
    // Comes after the rewriting, which looks texts up by the old positions.
    sheets[sheet].reshape(shift);
    sheets[sheet].shifted = true;
    shifts.emplace_back(sheet, shift);
    // Collected after the move, so the positions are the new ones.
    std::vector<Position> formulas;
    for (std::size_t s = 0; s < sheets.size(); ++s)
        for (const auto& [ref, cell] : sheets[s].cells)
            if (cell.formula)
                formulas.push_back({s, ref});
    recalculate(formulas);
    return {};
}

} // namespace core::workbook
