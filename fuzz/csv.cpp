// CSV file bytes and clipboard text: decoded, split with the detected
// delimiter and pasted into a sheet as typed input. Splitting never refuses
// input, joined records read back as they were, and a paste either writes
// its whole range or changes nothing.
#include "core/workbook/csv.hpp"
#include "core/workbook/workbook.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace core::workbook;
    const std::string text = csv::decode(fuzz::bytes(data, size));
    const std::vector<csv::Record> records = csv::parse(text);
    fuzz::require(csv::parse_tsv(csv::to_tsv(records)) == records, "tab-separated records read back");

    Workbook workbook;
    workbook.sheets.push_back(Sheet::empty("Sheet1", Origin{Origin::Existing{0, "xl/worksheets/sheet1.xml", "Sheet1"}}));
    const auto before = workbook.sheets[0].cells;
    auto pasted = workbook.paste_tsv(0, {0, 0}, text);
    if (!pasted) {
        fuzz::require(workbook.sheets[0].cells == before, "a failed paste changes nothing", fuzz::error_text(pasted));
        return 0;
    }
    const std::string copied = workbook.copy_tsv(0, *pasted);
    (void)workbook.to_csv(0);
    (void)csv::parse_tsv(copied);
    return 0;
}
