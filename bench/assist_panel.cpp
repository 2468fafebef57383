// The writing assistant panel's frame beside an editor's selection of 1 MB
// (Uzbek Latin and Cyrillic words), headless: while the host's selection
// revision stays the same the panel neither counts nor checks the text again;
// without a revision it does both every frame.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/widgets/assist_panel/assist_panel.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace {

namespace ap = app::widgets::assist_panel;

std::string selection_of(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes)
        text += "Salom, dunyo! Ўзбекча матн. ";
    return text;
}

struct Scene {
    explicit Scene(std::optional<std::uint64_t> revision) : revision(revision) {
        // The offer as the service gives it, so no request leaves the bench.
        panel.status_requested = true;
        panel.status = core::assist::Status{{}, {2'000'000, 10'000, 2'000}, {{"English", "en"}},
                                            {core::assist::Operation::Rewrite, core::assist::Operation::Continue}};
        panel.operation = core::assist::Operation::Rewrite;
        harness.settle([&](app::ui::Ui& ui) { draw(ui); });
        const app::ui::Probe* count = harness.probes().find("assist.selection");
        const app::ui::Probe* write = harness.probes().find("assist.write");
        drawn = count && count->label != test.ctx.t("assist.no_selection") && write && write->enabled;
    }
    void draw(app::ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 820));
        ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration);
        benchmark::DoNotOptimize(panel.show(ui, test.ctx, selection, revision));
        ImGui::End();
    }
    void frame() {
        harness.frame([&](app::ui::Ui& ui) { draw(ui); });
    }
    app::testing::TestCtx test;
    app::testing::UiHarness harness;
    ap::AssistPanel panel{core::assist::Editor::Word};
    std::string selection = selection_of(1 << 20);
    std::optional<std::uint64_t> revision;
    bool drawn = false; // the count and an enabled Write button were on the panel
};

void run(benchmark::State& state, Scene& scene) {
    if (!scene.drawn)
        state.SkipWithError("the panel did not show the selection's count");
    for (auto _ : state)
        scene.frame();
}

void CachedByRevision(benchmark::State& state) {
    Scene scene(7);
    run(state, scene);
}
BENCHMARK(CachedByRevision)->Unit(benchmark::kMillisecond);

// What the host's revision saves: the same selection measured every frame.
void WithoutRevision(benchmark::State& state) {
    Scene scene(std::nullopt);
    run(state, scene);
}
BENCHMARK(WithoutRevision)->Unit(benchmark::kMillisecond);

// The frame after the selection changed, then frames of the same revision.
void NewRevisionEveryTenthFrame(benchmark::State& state) {
    Scene scene(0);
    std::uint64_t frames = 0;
    for (auto _ : state) {
        if (++frames % 10 == 0)
            scene.revision = frames;
        scene.frame();
    }
}
BENCHMARK(NewRevisionEveryTenthFrame)->Unit(benchmark::kMillisecond);

} // namespace
