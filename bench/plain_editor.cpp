// The plain-text body in headless frames (PlainEditor::ui through the
// interface test harness): a typed character to the end of the frame that
// shows it, over 1, 5 and 20 MiB of Uzbek Latin and Cyrillic lines with
// wrapping on and off, beside the toolkit's own multi-line field typing into
// the same text; and a literal and a regular-expression search over 20 MiB
// beside `grep -c` on the same file; and the text statistics at 20 MiB.
// Frame times are the thread's CPU time; the 95th percentile is "p95_ms".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/editor/plain/plain_editor.hpp"
#include "app/i18n/i18n.hpp"
#include "core/document/edit.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace {

using namespace app;
using editor::plain::PlainEditor;

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// About `mib` MiB of lines; every 1,000th names the needle.
const std::string& text_of(int mib) {
    static std::map<int, std::string> made;
    auto& text = made[mib];
    if (text.empty()) {
        const std::size_t want = static_cast<std::size_t>(mib) << 20;
        for (std::size_t line = 0; text.size() < want; ++line)
            text += line % 1000 == 999 ? "bu satrda needle bor va u qidiriladi, Ўзбек тили\n"
                                       : (line % 2 ? "Bu o'zbekcha matn satri, unda so'zlar ko'p va ular uzun. "
                                                     "Ikkinchi gap ham shu satrda davom etadi.\n"
                                                   : "Бу ўзбекча матн сатри, унда сўзлар кўп ва улар узун.\n");
    }
    return text;
}

const core::fonts::FontCatalog& catalog() {
    static const auto c = core::fonts::FontCatalog::builtin_only();
    return c;
}

// One typed character a iteration, timed on this thread, with the p95 beside the mean.
void time_keystrokes(benchmark::State& state, testing::UiHarness& harness, const testing::UiHarness::Scene& scene) {
    std::vector<double> times;
    for (auto _ : state) {
        const double start = thread_seconds();
        harness.type("a", scene);
        const double spent = thread_seconds() - start;
        state.SetIterationTime(spent);
        times.push_back(spent * 1000);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}

void keystroke(benchmark::State& state) {
    const int mib = static_cast<int>(state.range(0));
    const bool wrap = state.range(1) != 0;
    PlainEditor body(text_of(mib), {}, {}, false, 1, &catalog(), {.gl = false});
    body.wrap = wrap;
    const i18n::I18n en("en");
    testing::UiHarness harness(ImVec2(1240, 820));
    const testing::UiHarness::Scene scene = [&](ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1240, 820));
        ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration);
        body.ui(ui, en);
        ImGui::End();
    };
    harness.settle(scene);
    // The caret in the middle of the text, the field focused.
    body.view().focus();
    body.view().set_state({body.lines().char_count() / 2, body.lines().char_count() / 2, std::nullopt});
    harness.frame(scene);
    time_keystrokes(state, harness, scene);
}

// The toolkit's field lays the whole buffer out every frame it is active.
void input_text_multiline(benchmark::State& state) {
    std::string text = text_of(static_cast<int>(state.range(0)));
    testing::UiHarness harness(ImVec2(1240, 820));
    bool focus = true;
    const testing::UiHarness::Scene scene = [&](ui::Ui&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1240, 820));
        ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration);
        if (std::exchange(focus, false))
            ImGui::SetKeyboardFocusHere();
        ImGui::InputTextMultiline("##text", &text, ImVec2(-1, -1), ImGuiInputTextFlags_AllowTabInput);
        ImGui::End();
    };
    harness.settle(scene);
    time_keystrokes(state, harness, scene);
}

void search(benchmark::State& state) {
    const std::string& text = text_of(20);
    core::document::edit::SearchOptions options;
    options.regex = state.range(0) != 0;
    const std::string pattern = options.regex ? "need(le|ed) bor" : "needle bor";
    std::size_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = core::document::edit::find_with(text, pattern, options).size());
    state.counters["matches"] = static_cast<double>(found);
}

// What the status bar's counters cost at 20 MiB: the whole text counted
// (incremental 0), or the body's count after a typed character (1).
void statistics(benchmark::State& state) {
    const std::string& text = text_of(20);
    PlainEditor body(text, {}, {}, false, 1, &catalog(), {.gl = false});
    benchmark::DoNotOptimize(body.stats());
    const std::size_t middle = body.lines().char_count() / 2;
    for (auto _ : state) {
        if (state.range(0)) {
            body.buffer().insert_text("a", middle);
            benchmark::DoNotOptimize(body.stats());
        } else {
            benchmark::DoNotOptimize(core::document::edit::stats(text));
        }
    }
}

// grep counts lines, the search counts matches: with one needle a line they agree.
void grep_count(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "ravilo-bench-plain.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << text_of(20);
    }
    const std::string command = state.range(0) ? "grep -c -i -E 'need(le|ed) bor' " : "grep -c -i -F 'needle bor' ";
    for (auto _ : state)
        if (std::system((command + path.string() + " > /dev/null").c_str()) != 0)
            state.SkipWithError("grep failed");
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(keystroke)
    ->ArgNames({"mib", "wrap"})
    ->ArgsProduct({{1, 5, 20}, {1, 0}})
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(input_text_multiline)->ArgNames({"mib"})->Arg(1)->Arg(5)->Arg(20)->UseManualTime()->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(search)->ArgNames({"regex"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(statistics)->ArgNames({"incremental"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(grep_count)->ArgNames({"regex"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
