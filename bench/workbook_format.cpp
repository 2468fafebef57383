// Format-bar edits over large selections: bold over a million cells, the
// most a range may hold, on a sheet whose cells carry two different formats,
// so the derivation runs a few times and the rest is per-cell bookkeeping.
#include <benchmark/benchmark.h>

#include "core/workbook/workbook.hpp"

namespace {

using namespace core::workbook;

constexpr std::string_view styles_part =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/><xf numFmtId="4" fontId="0"/></cellXfs>)"
    R"(</styleSheet>)";

Workbook filled(std::uint32_t rows, std::uint32_t columns) {
    Workbook workbook;
    workbook.sheets.push_back(Sheet::empty("Sheet1", Origin{Origin::Existing{0, "xl/worksheets/sheet1.xml", "Sheet1"}}));
    workbook.styles = *style::Styles::parse(std::string(styles_part), {});
    Sheet& sheet = workbook.sheets[0];
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) {
            Cell& cell = sheet.cells[{r, c}];
            cell.value = CellValue::number(r * 1.5 + c);
            if (c % 2)
                cell.style = 1;
        }
    return workbook;
}

void BoldOverAMillionCells(benchmark::State& state) {
    const Workbook source = filled(100000, 10);
    const CellRange range{{0, 0}, {99999, 9}};
    for (auto _ : state) {
        state.PauseTiming();
        Workbook workbook = source;
        state.ResumeTiming();
        auto applied = workbook.apply_format(0, range, {style::FormatChange::Bold{true}});
        benchmark::DoNotOptimize(applied);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BoldOverAMillionCells)->Unit(benchmark::kMillisecond);

} // namespace
