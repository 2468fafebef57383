// Number-format rendering per grid cell for common codes: the grid formats
// every visible number each frame.
#include <benchmark/benchmark.h>

#include "core/workbook/numfmt.hpp"

namespace {

constexpr const char* codes[] = {"General", "#,##0.00", "0%", "dd.mm.yyyy"};

void FormatOneCell(benchmark::State& state) {
    const char* code = codes[state.range(0)];
    double value = 45000.1234;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::workbook::numfmt::format(value, code));
        value += 1.5;
    }
    state.SetLabel(code);
}
BENCHMARK(FormatOneCell)->DenseRange(0, 3);

void NumberText(benchmark::State& state) {
    double value = 1.0 / 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::workbook::numfmt::text_of(value));
        value += 1.25;
    }
}
BENCHMARK(NumberText);

} // namespace
