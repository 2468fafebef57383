#include "core/workbook/workbook.hpp"

#include <algorithm>

#include "core/workbook/csv.hpp"
#include "core/workbook/names.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook {
namespace {

// Leading zeros mark codes ("007", "0e3"), not numbers: only "0" itself and
// "0." fractions may start with one.
bool reads_as_number(std::string_view field) {
    if (unicode::trim(field).size() != field.size() || !cell::parse_number(field))
        return false;
    const std::size_t digits = field.find_first_not_of('-');
    return !(digits + 1 < field.size() && field[digits] == '0' && field[digits + 1] != '.');
}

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

} // namespace

Result<Workbook> Workbook::from_csv(std::string_view text, std::string_view sheet_name) {
    const std::vector<csv::Record> records = csv::parse(text);
    if (records.size() > std::size_t(last_row) + 1 ||
        std::ranges::any_of(records, [](const csv::Record& r) { return r.size() > std::size_t(last_column) + 1; }))
        return fail(CoreError::convert("CSV is larger than a worksheet"));
    Workbook workbook = TRY(blank());
    if (const std::string name = names::clean(sheet_name); !name.empty())
        TRY(workbook.rename_sheet(0, name));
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
    return from_csv(csv::decode(file), sheet_name);
}

} // namespace core::workbook
