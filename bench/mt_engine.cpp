// Translation speed of the engine on a generated model of realistic width
// (512 wide, 6 + 6 layers, 16k vocabulary, F16 weights): greedy and beam
// search, one and several CPU threads. Reports target tokens per second.
//
// The Bound rows: ggml's own matrix multiply on a CPU backend like the
// engine's, timed for every weight product one greedy batch needs (the
// encoder over the padded batch, then one decoder step per output position
// for the 8 rows). Their tokens/s is the most the engine could reach if
// attention, norms and everything around the products cost nothing. The
// Greedy rows report their share of it for the same thread count as
// "of_bound", timing a bound batch after each of their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

mt_model* load(int threads) {
    mt_log_set(nullptr, nullptr);
    const std::string path = bench().model.core_path.string();
    const char* paths[] = {path.c_str()};
    mt_load_params load;
    mt_load_default_params(&load);
    load.backend = 1;
    load.n_threads = threads;
    return mt_load(paths, 1, &load);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

// Every weight product of one greedy batch, on its own CPU backend with the
// engine's thread count.
class Roofline {
public:
    explicit Roofline(int threads) {
        std::size_t longest = 0;
        std::int64_t vocabulary = 0;
        if (mt_model* model = load(threads)) {
            for (const char* text : texts) {
                std::uint64_t count = 0;
                mt_tokenize(model, text, "uz", nullptr, 0, &count);
                longest = std::max<std::size_t>(longest, count);
            }
            vocabulary = static_cast<std::int64_t>(mt_vocab_size(model));
            mt_free(model);
        }
        m_backend = ggml_backend_cpu_init();
        ggml_threadpool_params pool_params = ggml_threadpool_params_default(threads);
        m_pool = ggml_threadpool_new(&pool_params);
        ggml_backend_cpu_set_n_threads(m_backend, threads);
        ggml_backend_cpu_set_threadpool(m_backend, m_pool);

        std::vector<std::array<std::int64_t, 2>> encoder;
        for (int l = 0; l < layers; ++l)
            encoder.insert(encoder.end(), {{d_model, d_model}, {d_model, d_model}, {d_model, d_model},
                                           {d_model, d_model}, {d_model, ffn}, {ffn, d_model}});
        for (int l = 0; l < 2 * layers; ++l) // the cross-attention keys and values
            encoder.push_back({d_model, d_model});
        std::vector<std::array<std::int64_t, 2>> step;
        for (int l = 0; l < layers; ++l)
            step.insert(step.end(), {{d_model, d_model}, {d_model, d_model}, {d_model, d_model}, {d_model, d_model},
                                     {d_model, d_model}, {d_model, d_model}, {d_model, ffn}, {ffn, d_model}});
        std::vector<std::array<std::int64_t, 2>> scored = step;
        scored.push_back({d_model, vocabulary});
        m_encode = std::make_unique<Products>(m_backend, static_cast<std::int64_t>(longest) * sentences, encoder);
        m_forced = std::make_unique<Products>(m_backend, sentences, step);
        m_decode = std::make_unique<Products>(m_backend, sentences, scored);
    }
    ~Roofline() {
        m_encode.reset();
        m_forced.reset();
        m_decode.reset();
        ggml_backend_free(m_backend);
        ggml_threadpool_free(m_pool);
    }

    // Seconds for one batch: the encoder, the step of the forced language
    // token (no scores), then the scored steps.
    double batch() const {
        const auto start = std::chrono::steady_clock::now();
        ggml_backend_graph_compute(m_backend, m_encode->graph());
        ggml_backend_graph_compute(m_backend, m_forced->graph());
        for (int i = 1; i < limit; ++i)
            ggml_backend_graph_compute(m_backend, m_decode->graph());
        return seconds_since(start);
    }

private:
    ggml_backend_t m_backend = nullptr;
    ggml_threadpool* m_pool = nullptr;
    std::unique_ptr<Products> m_encode, m_forced, m_decode;
};

void BM_Bound(benchmark::State& state) {
    const Roofline roofline(static_cast<int>(state.range(0)));
    for (auto _ : state)
        roofline.batch();
    state.counters["tokens/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * sentences * limit, benchmark::Counter::kIsRate);
}

// Greedy rows time a bound batch after each translation, outside their own
// time, so that a change in the machine's load moves both alike.
void translate(benchmark::State& state, int beam) {
    mt_model* model = load(static_cast<int>(state.range(0)));
    if (!model) {
        state.SkipWithError(mt_last_error());
        return;
    }
    std::unique_ptr<Roofline> roofline = beam == 1 ? std::make_unique<Roofline>(static_cast<int>(state.range(0))) : nullptr;
    mt_translate_params params;
    mt_translate_default_params(&params);
    params.beam_size = beam;
    params.max_len_ratio = 0.0f;
    params.max_len_extra = limit;
    params.max_len = limit;
    params.batch = sentences;
    std::uint64_t tokens = 0;
    double engine_seconds = 0;
    double bound_seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        mt_translations out{};
        if (mt_translate(model, texts.data(), sentences, "uz", "kaa", &params, &out) != MT_OK) {
            state.SkipWithError(mt_last_error());
            break;
        }
        engine_seconds += seconds_since(start);
        tokens += out.target_tokens;
        mt_translations_free(&out);
        if (roofline) {
            state.PauseTiming();
            bound_seconds += roofline->batch();
            state.ResumeTiming();
        }
    }
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    if (roofline && engine_seconds > 0) {
        const double bound_tokens = static_cast<double>(state.iterations()) * sentences * limit;
        state.counters["of_bound"] = (static_cast<double>(tokens) / engine_seconds) / (bound_tokens / bound_seconds);
    }
    mt_free(model);
}

void BM_Greedy(benchmark::State& state) { translate(state, 1); }
void BM_Beam4(benchmark::State& state) { translate(state, 4); }

BENCHMARK(BM_Bound)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Greedy)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Beam4)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
