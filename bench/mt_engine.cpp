// Translation speed of the engine on a generated model of realistic width
// (512 wide, 6 + 6 layers, 16k vocabulary, F16 weights): greedy and beam
// search, one and several CPU threads. Reports target tokens per second.
//
// The Bound rows come first: ggml's own matrix multiply on the same CPU
// backend, timed for every weight product one greedy batch needs (the encoder
// over the padded batch, then one decoder step per output position for the
// 8 rows). Their tokens/s is the most the engine could reach if attention,
// norms and everything around the products cost nothing; the Greedy rows
// report their share of it for the same thread count as "of_bound".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <ggml-alloc.h>
#include <ggml-backend.h>
#include <ggml-cpu.h>
#include <ggml.h>

#include "mt.h"
#include "mt_testkit.hpp"

namespace {

constexpr int d_model = 512;
constexpr int layers = 6;
constexpr int ffn = 2048;
constexpr int sentences = 8;
// Every sentence gets this limit and, with a silent end-of-sentence row, runs to it.
constexpr int limit = 24;

const std::array<const char*, sentences> texts{"salom dunyo",  "kitob o'qish yaxshi", "bugun maktab katta",
                                               "yangi uy eski shahar", "suv non", "do'st g'alaba",
                                               "ertaga til",   "kichik katta yangi"};

struct Bench {
    std::filesystem::path dir;
    mt_testkit::TinyModel model;

    Bench() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mt-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        mt_testkit::TinySpec spec;
        spec.d_model = d_model;
        spec.heads = 8;
        spec.core_enc_layers = layers;
        spec.dec_layers = layers;
        spec.ffn = ffn;
        spec.max_positions = 256;
        spec.weight_type = GGML_TYPE_F16;
        spec.activation = "relu";
        spec.embed_scale = 22.6f;
        spec.extra_vocab = 16000;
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

mt_model* load(benchmark::State& state) {
    mt_log_set(nullptr, nullptr);
    const std::string path = bench().model.core_path.string();
    const char* paths[] = {path.c_str()};
    mt_load_params load;
    mt_load_default_params(&load);
    load.backend = 1;
    load.n_threads = static_cast<int32_t>(state.range(0));
    mt_model* model = mt_load(paths, 1, &load);
    if (!model)
        state.SkipWithError(mt_last_error());
    return model;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Bound tokens/s per thread count, filled by the Bound rows.
std::map<std::int64_t, double>& bounds() {
    static std::map<std::int64_t, double> measured;
    return measured;
}

struct ContextFree {
    void operator()(ggml_context* ctx) const { ggml_free(ctx); }
};

// A chain of products of random F16 weights with `columns` activations.
class Products {
public:
    Products(ggml_backend_t backend, std::int64_t columns, const std::vector<std::array<std::int64_t, 2>>& shapes) {
        ggml_init_params params{};
        params.mem_size = ggml_tensor_overhead() * (2 * shapes.size() + 4) + ggml_graph_overhead();
        params.no_alloc = true;
        m_ctx.reset(ggml_init(params));
        m_input = ggml_new_tensor_2d(m_ctx.get(), GGML_TYPE_F32, shapes.front()[0], columns);
        std::vector<ggml_tensor*> weights;
        ggml_tensor* x = m_input;
        for (const auto& [in, out] : shapes) {
            ggml_tensor* w = ggml_new_tensor_2d(m_ctx.get(), GGML_TYPE_F16, in, out);
            weights.push_back(w);
            x = ggml_mul_mat(m_ctx.get(), w, x);
        }
        m_graph = ggml_new_graph(m_ctx.get());
        ggml_build_forward_expand(m_graph, x);
        m_buffer = ggml_backend_alloc_ctx_tensors(m_ctx.get(), backend);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-0.05f, 0.05f);
        for (ggml_tensor* w : weights) {
            std::vector<float> values(static_cast<std::size_t>(ggml_nelements(w)));
            std::generate(values.begin(), values.end(), [&] { return spread(random); });
            std::vector<ggml_fp16_t> half(values.size());
            ggml_fp32_to_fp16_row(values.data(), half.data(), static_cast<std::int64_t>(values.size()));
            ggml_backend_tensor_set(w, half.data(), 0, ggml_nbytes(w));
        }
        std::vector<float> input(static_cast<std::size_t>(ggml_nelements(m_input)), 0.5f);
        ggml_backend_tensor_set(m_input, input.data(), 0, ggml_nbytes(m_input));
    }
    ~Products() { ggml_backend_buffer_free(m_buffer); }

    ggml_cgraph* graph() const { return m_graph; }

private:
    std::unique_ptr<ggml_context, ContextFree> m_ctx;
    ggml_tensor* m_input = nullptr;
    ggml_cgraph* m_graph = nullptr;
    ggml_backend_buffer_t m_buffer = nullptr;
};

void BM_Bound(benchmark::State& state) {
    mt_model* model = load(state);
    if (!model)
        return;
    std::size_t longest = 0;
    for (const char* text : texts) {
        std::uint64_t count = 0;
        mt_tokenize(model, text, "uz", nullptr, 0, &count);
        longest = std::max<std::size_t>(longest, count);
    }
    const auto vocabulary = static_cast<std::int64_t>(mt_vocab_size(model));
    mt_free(model);

    const int threads = static_cast<int>(state.range(0));
    ggml_backend_t backend = ggml_backend_cpu_init();
    ggml_threadpool_params pool_params = ggml_threadpool_params_default(threads);
    ggml_threadpool* pool = ggml_threadpool_new(&pool_params);
    ggml_backend_cpu_set_n_threads(backend, threads);
    ggml_backend_cpu_set_threadpool(backend, pool);

    std::vector<std::array<std::int64_t, 2>> encoder;
    for (int l = 0; l < layers; ++l)
        encoder.insert(encoder.end(), {{d_model, d_model}, {d_model, d_model}, {d_model, d_model}, {d_model, d_model},
                                       {d_model, ffn}, {ffn, d_model}});
    for (int l = 0; l < 2 * layers; ++l) // the cross-attention keys and values
        encoder.push_back({d_model, d_model});
    std::vector<std::array<std::int64_t, 2>> step;
    for (int l = 0; l < layers; ++l)
        step.insert(step.end(), {{d_model, d_model}, {d_model, d_model}, {d_model, d_model}, {d_model, d_model},
                                 {d_model, d_model}, {d_model, d_model}, {d_model, ffn}, {ffn, d_model}});
    std::vector<std::array<std::int64_t, 2>> scored = step;
    scored.push_back({d_model, vocabulary});
    const Products encode(backend, static_cast<std::int64_t>(longest) * sentences, encoder);
    const Products forced(backend, sentences, step);
    const Products decode(backend, sentences, scored);

    // The first step feeds the forced language token and needs no scores.
    const auto run = [&](const Products& products, int times) {
        for (int i = 0; i < times; ++i)
            ggml_backend_graph_compute(backend, products.graph());
    };
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        run(encode, 1);
        run(forced, 1);
        run(decode, limit - 1);
    }
    const double tokens = static_cast<double>(state.iterations()) * sentences * limit;
    bounds()[state.range(0)] = tokens / seconds_since(start);
    state.counters["tokens/s"] = benchmark::Counter(tokens, benchmark::Counter::kIsRate);
    ggml_backend_free(backend);
    ggml_threadpool_free(pool);
}

void translate(benchmark::State& state, int beam) {
    mt_model* model = load(state);
    if (!model)
        return;
    mt_translate_params params;
    mt_translate_default_params(&params);
    params.beam_size = beam;
    params.max_len_ratio = 0.0f;
    params.max_len_extra = limit;
    params.max_len = limit;
    params.batch = sentences;
    std::uint64_t tokens = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        mt_translations out{};
        if (mt_translate(model, texts.data(), sentences, "uz", "kaa", &params, &out) != MT_OK) {
            state.SkipWithError(mt_last_error());
            break;
        }
        tokens += out.target_tokens;
        mt_translations_free(&out);
    }
    const double seconds = seconds_since(start);
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    if (const auto bound = bounds().find(state.range(0)); bound != bounds().end() && seconds > 0)
        state.counters["of_bound"] = static_cast<double>(tokens) / seconds / bound->second;
    mt_free(model);
}

void BM_Greedy(benchmark::State& state) { translate(state, 1); }
void BM_Beam4(benchmark::State& state) { translate(state, 4); }

BENCHMARK(BM_Bound)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Greedy)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Beam4)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
