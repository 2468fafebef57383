/*
 * Turns CSV text into a workbook in two ways. from_csv parses all records into memory and sets
 * cells on a live Workbook; csv_package writes the worksheet XML into a compressed package part,
 * reading the text twice, first to check limits and find the used range, then to emit rows. Both
 * start from the same named blank workbook, type fields by the same rules and create no cell for
 * an empty field.
 */
#include "core/workbook/workbook.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/workbook/csv.hpp"
#include "core/workbook/names.hpp"
#include "core/workbook/unicode.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace {

// Leading zeros mark codes ("007", "0e3"), not numbers: only "0" itself and
// "0." fractions may start with one.
bool reads_as_number(std::string_view field) {
    if (unicode::trim(field).size() != field.size() || !cell::parse_number(field))
        return false;
    const std::size_t digits = field.find_first_not_of('-');
    // In "-007" the first digit is at index 1, a 0 followed by something other than a point, so it
    // is refused. "0" has nothing after it and "-0.5" has a point, so both pass.
    return !(digits + 1 < field.size() && field[digits] == '0' && field[digits + 1] != '.');
}

// The number test sees the raw field and the boolean test the trimmed one, so padding rules out a
// number but not a boolean. Text is made from the untrimmed field, which keeps its outer spaces.
CellValue typed(const std::string& field) {
    const std::string_view trimmed = unicode::trim(field);
    if (trimmed.empty())
        return CellValue::text(xmltext::sanitize(field));
    if (reads_as_number(field))
        return CellValue::number(*cell::parse_number(field));
    if (auto boolean = cell::parse_bool(trimmed))
        return CellValue::boolean(*boolean);
    return CellValue::text(xmltext::sanitize(field));
}

CoreError too_large() { return CoreError::convert("CSV is larger than a worksheet"); }

Result<Workbook> named_blank(std::string_view sheet_name) {
    Workbook workbook = TRY(Workbook::blank());
    // A name that cleans to nothing leaves the blank workbook's own sheet name in place.
    if (const std::string name = names::clean(sheet_name); !name.empty())
        TRY(workbook.rename_sheet(0, name));
    return workbook;
}

// The span of the non-empty fields, refused when a record lies past the sheet's edge.
Result<std::optional<CellRange>> used_area(std::string_view text) {
    std::optional<CellRange> used;
    csv::Record record;
    csv::Reader reader = csv::Reader::of(text);
    for (std::uint64_t row = 0; reader.next(record); ++row) {
        // The width counts empty fields too, so a record of nothing but delimiters can be refused.
        if (row > last_row || record.size() > std::size_t(last_column) + 1)
            return fail(too_large());
        for (std::uint32_t column = 0; column < record.size(); ++column) {
            if (record[column].empty())
                continue;
            const CellRef at{static_cast<std::uint32_t>(row), column};
            if (!used)
                used = CellRange{at, at};
            // Records come in row order, so start.row stays that of the first hit and end.row is
            // the current row; only the columns need min and max. Values in B1 and A3 give A1:B3.
            used->start.column = std::min(used->start.column, column);
            used->end = {at.row, std::max(used->end.column, column)};
        }
    }
    return used;
}

// The sheet's rows as the writer makes them for new cells, a batch at a time.
Result<void> write_rows(std::string_view text, document::package::DeflateStream& out) {
    constexpr std::size_t batch_size = 1 << 20;
    std::string batch;
    csv::Record record;
    csv::Reader reader = csv::Reader::of(text);
    for (std::uint32_t row = 0; reader.next(record); ++row) {
        bool open = false;
        for (std::uint32_t column = 0; column < record.size(); ++column) {
            if (record[column].empty())
                continue;
            // The row element opens at the first non-empty field, so a blank record writes nothing
            // yet still advances the row number.
            if (!open)
                batch += fmt::format("<row r=\"{}\">", std::uint64_t{row} + 1);
            open = true;
            batch += patch::render("", {row, column}, patch::value_body(typed(record[column])));
        }
        if (open)
            batch += "</row>";
        // Tested between rows, so a batch passes 1 MiB by at most part of one row before it is
        // compressed and its text dropped.
        if (batch.size() >= batch_size) {
            TRY(out.append(batch));
            batch.clear();
        }
    }
    return out.append(batch);
}

} // namespace

Result<std::vector<std::byte>> Workbook::csv_package(std::string_view text, std::string_view sheet_name) {
    const std::optional<CellRange> used = TRY(used_area(text));
    const Workbook shell = TRY(named_blank(sheet_name));
    std::vector<std::byte> blank_bytes = TRY(shell.to_bytes());
    // No cell: the empty sheet as it is.
    if (!used)
        return blank_bytes;
    const package::Package blank_package = TRY(package::Package::open(std::move(blank_bytes)));
    const std::string& part = shell.sheets[0].path();
    const std::optional<std::string> sheet = TRY(blank_package.read_text(part));
    constexpr std::string_view empty_data = "<sheetData/>", first_cell = "<dimension ref=\"A1\"/>";
    const std::size_t data = sheet ? sheet->find(empty_data) : std::string::npos;
    const std::size_t dimension = sheet ? sheet->find(first_cell) : std::string::npos;
    // The order matters as well: the length of the piece between the two markers is an unsigned
    // subtraction, which would wrap if the dimension came after the data.
    if (data == std::string::npos || dimension == std::string::npos || dimension > data)
        return fail(CoreError::convert("the empty worksheet has no place for rows"));
    document::package::DeflateStream out;
    TRY(out.append(std::string_view(*sheet).substr(0, dimension)));
    TRY(out.append(fmt::format("<dimension ref=\"{}\"/>", used->a1())));
    TRY(out.append(std::string_view(*sheet).substr(dimension + first_cell.size(), data - dimension - first_cell.size())));
    TRY(out.append("<sheetData>"));
    // used_area has already read this same text to its end, so the row and column numbers written
    // here fit the sheet.
    TRY(write_rows(text, out));
    TRY(out.append("</sheetData>"));
    TRY(out.append(std::string_view(*sheet).substr(data + empty_data.size())));
    const document::package::Deflated content = TRY(std::move(out).finish());
    return package::with_part(blank_package, part, content);
}

Result<Workbook> Workbook::from_csv(std::string_view text, std::string_view sheet_name) {
    const std::vector<csv::Record> records = csv::parse(text);
    // Checked before any cell is set, so the 32-bit casts of the indexes below lose nothing.
    if (records.size() > std::size_t(last_row) + 1 ||
        std::ranges::any_of(records, [](const csv::Record& r) { return r.size() > std::size_t(last_column) + 1; }))
        return fail(too_large());
    Workbook workbook = TRY(named_blank(sheet_name));
    Sheet& sheet = workbook.sheets[0];
    for (std::size_t i = 0; i < records.size(); ++i)
        for (std::size_t j = 0; j < records[i].size(); ++j)
            if (!records[i][j].empty())
                sheet.set_cell({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)}, typed(records[i][j]),
                               std::nullopt);
    workbook.modified = true;
    return workbook;
}

Result<Workbook> Workbook::from_csv(std::span<const std::byte> file, std::string_view sheet_name) {
    // The decoded string is a temporary that lives to the end of this full expression, so the view
    // of it holds for the whole call.
    return from_csv(csv::decode(file), sheet_name);
}

} // namespace core::workbook
