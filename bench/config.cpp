// Settings load at start-up: the defaults text and a full user file, parsed,
// merged and read; and writing the record back.
#include <benchmark/benchmark.h>

#include "core/config/settings.hpp"

namespace {

void LoadFullUserFile(benchmark::State& state) {
    const std::string text = core::config::Settings::defaults().to_toml();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::config::Settings::from_toml(text));
}
BENCHMARK(LoadFullUserFile);

void WriteRecord(benchmark::State& state) {
    const auto settings = core::config::Settings::defaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.to_toml());
}
BENCHMARK(WriteRecord);

} // namespace
