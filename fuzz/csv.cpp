// CSV file bytes and clipboard text: decoded, split with the detected
// delimiter, imported as a workbook and pasted into a sheet as typed input.
// Splitting never refuses input, joined records read back as they were, the
// streamed import writes what the model saves, and a paste either writes
// its whole range or changes nothing.
#include "core/workbook/csv.hpp"
#include "core/workbook/workbook.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace core::workbook;
    const std::string text = csv::decode(fuzz::bytes(data, size));
    const std::vector<csv::Record> records = csv::parse(text);
    fuzz::require(csv::parse_tsv(csv::to_tsv(records)) == records, "tab-separated records read back");
    // The import written as it reads is the model's own save, or both refuse.
    auto model = Workbook::from_csv(text, "Sheet1");
    auto streamed = Workbook::csv_package(text, "Sheet1");
    fuzz::require(model.has_value() == streamed.has_value(), "both imports refuse alike");
    if (model) {
        auto saved = model->to_bytes();
        fuzz::require(saved && *saved == *streamed, "the streamed package is the model's save");
    }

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
