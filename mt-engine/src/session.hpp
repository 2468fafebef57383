// Runs the encoder-decoder on ggml: one encoder pass per batch, then one
// decoder step per position for every hypothesis row, with self-attention
// caches that grow on demand and can be reordered between beam steps.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model.hpp"

namespace mt {

enum class StepOutput { None = 0, Argmax = 1, TopK = 2, Logits = 3 };

struct StepResult {
    std::vector<std::int32_t> ids;
    std::vector<float> values;
};

class Session {
public:
    explicit Session(const Model& model);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts a batch: `beam` hypothesis rows per source, at most `limit` steps.
    void encode(const Route& route, const std::vector<std::vector<std::int32_t>>& sources, std::int32_t beam,
                std::int32_t limit);
    void reserve_step(StepOutput mode, std::int32_t k);
    // One id per row; Argmax gives one id per row, TopK k ids and values per
    // row (unordered within the row), Logits the raw scores row after row.
    void step(const std::vector<std::int32_t>& tokens, StepOutput mode, std::int32_t k, StepResult& result);
    // Row r continues the cached history of row parents[r].
    void reorder(const std::vector<std::int32_t>& parents);

    static std::int32_t initial_capacity(std::int32_t longest, std::int32_t limit);

    std::int32_t capacity() const { return m_capacity; }
    std::int32_t position() const { return m_pos; }
    std::int32_t rows() const { return m_batch * m_beam; }
    std::int64_t target_vocab() const { return m_output->ne[1]; }

    double encode_ms = 0;
    double decode_ms = 0;

private:
    struct StateBuffer {
        ContextPtr ctx;
        BufferPtr buffer;
        std::vector<ggml_tensor*> keys;
        std::vector<ggml_tensor*> values;
        // Keys are [ne0, ne1, ne2]; values the same, or [ne1, ne0, ne2] when transposed.
        void allocate(ggml_backend_t backend, ggml_type type, std::size_t layers, std::int64_t ne0, std::int64_t ne1,
                      std::int64_t ne2, bool transposed_values);
    };
    struct Graph {
        ContextPtr ctx;
        ggml_cgraph* graph = nullptr;
        std::vector<std::pair<ggml_tensor*, std::vector<std::uint8_t>>> inputs;
        ggml_tensor* input(ggml_type type, const std::vector<std::int64_t>& ne, const void* data, std::size_t bytes);
        ggml_tensor* mask(ggml_type type, const std::vector<std::int64_t>& ne, const std::vector<float>& values);
    };
    struct EncoderInputs {
        std::vector<std::int32_t> ids;
        std::vector<std::int32_t> positions;
        std::vector<float> mask;
    };
    struct StepTensors {
        ggml_tensor* result = nullptr;
        ggml_tensor* values = nullptr;
    };

    EncoderInputs encoder_inputs(const std::vector<std::vector<std::int32_t>>& sources);
    Graph new_graph();
    double run(Graph& graph);
    StepTensors build_step(Graph& graph, const std::vector<std::int32_t>& tokens, std::int32_t pos, StepOutput mode,
                           std::int32_t k);
    void grow();
    void check_ids(const std::vector<std::int32_t>& ids, const ggml_tensor* matrix) const;

    ggml_tensor* norm(ggml_context* ctx, ggml_tensor* x, const Norm& norm) const;
    ggml_tensor* linear(ggml_context* ctx, ggml_tensor* x, const Linear& linear) const;
    ggml_tensor* heads(ggml_context* ctx, ggml_tensor* x, std::int64_t heads, std::int64_t a, std::int64_t b) const;
    // `v` is [head, positions, heads, n], or [positions, head, heads, n] when `v_transposed`.
    ggml_tensor* attend(ggml_context* ctx, ggml_tensor* q, ggml_tensor* k, ggml_tensor* v, ggml_tensor* mask,
                        std::int64_t a, std::int64_t b, bool v_transposed) const;
    ggml_tensor* feed_forward(ggml_context* ctx, ggml_tensor* x, const FeedForward& ffn) const;

    const Model* m_model;
    ggml_tensor* m_source_embedding = nullptr;
    std::vector<const EncoderLayer*> m_encoder_layers;
    ggml_tensor* m_target_embedding = nullptr;
    ggml_tensor* m_output = nullptr;
    ggml_tensor* m_start_vector = nullptr;
    ggml_tensor* m_output_bias = nullptr;
    std::int32_t m_pad_id = 0;
    ggml_backend_sched_t m_scheduler = nullptr;
    std::vector<std::uint8_t> m_arena;
    StateBuffer m_cross;
    StateBuffer m_self;
    std::vector<float> m_cross_mask;
    bool m_has_padding = false;
    ggml_type m_cache_type = GGML_TYPE_F16;
    // Plain attention multiplies by the values transposed; the caches keep
    // them that way so that no step copies a whole cache to transpose it.
    bool m_transposed_values = false;
    ggml_type m_mask_type = GGML_TYPE_F32;
    StepOutput m_reserved_mode = StepOutput::None;
    std::int32_t m_reserved_k = 1;
    std::int32_t m_capacity = 0;
    std::int32_t m_batch = 0;
    std::int32_t m_beam = 1;
    std::int32_t m_longest = 0;
    std::int32_t m_limit = 0;
    std::int32_t m_pos = 0;
};

} // namespace mt
