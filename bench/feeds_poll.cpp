// What the notification and update centres cost a frame: `due` and `poll`
// with no job and with one in flight. The runner records the jobs it is
// given and never starts them, so no request goes out; a poll that started
// work of its own would show as a second recorded job.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

#include "app/centres/feeds.hpp"
#include "core/tessdata/model_manager.hpp"

namespace {

struct Recorder {
    std::vector<std::move_only_function<void()>> jobs;
    app::jobs::JobRunner runner{[] {}, [this](std::move_only_function<void()> main) { jobs.push_back(std::move(main)); }};
};

core::notifications::RovidizNotification entry(std::int64_t id) {
    core::notifications::RovidizNotification n;
    n.id = id;
    n.title = "Title " + std::to_string(id);
    n.body = std::string(200, 'x');
    return n;
}

void NotificationFrame(benchmark::State& state) {
    Recorder recorder;
    app::notifications::NotificationCenter centre;
    for (std::int64_t id = 200; id > 0; --id)
        centre.list.push_back(entry(id));
    core::notifications::NotificationLedger ledger{200, 200};
    core::config::NotificationSettings settings;
    core::config::AccountSettings account;
    account.api_base_url = "http://127.0.0.1:9";
    if (state.range(0) != 0)
        centre.fetch(recorder.runner, account, settings, {"dev", "0.2.14", "windows", "en", std::nullopt});
    else
        centre.next_fetch = std::chrono::steady_clock::now() + std::chrono::hours(1);
    for (auto _ : state) {
        const auto now = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(centre.due(settings, now));
        auto fresh = centre.poll(ledger);
        benchmark::DoNotOptimize(fresh);
    }
    if (recorder.jobs.size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("a poll started a job");
}
BENCHMARK(NotificationFrame)->ArgName("fetching")->Arg(0)->Arg(1);

void UpdateFrame(benchmark::State& state) {
    Recorder recorder;
    app::updates::UpdateCenter centre({});
    if (state.range(0) != 0)
        centre.start_check({core::tessdata::ModelManager("/nonexistent", {}), "http://127.0.0.1:9/latest.json",
                            "https://example.org/download", "0.2.14"},
                           recorder.runner, app::updates::CheckOrigin::Automatic, 1);
    for (auto _ : state) {
        auto outcome = centre.poll();
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(centre.checking());
    }
    if (recorder.jobs.size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("a poll started a job");
}
BENCHMARK(UpdateFrame)->ArgName("checking")->Arg(0)->Arg(1);

} // namespace
