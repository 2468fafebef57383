// What the rich editor's undo history costs on a 300-page LibreOffice-made
// DOCX: the memory 200 steps add (each a bold toggle on one paragraph) to
// the first snapshot, beside the memory of the document model itself, and
// the time of one step (snapshot plus edit). Memory is counted by this program's own
// operator new, so it is what is allocated, not what the system maps.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "app/editor/rich/rich_editor.hpp"
#include "bench/editor_sample.hpp"

namespace {

std::atomic<long long> live_bytes{0};

void* counted(void* p) {
    if (!p)
        throw std::bad_alloc();
    live_bytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void release(void* p) noexcept {
    if (!p)
        return;
    live_bytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

} // namespace

void* operator new(std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) {
    return counted(std::aligned_alloc(std::size_t(a), (n + std::size_t(a) - 1) / std::size_t(a) * std::size_t(a)));
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace {

namespace doc = core::document;
namespace rich = app::editor::rich;

const doc::Document* sample() { return bench_support::editor_sample("undo"); }

struct Target {
    std::size_t flow;
    doc::edit::Range range;
};

// Non-empty paragraphs of the body flows, as (flow start, range in the flow), spread over the document.
std::vector<Target> targets(const doc::Document& document, std::size_t count) {
    std::vector<Target> all;
    for (const auto& segment : doc::edit::segments(document.blocks)) {
        const auto* flow = std::get_if<doc::edit::FlowSegment>(&segment);
        if (!flow)
            continue;
        std::size_t at = 0;
        for (std::size_t b = flow->first; b < flow->last; ++b) {
            std::size_t length = std::get<doc::Paragraph>(document.blocks[b]).char_len();
            if (length > 0)
                all.push_back({flow->first, {at, at + length}});
            at += length + 1;
        }
    }
    std::vector<Target> out;
    for (std::size_t i = 0; i < count && !all.empty(); ++i)
        out.push_back(all[i * all.size() / count]);
    return out;
}

void toggle(rich::RichEditor& editor, const Target& target) {
    editor.set_caret(app::editor::story::Body{target.flow}, target.range);
    editor.apply(rich::command::ToggleBold{});
}

void BM_TwoHundredStepsMemory(benchmark::State& state) {
    const auto* document = sample();
    if (!document)
        return state.SkipWithError("no sample document");
    for (auto _ : state) {
        const long long before_model = live_bytes;
        auto model = std::make_unique<doc::Document>(*document);
        const long long model_bytes = live_bytes - before_model;
        rich::RichEditor editor(std::move(*model), 1);
        model.reset();
        const auto steps = targets(editor.document(), 200);
        // The first snapshot is a whole copy: the state before the first
        // change. The steps after it share what they did not change.
        const long long before_first = live_bytes;
        (void)editor.snapshot_state();  // the taker keeps it as what the next one shares with
        const long long first_bytes = live_bytes - before_first;
        const long long before = live_bytes;
        for (const auto& target : steps)
            toggle(editor, target);
        const long long added = live_bytes - before;
        state.counters["model_mb"] = double(model_bytes) / 1e6;
        state.counters["first_snapshot_mb"] = double(first_bytes) / 1e6;
        state.counters["steps_mb"] = double(added) / 1e6;
        state.counters["bytes_per_step"] = double(added) / double(steps.size());
        state.counters["steps_percent_of_model"] = 100.0 * double(added) / double(model_bytes);
        state.counters["steps"] = double(editor.history().undo_depth());
        state.counters["blocks"] = double(editor.document().blocks.size());
    }
}
BENCHMARK(BM_TwoHundredStepsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OneStep(benchmark::State& state) {
    const auto* document = sample();
    if (!document)
        return state.SkipWithError("no sample document");
    rich::RichEditor editor(*document, 1);
    const auto steps = targets(editor.document(), 200);
    std::size_t i = 0;
    for (auto _ : state)
        toggle(editor, steps[i++ % steps.size()]);
}
BENCHMARK(BM_OneStep)->Unit(benchmark::kMillisecond);

} // namespace
