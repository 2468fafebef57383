// The fair-use charge every offline chunk makes: a locked check of the minute
// and the day and the record of the chunk, against a day that already holds
// 100,000 charges, from one thread and from eight at once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/offline/fair_use_engine.hpp"

namespace {

using core::offline::FairUseLimiter;
using Clock = FairUseLimiter::Clock;

struct Day {
    Clock::time_point now = Clock::now() + std::chrono::hours(25);
    // Caps no charge reaches, so every take passes and is recorded.
    FairUseLimiter limiter{std::uint64_t{1} << 62, std::uint64_t{1} << 62};
    Day() {
        constexpr int charges = 100'000;
        for (int i = 0; i < charges; ++i)
            (void)limiter.take(1800, now - std::chrono::seconds(86'000) + std::chrono::milliseconds(860 * i));
    }
};

void Charge(benchmark::State& state) {
    static std::unique_ptr<Day> day;
    if (state.thread_index() == 0)
        day = std::make_unique<Day>();
    // The charges of a day stay in it: the clock does not move during the run.
    for (auto _ : state) {
        auto taken = day->limiter.take(1800, day->now);
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Charge)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
