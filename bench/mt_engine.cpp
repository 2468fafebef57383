// Translation speed of the engine on a generated model of realistic width
// (512 wide, 6 + 6 layers, 16k vocabulary, F16 weights): greedy and beam
// search, one and several CPU threads. Reports target tokens per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "mt.h"
#include "mt_testkit.hpp"

namespace {

struct Bench {
    std::filesystem::path dir;
    mt_testkit::TinyModel model;

    Bench() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mt-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        mt_testkit::TinySpec spec;
        spec.d_model = 512;
        spec.heads = 8;
        spec.core_enc_layers = 6;
        spec.dec_layers = 6;
        spec.ffn = 2048;
        spec.max_positions = 256;
        spec.weight_type = GGML_TYPE_F16;
        spec.activation = "relu";
        spec.embed_scale = 22.6f;
        spec.extra_vocab = 16000;
        // Every sentence runs to its limit, so each run does the same work.
        spec.quiet_eos = true;
        model = mt_testkit::write_m2m100(dir, spec);
    }
    ~Bench() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

const Bench& bench() {
    static const Bench instance;
    return instance;
}

void translate(benchmark::State& state, int beam) {
    mt_log_set(nullptr, nullptr);
    const std::string path = bench().model.core_path.string();
    const char* paths[] = {path.c_str()};
    mt_load_params load;
    mt_load_default_params(&load);
    load.backend = 1;
    load.n_threads = static_cast<int32_t>(state.range(0));
    mt_model* model = mt_load(paths, 1, &load);
    if (!model) {
        state.SkipWithError(mt_last_error());
        return;
    }
    const char* texts[] = {"salom dunyo", "kitob o'qish yaxshi", "bugun maktab katta", "yangi uy eski shahar",
                           "suv non", "do'st g'alaba", "ertaga til", "kichik katta yangi"};
    mt_translate_params params;
    mt_translate_default_params(&params);
    params.beam_size = beam;
    params.max_len = 24;
    params.batch = 8;
    std::uint64_t tokens = 0;
    for (auto _ : state) {
        mt_translations out{};
        if (mt_translate(model, texts, 8, "uz", "kaa", &params, &out) != MT_OK) {
            state.SkipWithError(mt_last_error());
            break;
        }
        tokens += out.target_tokens;
        mt_translations_free(&out);
    }
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    mt_free(model);
}

void BM_Greedy(benchmark::State& state) { translate(state, 1); }
void BM_Beam4(benchmark::State& state) { translate(state, 4); }

BENCHMARK(BM_Greedy)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Beam4)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
