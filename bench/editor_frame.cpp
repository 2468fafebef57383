// Frames of the editor scene of ravilo-desktop in a private Xvfb (llvmpipe)
// on a 300-page LibreOffice-made DOCX, driven by xdotool:
// - typing on page 150: from the moment a keystroke is sent (before xdotool
//   starts, so its start-up counts against us) to the end of the frame that
//   read it, that frame's own time, and the pages it laid out again;
// - the wheel from page 100 to 140: the time of every frame that scrolled.
// Times come from the scene's frame log (RAVILO_TEST_FRAME_LOG), which notes
// each frame once it is rendered, just before the buffer swap. Budgets: 16 ms
// at p95 for a keystroke, 16.7 ms at p95 for a scrolling frame.
#include <benchmark/benchmark.h>


#include "bench/editor_session.hpp"

namespace {

using namespace bench_editor;

void report(benchmark::State& state, const std::vector<double>& ms, double budget) {
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters["budget_ms"] = budget;
    state.counters["within_budget"] = percentile(ms, 0.95) <= budget ? 1 : 0;
    state.counters["samples"] = static_cast<double>(ms.size());
}

void BM_KeystrokeToFrameOnPage150(benchmark::State& state) {
    if (sample().empty())
        return state.SkipWithError("no sample document");
    for (auto _ : state) {
        Session session(sample(), {"RAVILO_TEST_EDITOR_PAGE=150"});
        if (!session.ready())
            return state.SkipWithError("the program did not show the document");
        session.xdotool({"mousemove", "640", "420", "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::vector<double> latency, work;
        double relaid_frames = 0, pages_laid = 0;
        std::size_t seen = session.frames().size();
        for (int k = 0; k < 100; ++k) {
            const std::string key(1, static_cast<char>('a' + k % 26));
            const long long sent = now_ns();
            session.xdotool({"key", key});
            const auto frame = session.wait_frame(seen, [](const Frame& f) { return f.chars > 0; },
                                                  std::chrono::seconds(10));
            if (!frame)
                return state.SkipWithError("a keystroke never reached a frame");
            const auto frames = session.frames();
            const Frame& f = frames[*frame];
            latency.push_back(static_cast<double>(f.rendered - sent) / 1e6);
            work.push_back(static_cast<double>(f.rendered - f.began) / 1e6);
            relaid_frames += f.relaid > 0 ? 1 : 0;
            pages_laid += static_cast<double>(f.relaid);
            seen = *frame + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        report(state, latency, 16);
        // The frame's own share: from its start to its end, without the time the key took to arrive.
        state.counters["frame_p50_ms"] = percentile(work, 0.5);
        state.counters["frame_p95_ms"] = percentile(work, 0.95);
        state.counters["frames_relaid"] = relaid_frames;
        state.counters["pages_laid_per_key"] = pages_laid / static_cast<double>(latency.size());
        state.counters["pages"] = static_cast<double>(session.frames().back().pages);
    }
}

void BM_WheelFromPage100To140(benchmark::State& state) {
    if (sample().empty())
        return state.SkipWithError("no sample document");
    for (auto _ : state) {
        Session session(sample(), {"RAVILO_TEST_EDITOR_PAGE=100"});
        if (!session.ready())
            return state.SkipWithError("the program did not show the document");
        session.xdotool({"mousemove", "640", "420"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::size_t start = session.frames().size();
        const auto end = Clock::now() + std::chrono::seconds(120);
        while (session.frames().back().first < 140 && Clock::now() < end)
            session.xdotool({"click", "--repeat", "5", "--delay", "16", "5"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto frames = session.frames();
        if (frames.back().first < 140)
            return state.SkipWithError("the wheel did not reach page 140");
        std::vector<double> times;
        double relaid = 0;
        for (std::size_t i = start; i < frames.size(); ++i)
            if (frames[i].wheel != 0) {
                times.push_back(static_cast<double>(frames[i].rendered - frames[i].began) / 1e6);
                relaid += frames[i].relaid > 0 ? 1 : 0;
            }
        report(state, times, 16.7);
        state.counters["frames_relaid"] = relaid;
    }
}

BENCHMARK(BM_KeystrokeToFrameOnPage150)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WheelFromPage100To140)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
