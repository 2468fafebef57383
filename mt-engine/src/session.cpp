/*
 * Runs a translation model on ggml: the encoder once per batch, then the decoder one position at a
 * time. encode leaves each decoder layer's cross-attention keys and values in one cache and sets
 * up an empty self-attention cache. Each step appends one position to the latter and attends over
 * what is stored so far. That cache has a block per hypothesis row, is enlarged when full and is
 * permuted when beam search changes parents. All graphs are built in one shared arena, so a graph
 * must be finished with before the next is created.
 */
#include "session.hpp"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include <ggml-cpu.h>

namespace mt {
namespace {

// Sizes the scheduler, the arena and each graph alike, so the three have to change together.
constexpr std::size_t graph_nodes = 8192;

[[noreturn]] void raise(const std::string& text) { throw std::runtime_error(text); }

} // namespace

// The empty check protects the later look at the first decoder layer, whose weight type helps to
// pick the cache type.
Session::Session(const Model& model) : m_model(&model) {
    if (model.decoder.empty())
        raise("model has no weights");
    std::vector<ggml_backend_t> backends = model.backends.all();
    m_scheduler = ggml_backend_sched_new(backends.data(), nullptr, static_cast<int>(backends.size()), graph_nodes,
                                         false, true);
    if (!m_scheduler)
        raise("cannot create scheduler");
    // Room for tensor and graph descriptions only. Tensor data lives in backend buffers, because
    // the contexts are created with no_alloc.
    m_arena.resize(ggml_tensor_overhead() * graph_nodes + ggml_graph_overhead_custom(graph_nodes, false));
    const bool f32_weights = model.decoder.front().self_attn.q.weight->type == GGML_TYPE_F32;
    // The condition groups as (flash attention or non-F32 weights), so F32 caches are used only
    // with F32 weights and no flash attention.
    m_cache_type = model.flash_attn || !f32_weights ? GGML_TYPE_F16 : GGML_TYPE_F32;
    m_mask_type = model.flash_attn ? GGML_TYPE_F16 : GGML_TYPE_F32;
    // The plain attention path multiplies by values whose first dimension is the position. Storing
    // them that way avoids transposing the whole history at each step.
    m_transposed_values = !model.flash_attn;
}

Session::~Session() {
    if (m_scheduler)
        ggml_backend_sched_free(m_scheduler);
}

// Guesses that the output is about one and a half times the source plus 16, capped by the limit. A
// longest source of 20 gives 20 + 10 + 16 = 46, or 30 if the limit is 30. grow handles longer
// outputs.
std::int32_t Session::initial_capacity(std::int32_t longest, std::int32_t limit) {
    return std::min(limit, longest + longest / 2 + 16);
}

// Replaces the key and value tensors of all layers. The old buffer is released first, so a reused
// object does not hold both at once.
void Session::StateBuffer::allocate(ggml_backend_t backend, ggml_type type, std::size_t layers, std::int64_t ne0,
                                    std::int64_t ne1, std::int64_t ne2, bool transposed_values) {
    buffer.reset();
    ctx.reset();
    keys.clear();
    values.clear();
    ggml_init_params params{};
    // Two tensor descriptions per layer and one spare. The data itself comes from the single
    // backend buffer allocated below.
    params.mem_size = ggml_tensor_overhead() * (2 * layers + 1);
    params.no_alloc = true;
    ctx.reset(ggml_init(params));
    if (!ctx)
        raise("cannot allocate decoder state");
    for (std::size_t l = 0; l < layers; ++l) {
        keys.push_back(ggml_new_tensor_3d(ctx.get(), type, ne0, ne1, ne2));
        values.push_back(transposed_values ? ggml_new_tensor_3d(ctx.get(), type, ne1, ne0, ne2)
                                           : ggml_new_tensor_3d(ctx.get(), type, ne0, ne1, ne2));
    }
    buffer.reset(ggml_backend_alloc_ctx_tensors(ctx.get(), backend));
    if (!buffer)
        raise("cannot allocate decoder state");
}

// The bytes are copied because the tensor has no memory until the scheduler allocates the graph.
// run uploads them later, so callers may pass pointers to locals.
ggml_tensor* Session::Graph::input(ggml_type type, const std::vector<std::int64_t>& ne, const void* data,
                                   std::size_t bytes) {
    ggml_tensor* tensor = ggml_new_tensor(ctx.get(), type, static_cast<int>(ne.size()), ne.data());
    ggml_set_input(tensor);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    inputs.emplace_back(tensor, std::vector<std::uint8_t>(begin, begin + bytes));
    return tensor;
}

// Takes float values in either case and converts them to half precision when needed. Minus
// infinity survives the conversion.
ggml_tensor* Session::Graph::mask(ggml_type type, const std::vector<std::int64_t>& ne,
                                  const std::vector<float>& values) {
    if (type == GGML_TYPE_F32)
        return input(type, ne, values.data(), values.size() * sizeof(float));
    std::vector<ggml_fp16_t> half(values.size());
    ggml_fp32_to_fp16_row(values.data(), half.data(), static_cast<std::int64_t>(values.size()));
    return input(type, ne, half.data(), half.size() * sizeof(ggml_fp16_t));
}

// The context uses the arena as its memory without owning it, so creating a graph overwrites the
// tensor descriptions of the previous one.
Session::Graph Session::new_graph() {
    Graph graph;
    ggml_init_params params{};
    params.mem_size = m_arena.size();
    params.mem_buffer = m_arena.data();
    params.no_alloc = true;
    graph.ctx.reset(ggml_init(params));
    if (!graph.ctx)
        raise("ggml_init failed");
    graph.graph = ggml_new_graph_custom(graph.ctx.get(), graph_nodes, false);
    return graph;
}

// Inputs can be uploaded only after allocation, when their tensors have memory. The returned
// milliseconds cover allocation, upload and compute, but not building the graph or reading
// results.
double Session::run(Graph& graph) {
    const auto start = std::chrono::steady_clock::now();
    ggml_backend_sched_reset(m_scheduler);
    if (!ggml_backend_sched_alloc_graph(m_scheduler, graph.graph))
        raise("cannot allocate compute graph");
    for (const auto& [tensor, bytes] : graph.inputs)
        ggml_backend_tensor_set(tensor, bytes.data(), 0, bytes.size());
    if (ggml_backend_sched_graph_compute(m_scheduler, graph.graph) != GGML_STATUS_SUCCESS)
        raise("graph compute failed");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e6;
}

ggml_tensor* Session::norm(ggml_context* ctx, ggml_tensor* x, const Norm& norm) const {
    x = ggml_norm(ctx, x, m_model->hparams.norm_eps);
    return ggml_add(ctx, ggml_mul(ctx, x, norm.weight), norm.bias);
}

ggml_tensor* Session::linear(ggml_context* ctx, ggml_tensor* x, const Linear& linear) const {
    return ggml_add(ctx, ggml_mul_mat(ctx, linear.weight, x), linear.bias);
}

// Splits the model width into heads and returns a view of shape [hd, a, heads, b], where a is the
// positions per row and b the rows. A width of 512 with 8 heads gives hd = 64.
ggml_tensor* Session::heads(ggml_context* ctx, ggml_tensor* x, std::int64_t heads, std::int64_t a,
                            std::int64_t b) const {
    const std::int64_t hd = m_model->hparams.d_model / heads;
    return ggml_permute(ctx, ggml_reshape_4d(ctx, x, hd, heads, a, b), 0, 2, 1, 3);
}

// Takes per-head queries, keys and values and returns [d, a, b] with the heads joined again.
// Scores are scaled by one over the square root of the head width, so 64 gives 0.125. A null mask
// means that all keys given are visible.
ggml_tensor* Session::attend(ggml_context* ctx, ggml_tensor* q, ggml_tensor* k, ggml_tensor* v, ggml_tensor* mask,
                             std::int64_t a, std::int64_t b, bool v_transposed) const {
    const std::int64_t d = m_model->hparams.d_model;
    const float scale = 1.0f / std::sqrt(static_cast<float>(q->ne[0]));
    if (m_model->flash_attn) {
        // With flash attention the caches are already F16, so these casts matter for the encoder's
        // freshly computed keys and values.
        if (k->type != GGML_TYPE_F16)
            k = ggml_cast(ctx, k, GGML_TYPE_F16);
        if (v->type != GGML_TYPE_F16)
            v = ggml_cast(ctx, v, GGML_TYPE_F16);
        ggml_tensor* out = ggml_flash_attn_ext(ctx, q, k, v, mask, scale, 0.0f, 0.0f);
        ggml_flash_attn_ext_set_prec(out, GGML_PREC_F32);
        // Flash attention returns the heads of one position next to each other, so a reshape is
        // enough to join them.
        return ggml_reshape_3d(ctx, out, d, a, b);
    }
    ggml_tensor* scores = ggml_soft_max_ext(ctx, ggml_mul_mat(ctx, k, q), mask, scale, 0.0f);
    // The product needs the position as first dimension. Cached values are stored like that, while
    // the encoder's own values have to be transposed and copied here.
    ggml_tensor* vt = v_transposed ? v : ggml_cont(ctx, ggml_permute(ctx, v, 1, 0, 2, 3));
    ggml_tensor* out = ggml_permute(ctx, ggml_mul_mat(ctx, vt, scores), 0, 2, 1, 3);
    // With one query per row the heads already lie side by side.
    if (!ggml_is_contiguous(out))
        out = ggml_cont(ctx, out);
    return ggml_reshape_3d(ctx, out, d, a, b);
}

// Normalizes before the layers and adds the untouched input at the end. Activation 1 selects the
// erf form of GELU, and other values fall back to ReLU.
ggml_tensor* Session::feed_forward(ggml_context* ctx, ggml_tensor* x, const FeedForward& ffn) const {
    ggml_tensor* h = linear(ctx, norm(ctx, x, ffn.norm), ffn.up);
    h = m_model->hparams.activation == 1 ? ggml_gelu_erf(ctx, h) : ggml_relu(ctx, h);
    return ggml_add(ctx, linear(ctx, h, ffn.down), x);
}

void Session::check_ids(const std::vector<std::int32_t>& ids, const ggml_tensor* matrix) const {
    // ggml reads embedding rows without bounds checks.
    for (const std::int32_t id : ids)
        if (id < 0 || id >= matrix->ne[1])
            raise("token id " + std::to_string(id) + " is outside the vocabulary");
}

// Source ids and position ids padded to the longest source, the encoder
// mask, and the cross mask that every decoder step of the batch reuses.
Session::EncoderInputs Session::encoder_inputs(const std::vector<std::vector<std::int32_t>>& sources) {
    // Reads the batch, beam and longest length from the members, so encode must set those first.
    // Besides the returned inputs it fills m_cross_mask and m_has_padding for the later steps.
    const std::int64_t S = m_longest;
    const std::int64_t B = m_batch;
    const std::int64_t beam = m_beam;
    // Real tokens are numbered from padding_idx + 1, and padded places keep padding_idx itself.
    // With padding_idx 1, a source of three tokens gets positions 2, 3 and 4.
    const std::int64_t position_base = static_cast<std::int64_t>(m_model->hparams.padding_idx) + 1;
    EncoderInputs in;
    in.ids.assign(static_cast<std::size_t>(S * B), m_pad_id);
    in.positions.assign(static_cast<std::size_t>(S * B), m_model->hparams.padding_idx);
    in.mask.assign(static_cast<std::size_t>(S * S * B), 0.0f);
    m_cross_mask.assign(static_cast<std::size_t>(S * beam * B), 0.0f);
    m_has_padding = false;
    const float minus_infinity = -std::numeric_limits<float>::infinity();
    for (std::int64_t b = 0; b < B; ++b) {
        const auto& source = sources[static_cast<std::size_t>(b)];
        for (std::int64_t i = 0; i < S; ++i) {
            if (i < static_cast<std::int64_t>(source.size())) {
                in.ids[b * S + i] = source[i];
                in.positions[b * S + i] = static_cast<std::int32_t>(i + position_base);
                continue;
            }
            m_has_padding = true;
            // Hides a padded place as a key from every query of its sentence. With S = 3 and a
            // source of two tokens, entry 2 of all three query rows becomes minus infinity.
            for (std::int64_t q = 0; q < S; ++q)
                in.mask[(b * S + q) * S + i] = minus_infinity;
            for (std::int64_t r = 0; r < beam; ++r)
                m_cross_mask[(b * beam + r) * S + i] = minus_infinity;
        }
    }
    return in;
}

void Session::encode(const Route& route, const std::vector<std::vector<std::int32_t>>& sources, std::int32_t beam,
                     std::int32_t limit) {
    const Hparams& hp = m_model->hparams;
    // Until this batch is fully set up, no step may run on the previous one.
    m_pos = 0;
    // A limit of zero makes step raise. It gets its real value on the last line of encode, so a
    // failure in between leaves the session refusing steps.
    m_limit = 0;
    m_capacity = 0;
    // The route's tensors are kept for later steps, not just for this call, so they must stay
    // valid while the batch is decoded.
    m_source_embedding = route.source_embedding;
    m_encoder_layers = route.encoder_layers;
    m_target_embedding = route.target_embedding;
    m_output = route.output;
    m_start_vector = route.start_vector;
    m_output_bias = route.output_bias;
    m_pad_id = route.pad_id;
    std::size_t longest = 0;
    for (const auto& source : sources)
        longest = std::max(longest, source.size());
    const std::int64_t position_base = static_cast<std::int64_t>(hp.padding_idx) + 1;
    // Source and output share the position table, and both start at padding_idx + 1. With
    // padding_idx 1 and 1026 positions, either may have at most 1024 tokens.
    if (position_base + static_cast<std::int64_t>(longest) > hp.max_positions || position_base + limit > hp.max_positions)
        raise("sequence exceeds the model's position limit");
    if (sources.empty() || longest == 0 || limit < 1 || beam < 1)
        raise("nothing to encode");
    for (const auto& source : sources)
        check_ids(source, m_source_embedding);
    // The pad id is looked up in the embedding like any other id, so it needs the same range
    // check.
    check_ids({m_pad_id}, m_source_embedding);
    m_batch = static_cast<std::int32_t>(sources.size());
    m_beam = beam;
    m_longest = static_cast<std::int32_t>(longest);
    const std::int64_t S = m_longest;
    const std::int64_t B = m_batch;
    const std::int64_t d = hp.d_model;
    const std::size_t layers = m_model->decoder.size();
    // The cross cache has one block per sentence, which all its beams share. The self cache needs
    // one per hypothesis row, hence B * beam.
    m_cross.allocate(m_model->backends.primary, m_cache_type, layers, d, S, B, m_transposed_values);
    const std::int32_t capacity = initial_capacity(m_longest, limit);
    m_self.allocate(m_model->backends.primary, m_cache_type, layers, d, capacity, B * beam, m_transposed_values);
    m_capacity = capacity;

    const EncoderInputs inputs = encoder_inputs(sources);
    Graph graph = new_graph();
    ggml_context* ctx = graph.ctx.get();
    ggml_tensor* id_input = graph.input(GGML_TYPE_I32, {S * B}, inputs.ids.data(), inputs.ids.size() * 4);
    ggml_tensor* position_input =
        graph.input(GGML_TYPE_I32, {S * B}, inputs.positions.data(), inputs.positions.size() * 4);
    ggml_tensor* x = ggml_scale(ctx, ggml_get_rows(ctx, m_source_embedding, id_input), hp.embed_scale);
    x = ggml_add(ctx, x, ggml_get_rows(ctx, m_model->positions, position_input));
    x = ggml_reshape_3d(ctx, x, d, S, B);
    // When all sources have the same length there is nothing to hide, and attention runs without a
    // mask. The dimension of 1 lets one mask serve all heads.
    ggml_tensor* mask = m_has_padding ? graph.mask(m_mask_type, {S, S, 1, B}, inputs.mask) : nullptr;
    for (const EncoderLayer* layer : m_encoder_layers) {
        const Attention& at = layer->self_attn;
        ggml_tensor* h = norm(ctx, x, at.norm);
        ggml_tensor* q = heads(ctx, linear(ctx, h, at.q), hp.enc_heads, S, B);
        ggml_tensor* k = heads(ctx, linear(ctx, h, at.k), hp.enc_heads, S, B);
        ggml_tensor* v = heads(ctx, linear(ctx, h, at.v), hp.enc_heads, S, B);
        ggml_tensor* a = attend(ctx, q, k, v, mask, S, B, false);
        x = feed_forward(ctx, ggml_add(ctx, linear(ctx, a, at.o), x), layer->ffn);
    }
    x = norm(ctx, x, m_model->enc_norm);
    // These products depend only on the encoder output, so they are computed once here instead of
    // at each step. The copies into the cache are the graph's only results and must be expanded
    // explicitly.
    for (std::size_t l = 0; l < layers; ++l) {
        const Attention& cross = m_model->decoder[l].cross_attn;
        ggml_build_forward_expand(graph.graph, ggml_cpy(ctx, linear(ctx, x, cross.k), m_cross.keys[l]));
        ggml_tensor* v = linear(ctx, x, cross.v);
        // Swaps width and position to match how the value tensors were allocated.
        if (m_transposed_values)
            v = ggml_permute(ctx, v, 1, 0, 2, 3);
        ggml_build_forward_expand(graph.graph, ggml_cpy(ctx, v, m_cross.values[l]));
    }
    encode_ms += run(graph);
    m_limit = limit;
}

// Builds the decoder graph for one new position of all rows without running it. The graph writes
// the new keys and values into the self cache, then attends over positions 0 to pos.
Session::StepTensors Session::build_step(Graph& graph, const std::vector<std::int32_t>& tokens, std::int32_t pos,
                                         StepOutput mode, std::int32_t k) {
    const Hparams& hp = m_model->hparams;
    ggml_context* ctx = graph.ctx.get();
    const std::int64_t d = hp.d_model;
    const std::int64_t n = rows();
    const std::int64_t H = hp.dec_heads;
    const std::int64_t hd = d / H;
    const std::int64_t S = m_longest;
    const std::size_t es = ggml_type_size(m_cache_type);
    // All rows are at the same position, so one id is enough and its embedding is broadcast over
    // them.
    const std::int32_t position_id = pos + hp.padding_idx + 1;
    const std::int64_t row = pos;
    ggml_tensor* position_input = graph.input(GGML_TYPE_I32, {1}, &position_id, 4);
    ggml_tensor* row_input = graph.input(GGML_TYPE_I64, {1}, &row, 8);
    ggml_tensor* cross_mask =
        m_has_padding ? graph.mask(m_mask_type, {S, m_beam, 1, m_batch}, m_cross_mask) : nullptr;
    const std::int64_t C = m_capacity;
    // Where each value of the new position goes in a transposed cache.
    ggml_tensor* value_slots = nullptr;
    if (m_transposed_values) {
        // Each feature has its own run of C positions, so one new position is scattered over d
        // places per row. With d = 4, C = 10 and pos = 3, feature 2 of row 1 goes to (4 + 2) * 10
        // + 3 = 63.
        std::vector<std::int64_t> slots(static_cast<std::size_t>(d * n));
        for (std::int64_t r = 0; r < n; ++r)
            for (std::int64_t j = 0; j < d; ++j)
                slots[static_cast<std::size_t>(r * d + j)] = (r * d + j) * C + pos;
        value_slots = graph.input(GGML_TYPE_I64, {d * n}, slots.data(), slots.size() * 8);
    }
    ggml_tensor* e = nullptr;
    if (pos > 0 || !m_start_vector) {
        e = ggml_get_rows(ctx, m_target_embedding, graph.input(GGML_TYPE_I32, {n}, tokens.data(), tokens.size() * 4));
    } else {
        // The start vector is treated as an embedding table with one row, and index 0 repeats it
        // for each hypothesis. The given tokens are not read in this case.
        const std::vector<std::int32_t> zeros(static_cast<std::size_t>(n), 0);
        e = ggml_get_rows(ctx, ggml_reshape_2d(ctx, m_start_vector, d, 1),
                          graph.input(GGML_TYPE_I32, {n}, zeros.data(), zeros.size() * 4));
    }
    ggml_tensor* x = ggml_add(ctx, ggml_scale(ctx, e, hp.embed_scale), ggml_get_rows(ctx, m_model->positions, position_input));
    x = ggml_reshape_3d(ctx, x, d, 1, n);
    for (std::size_t l = 0; l < m_model->decoder.size(); ++l) {
        const DecoderLayer& layer = m_model->decoder[l];
        ggml_tensor* h = norm(ctx, x, layer.self_attn.norm);
        ggml_tensor* q = heads(ctx, linear(ctx, h, layer.self_attn.q), H, 1, n);
        // The writes come first in the graph, and the reads are views of them.
        ggml_tensor* keys = ggml_set_rows(ctx, m_self.keys[l], linear(ctx, h, layer.self_attn.k), row_input);
        ggml_tensor* fresh = linear(ctx, h, layer.self_attn.v);
        ggml_tensor* values =
            m_transposed_values
                ? ggml_set_rows(ctx, ggml_reshape_2d(ctx, m_self.values[l], 1, C * d * n),
                                ggml_reshape_2d(ctx, fresh, 1, d * n), value_slots)
                : ggml_set_rows(ctx, m_self.values[l], fresh, row_input);
        // Expanding the writes here puts them in the graph before the attention that reads them.
        ggml_build_forward_expand(graph.graph, keys);
        ggml_build_forward_expand(graph.graph, values);
        const std::size_t row_stride = d * es;
        const std::size_t hypothesis_stride = d * static_cast<std::size_t>(C) * es;
        // The view covers just the pos + 1 filled positions, split into heads by stride. Since no
        // later position is in view, the attention below needs no causal mask.
        ggml_tensor* key_view = ggml_view_4d(ctx, keys, hd, pos + 1, H, n, row_stride, hd * es, hypothesis_stride, 0);
        ggml_tensor* value_view =
            m_transposed_values
                ? ggml_view_4d(ctx, values, pos + 1, hd, H, n, C * es, hd * C * es, hypothesis_stride, 0)
                : ggml_view_4d(ctx, values, hd, pos + 1, H, n, row_stride, hd * es, hypothesis_stride, 0);
        ggml_tensor* a = attend(ctx, q, key_view, value_view, nullptr, 1, n, m_transposed_values);
        x = ggml_add(ctx, linear(ctx, a, layer.self_attn.o), x);

        const Attention& cross = layer.cross_attn;
        h = norm(ctx, x, cross.norm);
        // Groups the rows by sentence, so that the beams act as several queries against one block
        // of the cross cache and the encoder's keys and values need not be repeated.
        ggml_tensor* cq = ggml_reshape_4d(ctx, linear(ctx, h, cross.q), hd, H, m_beam, m_batch);
        cq = ggml_permute(ctx, cq, 0, 2, 1, 3);
        const std::size_t sentence_stride = d * static_cast<std::size_t>(S) * es;
        ggml_tensor* ck = ggml_view_4d(ctx, m_cross.keys[l], hd, S, H, m_batch, row_stride, hd * es, sentence_stride, 0);
        ggml_tensor* cv =
            m_transposed_values
                ? ggml_view_4d(ctx, m_cross.values[l], S, hd, H, m_batch, S * es, hd * S * es, sentence_stride, 0)
                : ggml_view_4d(ctx, m_cross.values[l], hd, S, H, m_batch, row_stride, hd * es, sentence_stride, 0);
        a = ggml_reshape_3d(ctx, attend(ctx, cq, ck, cv, cross_mask, m_beam, m_batch, m_transposed_values), d, 1, n);
        x = ggml_add(ctx, linear(ctx, a, cross.o), x);
        x = feed_forward(ctx, x, layer.ffn);
    }
    StepTensors out;
    // Only the cache update is wanted, so the output projection is skipped and the hidden state
    // serves as the end of the graph.
    if (mode == StepOutput::None) {
        out.result = x;
    } else {
        ggml_tensor* h = norm(ctx, ggml_reshape_2d(ctx, x, d, n), m_model->dec_norm);
        ggml_tensor* scores = ggml_mul_mat(ctx, m_output, h);
        // Logits mode returns the scores without the output bias, while the other two modes choose
        // tokens with it included.
        if (mode != StepOutput::Logits && m_output_bias)
            scores = ggml_add(ctx, scores, m_output_bias);
        if (mode == StepOutput::Logits) {
            out.result = scores;
        } else if (mode == StepOutput::Argmax) {
            out.result = ggml_argmax(ctx, scores);
        } else {
            // Log probabilities are what beam search adds up over the steps.
            ggml_tensor* p = ggml_log(ctx, ggml_soft_max(ctx, scores));
            out.result = ggml_top_k(ctx, p, k);
            // Viewing each score as a row of one element lets get_rows pick the values that belong
            // to the chosen ids, separately for each hypothesis.
            out.values = ggml_get_rows(ctx, ggml_reshape_3d(ctx, p, 1, p->ne[0], n), out.result);
            ggml_set_output(out.values);
        }
    }
    // Marking it as output keeps the scheduler from reusing its memory before step has read it.
    ggml_set_output(out.result);
    ggml_build_forward_expand(graph.graph, out.result);
    if (out.values)
        ggml_build_forward_expand(graph.graph, out.values);
    return out;
}

// Sizes the compute buffer with the largest graph the present cache allows, the one at its last
// position, so that earlier steps fit in it. Nothing is computed, so zeros will do as tokens.
// Needs encode first, and the mode and k are remembered so that grow can repeat the reservation.
void Session::reserve_step(StepOutput mode, std::int32_t k) {
    m_reserved_mode = mode;
    m_reserved_k = k;
    if (mode == StepOutput::TopK && (k < 1 || k > target_vocab()))
        raise("beam size is too large for the target vocabulary");
    Graph graph = new_graph();
    const std::vector<std::int32_t> zeros(static_cast<std::size_t>(rows()), 0);
    build_step(graph, zeros, m_capacity - 1, mode, k);
    ggml_backend_sched_reset(m_scheduler);
    if (!ggml_backend_sched_reserve(m_scheduler, graph.graph))
        raise("cannot reserve decoder compute buffer");
}

// Feeds one token per row at the current position and stores its keys and values. Argmax fills
// only the ids, Logits only the values, TopK both, and None leaves the result untouched.
void Session::step(const std::vector<std::int32_t>& tokens, StepOutput mode, std::int32_t k, StepResult& result) {
    if (static_cast<std::int64_t>(tokens.size()) != rows())
        raise("token count does not match hypotheses");
    if (m_pos >= m_limit)
        raise("decoder state is full");
    if (mode == StepOutput::TopK && (k < 1 || k > target_vocab()))
        raise("beam size is too large for the target vocabulary");
    // At the first position a start vector replaces the tokens, so their ids are not looked up and
    // need no check.
    if (m_pos > 0 || !m_start_vector)
        check_ids(tokens, m_target_embedding);
    // Must happen before the graph is built, because its views and slots depend on the capacity.
    if (m_pos >= m_capacity)
        grow();
    Graph graph = new_graph();
    const StepTensors out = build_step(graph, tokens, m_pos, mode, k);
    decode_ms += run(graph);
    if (mode == StepOutput::Argmax || mode == StepOutput::TopK) {
        result.ids.resize(static_cast<std::size_t>(ggml_nelements(out.result)));
        ggml_backend_tensor_get(out.result, result.ids.data(), 0, ggml_nbytes(out.result));
    }
    if (mode == StepOutput::TopK) {
        result.values.resize(static_cast<std::size_t>(ggml_nelements(out.values)));
        ggml_backend_tensor_get(out.values, result.values.data(), 0, ggml_nbytes(out.values));
    } else if (mode == StepOutput::Logits) {
        result.values.resize(static_cast<std::size_t>(ggml_nelements(out.result)));
        ggml_backend_tensor_get(out.result, result.values.data(), 0, ggml_nbytes(out.result));
    }
    // Reached only when everything above succeeded, so a step that raises does not advance the
    // position.
    ++m_pos;
}

void Session::grow() {
    // Adds 16 to small caches and half the size to larger ones: 32 becomes 48 and 46 becomes 69.
    // step calls this only below the limit, so the capped value is still larger than the old
    // capacity.
    const std::int32_t grown = m_capacity <= 33 ? m_capacity + 16 : m_capacity + m_capacity / 2;
    const std::int32_t capacity = std::min(grown, m_limit);
    const std::int64_t d = m_model->hparams.d_model;
    const std::int64_t n = rows();
    const std::size_t es = ggml_type_size(m_cache_type);
    // The old cache has to stay alive until its content is copied, so both exist for a while.
    StateBuffer fresh;
    fresh.allocate(m_model->backends.primary, m_cache_type, m_model->decoder.size(), d, capacity, n,
                   m_transposed_values);
    if (m_pos > 0) {
        Graph graph = new_graph();
        ggml_context* ctx = graph.ctx.get();
        // Copies only the filled positions. Views are needed because the distance between rows,
        // and in the transposed case between features, changes with the capacity.
        const auto copy = [&](ggml_tensor* from, ggml_tensor* to, bool transposed) {
            ggml_tensor* src = transposed ? ggml_view_3d(ctx, from, m_pos, d, n, m_capacity * es, d * m_capacity * es, 0)
                                          : ggml_view_3d(ctx, from, d, m_pos, n, d * es, d * m_capacity * es, 0);
            ggml_tensor* dst = transposed ? ggml_view_3d(ctx, to, m_pos, d, n, capacity * es, d * capacity * es, 0)
                                          : ggml_view_3d(ctx, to, d, m_pos, n, d * es, d * capacity * es, 0);
            ggml_build_forward_expand(graph.graph, ggml_cpy(ctx, src, dst));
        };
        for (std::size_t l = 0; l < m_self.keys.size(); ++l) {
            copy(m_self.keys[l], fresh.keys[l], false);
            copy(m_self.values[l], fresh.values[l], m_transposed_values);
        }
        decode_ms += run(graph);
    }
    // The move releases the old tensors, so it has to follow the copy. The new capacity must be in
    // place before the reservation, which builds its graph from it.
    m_self = std::move(fresh);
    m_capacity = capacity;
    reserve_step(m_reserved_mode, m_reserved_k);
}

// Row r takes over the history of row parents[r], so with parents {0, 0} both rows continue row 0.
// The cross cache is not moved, so a parent must belong to the same sentence as its row. Only the
// range is checked here.
void Session::reorder(const std::vector<std::int32_t>& parents) {
    const std::int64_t n = rows();
    if (static_cast<std::int64_t>(parents.size()) != n)
        raise("parent count does not match hypotheses");
    bool identity = true;
    for (std::int64_t r = 0; r < n; ++r) {
        if (parents[r] < 0 || parents[r] >= n)
            raise("parent row out of range");
        identity = identity && parents[r] == r;
    }
    // With unchanged rows or an empty cache there is nothing to move, which saves a graph run.
    if (identity || m_pos == 0)
        return;
    const std::int64_t d = m_model->hparams.d_model;
    const std::size_t es = ggml_type_size(m_cache_type);
    Graph graph = new_graph();
    ggml_context* ctx = graph.ctx.get();
    ggml_tensor* parent_input = graph.input(GGML_TYPE_I32, {n}, parents.data(), parents.size() * 4);
    for (std::size_t l = 0; l < m_self.keys.size(); ++l) {
        for (ggml_tensor* cache : {m_self.keys[l], m_self.values[l]}) {
            // A transposed cache holds the history spread over each row's whole block.
            const std::int64_t used = cache == m_self.values[l] && m_transposed_values ? m_capacity : m_pos;
            // The first m_pos * d elements of a key block hold its history, but transposed values
            // need the full block. With d = 4, capacity 10 and 3 positions, that is 12 elements
            // against 40.
            ggml_tensor* view = ggml_view_2d(ctx, cache, used * d, n, d * m_capacity * es, 0);
            // get_rows gathers the parent rows into a separate tensor before the copy back, so no
            // row is overwritten while another still has to read it.
            ggml_build_forward_expand(graph.graph, ggml_cpy(ctx, ggml_get_rows(ctx, view, parent_input), view));
        }
    }
    decode_ms += run(graph);
}

} // namespace mt
