/*
 * Copies, fills, clears, pastes and exports blocks of cells. copy_cells and fill_down collect
 * their contents first and hand them to place, which checks the targets, writes and then
 * recalculates once; clear_range and paste_tsv hand input strings to write_inputs instead.
 * copy_tsv and to_csv leave the workbook unchanged and build text row by row through row_texts.
 */
#include "core/workbook/workbook.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/workbook/csv.hpp"

namespace core::workbook {
namespace {

// The sum is made in 64 bits and held at 0xFFFFFFFF. Wrapping would turn 0xFFFFFFFE + 5 into 3, a
// small index that could pass a range check.
std::uint32_t saturating_add(std::uint32_t a, std::uint64_t b) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(a) + b, 0xFFFFFFFFu));
}

std::string export_text(const Cell* cell, bool date1904, const TextExport& options) {
    if (!cell)
        return {};
    std::string text = cell->display(date1904);
    if (options.guard_formulas && cell->value.is(CellValue::Kind::Text) && csv::looks_like_formula(text))
        text.insert(text.begin(), '\'');
    return text;
}

std::vector<std::string> row_texts(const Sheet& sheet, std::uint32_t row, std::uint32_t first, std::uint32_t last,
                                   const TextExport& options) {
    std::vector<std::string> texts;
    texts.reserve(last - first + 1);
    // The counter is 64 bits wide because a 32-bit one could never exceed a last of 0xFFFFFFFF,
    // and the loop would not end.
    for (std::uint64_t column = first; column <= last; ++column)
        texts.push_back(export_text(sheet.cell({row, static_cast<std::uint32_t>(column)}), sheet.date1904, options));
    return texts;
}

} // namespace

Result<void> Workbook::place(std::size_t sheet, std::vector<std::pair<CellRef, Content>> contents) {
    std::vector<CellRef> targets;
    targets.reserve(contents.size());
    for (const auto& item : contents)
        targets.push_back(item.first);
    // The checks run for the whole list before the first write, so an error from them leaves no
    // block half written. Content with neither formula nor value skips the visibility check.
    TRY(ensure_editable(sheet, targets));
    for (const auto& [ref, content] : contents)
        if (content.formula || !content.value.is_empty())
            TRY(ensure_visible(sheet, ref));
    Sheet& target = sheets[sheet];
    std::vector<Position> changed;
    changed.reserve(contents.size());
    for (auto& [ref, content] : contents) {
        target.detach_shared(ref);
        // The old style is copied into a number ahead of set_cell, which may change the cell that
        // before points to.
        const Cell* before = target.cell(ref);
        // -1 for no style; GCC 12 misreads a copied optional here.
        const std::int64_t noted = before && before->style ? std::int64_t(*before->style) : -1;
        const std::int64_t wanted = content.style ? std::int64_t(*content.style) : -1;
        target.set_cell(ref, std::move(content.value), std::move(content.formula));
        if (wanted != noted) {
            // A style index beyond the table takes its number format from default_format rather
            // than reading past the end.
            const style::CellFormat& format = content.style && *content.style < styles.formats.size()
                                                  ? styles.formats[*content.style]
                                                  : styles.default_format;
            target.restyle(ref.row, ref.column, content.style, format.number_format);
        }
        changed.push_back({sheet, ref});
    }
    // One recalculation after the last write lets formulas see the finished block rather than a
    // partly written one.
    recalculate(changed);
    return {};
}

Result<void> Workbook::copy_cells(std::size_t from_sheet, const CellRange& from, std::size_t to_sheet,
                                  std::uint32_t row, std::uint32_t column) {
    TRY(cell::checked_range(from));
    const CellRange to{{row, column},
                       {saturating_add(row, from.end.row - from.start.row),
                        saturating_add(column, from.end.column - from.start.column)}};
    TRY(cell::checked_range(to));
    // Signed, because a copy can go up or left: from row 10 to row 4 gives -6.
    const std::int64_t rows = std::int64_t(row) - from.start.row;
    const std::int64_t columns = std::int64_t(column) - from.start.column;
    std::vector<std::pair<CellRef, Content>> contents;
    contents.reserve(from.area());
    // The source is read in full before place writes, so overlapping ranges work: copying rows 0
    // to 2 onto rows 1 to 3 puts the old row 1 in row 2.
    for (const CellRef& source : from.cells())
        contents.emplace_back(CellRef{static_cast<std::uint32_t>(source.row + rows),
                                      static_cast<std::uint32_t>(source.column + columns)},
                              content(from_sheet, source, rows, columns));
    return place(to_sheet, std::move(contents));
}

Result<void> Workbook::fill_down(std::size_t sheet, const CellRange& range) {
    TRY(cell::checked_range(range));
    if (range.start.row == range.end.row)
        return {};
    std::vector<std::pair<CellRef, Content>> contents;
    contents.reserve(range.area());
    // Each row is built from the top row with its own distance, 1 for the next row and 2 for the
    // one after. The top row itself is not rewritten.
    for (std::uint32_t r = range.start.row + 1; r <= range.end.row; ++r)
        for (std::uint32_t c = range.start.column; c <= range.end.column; ++c)
            contents.emplace_back(CellRef{r, c}, content(sheet, {range.start.row, c}, r - range.start.row, 0));
    return place(sheet, std::move(contents));
}

Result<void> Workbook::clear_range(std::size_t sheet, const CellRange& range) {
    TRY(cell::checked_range(range));
    if (sheet >= sheets.size())
        return fail(CoreError::convert(fmt::format("sheet {} does not exist", sheet)));
    std::vector<std::pair<CellRef, std::string>> items;
    const Sheet& source = sheets[sheet];
    // Only stored cells are visited, so a large, sparse range costs little. The loop ends by row,
    // which needs cells ordered by row first; contains drops the columns outside.
    for (auto it = source.cells.lower_bound(range.start); it != source.cells.end() && it->first.row <= range.end.row;
         ++it)
        if (range.contains(it->first) && !it->second.is_blank())
            items.emplace_back(it->first, std::string());
    return write_inputs(sheet, items, false);
}

std::string Workbook::copy_tsv(std::size_t sheet, const CellRange& range, const TextExport& options) const {
    if (sheet >= sheets.size() || !cell::checked_range(range))
        return {};
    std::string out;
    for (std::uint32_t row = range.start.row; row <= range.end.row; ++row)
        out += csv::joined(row_texts(sheets[sheet], row, range.start.column, range.end.column, options), '\t');
    return out;
}

Result<CellRange> Workbook::paste_tsv(std::size_t sheet, CellRef at, std::string_view text) {
    const std::vector<csv::Record> records = csv::parse_tsv(text);
    if (records.empty())
        return CellRange{at, at};
    std::size_t width = 0;
    for (const csv::Record& record : records)
        width = std::max(width, record.size());
    // Records may differ in length: 3 fields and then 1, pasted at row 4, column 2, give a range
    // ending at row 5, column 4, and the second record writes just its own field.
    const CellRange range{at, {saturating_add(at.row, records.size() - 1), saturating_add(at.column, width - 1)}};
    TRY(cell::checked_range(range));
    std::vector<std::pair<CellRef, std::string>> items;
    for (std::size_t i = 0; i < records.size(); ++i)
        for (std::size_t j = 0; j < records[i].size(); ++j)
            items.emplace_back(CellRef{static_cast<std::uint32_t>(at.row + i), static_cast<std::uint32_t>(at.column + j)},
                               records[i][j]);
    TRY(write_inputs(sheet, items, true));
    return range;
}

std::string Workbook::to_csv(std::size_t sheet, const TextExport& options) const {
    if (sheet >= sheets.size())
        return {};
    const Sheet& source = sheets[sheet];
    const auto [rows, columns] = source.used_range();
    // An empty sheet returns before the byte order mark is added and before columns - 1 is worked
    // out.
    if (rows == 0)
        return {};
    std::string out = options.byte_order_mark ? "\xEF\xBB\xBF" : "";
    for (std::uint32_t row = 0; row < rows; ++row)
        out += csv::line(row_texts(source, row, 0, columns - 1, options));
    return out;
}

} // namespace core::workbook
