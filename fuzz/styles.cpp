// A styles part (and the same bytes as a theme): parsed, every cell format
// resolved, the format bar's edits derived on the first formats, and the
// part written back. A part that reads must still read after the edits, with
// every format it had.
#include "core/workbook/style.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace style = core::workbook::style;
    const std::string_view text = fuzz::text(data, size);
    auto theme = style::theme_colors(text);
    auto parsed = style::Styles::parse(std::string(text), theme ? *theme : std::vector<style::Rgb>{});
    if (!parsed)
        return 0;
    style::Styles styles = std::move(*parsed);
    const std::size_t formats = styles.formats.size();
    const std::vector<style::CellEdit> edits = {
        {decltype(style::CellEdit::value)(std::in_place_index<0>, true)},
        {decltype(style::CellEdit::value)(std::in_place_index<3>, style::Rgb{1, 2, 3})},
        {decltype(style::CellEdit::value)(std::in_place_index<4>, style::CellAlign::Center)},
        {decltype(style::CellEdit::value)(std::in_place_index<5>, style::NumberFormat::Date)},
        {decltype(style::CellEdit::value)(std::in_place_index<6>, style::CellEdit::Borders{true, false, true, false, false})},
    };
    for (std::uint32_t current : {0u, 1u, 7u})
        for (const style::CellEdit& edit : edits)
            (void)styles.derive(current, edit);
    auto written = styles.to_bytes();
    if (!written)
        return 0;
    auto reread = style::Styles::parse(*written, {});
    fuzz::require(reread.has_value(), "the written styles part reads again", fuzz::error_text(reread));
    fuzz::require(reread->formats.size() >= formats, "no cell format is lost");
    return 0;
}
