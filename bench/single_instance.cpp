// Hand-over latency: a later launch's claim against a serving primary, and
// the primary's own claim (lock, listener, endpoint file).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/single_instance/single_instance.hpp"

namespace si = core::single_instance;

namespace {

// mkdtemp replaces the six X's in place, so it needs a writable string. The pointer it returns
// leads into that string and is turned into a path before the string goes.
std::filesystem::path fresh_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ravilo-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

void PrimaryClaim(benchmark::State& state) {
    const auto dir = fresh_dir();
    const si::SingleInstance request{dir, std::chrono::seconds(3)};
    for (auto _ : state) {
        // The claim lives for one pass only, so its destruction is timed as well and comes before
        // the next claim.
        auto claim = request.claim({});
        benchmark::DoNotOptimize(claim);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(PrimaryClaim);

void HandOver(benchmark::State& state) {
    const auto dir = fresh_dir();
    const si::SingleInstance request{dir, std::chrono::seconds(3)};
    auto primary = request.claim({});
    // The order matters: the variant is opened only once the claim is known to have succeeded. The
    // handler ignores what it receives, so no work on the documents enters the timing.
    if (!primary || !si::Instance::serve(std::move(std::get<si::Instance>(*primary)), [](auto) {})) {
        state.SkipWithError("no primary");
        return;
    }
    const std::filesystem::path paths[] = {"/docs/a.pdf", "/docs/b.djvu"};
    for (auto _ : state) {
        auto claim = request.claim(paths);
        // Becoming the primary also counts as a failure here; only a forwarded claim is a
        // hand-over.
        if (!claim || !std::holds_alternative<si::Forwarded>(*claim))
            state.SkipWithError("hand-over failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(HandOver)->Unit(benchmark::kMicrosecond);

} // namespace
