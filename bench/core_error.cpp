// Cost of building and formatting the errors that hot paths return.
#include <benchmark/benchmark.h>

#include "core/error/core_error.hpp"

static void BM_NetworkErrorText(benchmark::State& state) {
    for (auto _ : state) {
        auto error = core::CoreError::network("connection reset by peer");
        benchmark::DoNotOptimize(error.text());
    }
}
BENCHMARK(BM_NetworkErrorText);
