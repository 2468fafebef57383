// An XLSX workbook: loaded, saved unchanged, then with one cell typed, a
// sheet added and renamed; every save that succeeds loads again with the
// same sheets and the typed cell, and is the save a scan of every part would
// give. Read only in that cell, the workbook saves as it does read whole.
#include "core/workbook/workbook.hpp"
#include "core/xlsx/xlsx.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/zip_mutator.hpp"

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
    return fuzz::mutate_zip(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace core::workbook;
    auto bytes = fuzz::bytes(data, size);
    auto book = Workbook::from_bytes({bytes.begin(), bytes.end()});
    if (!book)
        return 0;
    // A damaged entry that loading never reads still fails its raw copy: an error, not a finding.
    auto same = book->to_bytes();
    if (!same)
        return 0;
    auto reloaded = Workbook::from_bytes(*same);
    fuzz::require(reloaded.has_value(), "an unchanged save loads:", fuzz::error_text(reloaded));
    fuzz::require(reloaded->sheets.size() == book->sheets.size(), "an unchanged save keeps every sheet");

    if (book->sheets.empty())
        return 0;
    const CellRef at{1, 2};
    // Read in part for the same typed cell, the workbook saves what it saves read whole.
    if (auto part = Workbook::with_sheets_unread({bytes.begin(), bytes.end()}); part && !part->sheets.empty()) {
        auto read = part->read_cells(0, CellRange{at, at});
        auto whole = Workbook::from_bytes({bytes.begin(), bytes.end()});
        if (read && *read && whole && part->set_input(0, at, "typed _x0041_ <&>") && whole->set_input(0, at, "typed _x0041_ <&>")) {
            std::unordered_map<std::string, std::shared_ptr<const scan::SheetLayout>> layouts;
            auto saved = part->written(&layouts);
            auto expected = whole->to_bytes();
            fuzz::require(saved.has_value() == expected.has_value(), "a save read in part fails as the save read whole");
            if (saved && expected) {
                fuzz::require(saved->first == *expected, "a save read in part is the save read whole");
                auto reread = package::Package::open(saved->first);
                fuzz::require(reread && check_rows_written(*part, *reread, layouts), "the rows written read back");
            }
        }
    }
    if (!book->sheets[0].is_editable(at))
        return 0;
    book->sheets[0].cells[at].value = CellValue::text("typed _x0041_ <&>");
    book->sheets[0].cells[at].formula.reset();
    book->sheets[0].formula_text.erase(at);
    book->sheets[0].edits[at] = Edit::Content;
    book->recalculate({{0, at}});
    if (auto added = book->add_sheet(); added)
        (void)book->rename_sheet(*added, "Fuzz & 'sheet'");
    auto edited = book->to_bytes();
    if (!edited)
        return 0;
    // Patching the rows the loader placed writes what patching after a scan of the whole part writes.
    Workbook scanned = *book;
    for (Sheet& sheet : scanned.sheets)
        sheet.layout.reset();
    auto whole = scanned.to_bytes();
    fuzz::require(whole.has_value() && *whole == *edited, "a save by the row layout is the save by a whole scan");
    auto again = Workbook::from_bytes(*edited);
    fuzz::require(again.has_value(), "an edited save loads:", fuzz::error_text(again));
    fuzz::require(again->sheets.size() == book->sheets.size(), "an edited save keeps every sheet");
    const Cell* cell = again->sheets[0].cell(at);
    fuzz::require(cell && cell->value == CellValue::text("typed _x0041_ <&>"), "the typed cell reads back");
    return 0;
}
