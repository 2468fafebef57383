/*
 * Handles sheet names and row and column sizes at workbook level. Each setter checks its arguments
 * before it writes, so a refused call leaves the workbook as it was, and a successful change sets
 * modified. Renaming also rewrites the references to the sheet in formulas and defined names.
 */
#include "core/workbook/workbook.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/workbook/names.hpp"

namespace core::workbook {
namespace {

CoreError missing_sheet(std::size_t sheet) {
    return CoreError::convert(fmt::format("sheet {} does not exist", sheet));
}

// The counter is 64 bits wide because a 32-bit one would wrap and loop forever if last were the
// largest 32-bit value.
void set_sizes(std::map<std::uint32_t, float>& sizes, std::uint32_t first, std::uint32_t last, float size) {
    for (std::uint64_t index = first; index <= last; ++index)
        sizes.insert_or_assign(static_cast<std::uint32_t>(index), size);
}

} // namespace

std::vector<std::string> Workbook::all_names() const {
    std::vector<std::string> out;
    out.reserve(sheets.size() + other_sheets.size());
    for (const Sheet& sheet : sheets)
        out.push_back(names::fold(sheet.name));
    for (const OtherSheet& other : other_sheets)
        out.push_back(names::fold(other.name));
    return out;
}

const OtherSheet* Workbook::other_sheet(std::string_view name) const {
    for (const OtherSheet& other : other_sheets)
        if (names::same_sheet(other.name, name))
            return &other;
    return nullptr;
}

Result<void> Workbook::rename_sheet(std::size_t sheet, std::string_view name) {
    if (sheet >= sheets.size())
        return fail(missing_sheet(sheet));
    if (sheets[sheet].name == name)
        return {};
    std::vector<std::string> others;
    // The sheet's own name is left out, so the new name is not checked against the one it
    // replaces.
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (i != sheet)
            others.push_back(sheets[i].name);
    for (const OtherSheet& other : other_sheets)
        others.push_back(other.name);
    TRY(names::validate(name, others));
    // Keyed by the folded old name, so it must be built before the name is replaced at the end.
    const names::RenameMap map{{names::fold(sheets[sheet].name), std::string(name)}};
    for (Sheet& each : sheets) {
        for (auto& [ref, cell] : each.cells) {
            if (!cell.formula)
                continue;
            if (auto renamed = names::rename_references(*cell.formula, map))
                cell.formula = std::move(*renamed);
            // A cell may have a second text in formula_text; both must name the sheet alike.
            if (auto stored = each.formula_text.find(ref); stored != each.formula_text.end())
                if (auto renamed = names::rename_references(stored->second, map))
                    stored->second = std::move(*renamed);
        }
    }
    if (const auto& table = sheets[sheet].defined_names) {
        // The table is copied, edited and handed out again through share_defined_names instead of
        // being changed in place.
        DefinedNames renamed = *table;
        for (DefinedName& entry : renamed)
            if (auto text = names::rename_references(entry.formula, map))
                entry.formula = std::move(*text);
        share_defined_names(sheets, std::move(renamed));
    }
    sheets[sheet].name = std::string(name);
    modified = true;
    return {};
}

// Writes one edit per row from first to last, both included. A finite height out of range is
// clamped, so 500 becomes 409, while NaN and infinity are refused.
Result<void> Workbook::set_row_height(std::size_t sheet, std::uint32_t first, std::uint32_t last, float height) {
    if (last > last_row || last < first || !std::isfinite(height))
        return fail(CoreError::convert("invalid row height"));
    if (sheet >= sheets.size())
        return fail(missing_sheet(sheet));
    set_sizes(sheets[sheet].row_height_edits, first, last, std::clamp(height, 0.0F, 409.0F));
    modified = true;
    return {};
}

// Works as set_row_height does, with widths clamped to 0 through 255.
Result<void> Workbook::set_column_width(std::size_t sheet, std::uint32_t first, std::uint32_t last, float width) {
    if (last > last_column || last < first || !std::isfinite(width))
        return fail(CoreError::convert("invalid column width"));
    if (sheet >= sheets.size())
        return fail(missing_sheet(sheet));
    set_sizes(sheets[sheet].column_width_edits, first, last, std::clamp(width, 0.0F, 255.0F));
    modified = true;
    return {};
}

} // namespace core::workbook
