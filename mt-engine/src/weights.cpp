/*
 * Creates ggml tensors for named bundle entries and then gives them storage. The layer builders
 * compose names and expected shapes and go through require to optional, which makes a header
 * without data and remembers it by name. place then checks the sizes and either points the tensors
 * into mapped files or allocates one buffer and copies the data in. It serves the tensors
 * requested so far, so requests must come before it. Context, mappings and buffers all go to the
 * WeightStore, which outlasts the loader's work.
 */
#include "weights.hpp"

#include <ggml-cpu.h>

#include <stdexcept>

namespace mt {
namespace {

// The noreturn mark lets first_of end in a raise without returning a value.
[[noreturn]] void raise(const std::string& text) { throw std::runtime_error(text); }

// Trailing dimensions of size 1 are dropped, so ne 512, 1, 1, 1 is reported as [512].
std::vector<std::int64_t> dims_of(const ggml_tensor* tensor) {
    return {tensor->ne, tensor->ne + ggml_n_dims(tensor)};
}

} // namespace

// The static is built once, so the returned reference stays valid until the program ends.
const LayerNaming& m2m100_naming() {
    static const LayerNaming naming{"attn", "cross", "_", "ffn_up", "ffn_down"};
    return naming;
}

const LayerNaming& modular::naming() {
    static const LayerNaming naming{"self_attn", "cross_attn", ".", "ffn.fc1", "ffn.fc2"};
    return naming;
}

std::string shape_string(const std::vector<std::int64_t>& sizes) {
    std::string out = "[";
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(sizes[i]);
    }
    return out + "]";
}

void require_f32(const ggml_tensor* tensor) {
    if (tensor->type != GGML_TYPE_F32)
        raise("tensor '" + std::string(ggml_get_name(tensor)) + "' must be stored as f32");
}

BackendSet::~BackendSet() {
    // On a CPU-only set both members hold the same handle, which must be freed once.
    if (primary && primary != cpu)
        ggml_backend_free(primary);
    if (cpu)
        ggml_backend_free(cpu);
    // Freed last, so that no backend outlives a pool it may have been given.
    if (threadpool)
        ggml_threadpool_free(threadpool);
}

// The CPU comes last, as ggml's scheduler requires, and is listed once when it is also the
// primary.
std::vector<ggml_backend_t> BackendSet::all() const {
    if (primary_is_cpu())
        return {cpu};
    return {primary, cpu};
}

TensorLoader::TensorLoader(const Bundle& bundle, WeightStore& store) : m_bundle(bundle), m_store(store) {
    ggml_init_params params{};
    // no_alloc keeps tensor data out of this context, so it needs room for headers only. optional
    // makes at most one per name, so one for each bundle entry, plus a spare, is enough.
    params.mem_size = ggml_tensor_overhead() * (bundle.tensors().size() + 1);
    params.mem_buffer = nullptr;
    params.no_alloc = true;
    m_store.ctx.reset(ggml_init(params));
    if (!m_store.ctx)
        raise("ggml_init failed");
}

ggml_tensor* TensorLoader::optional(const std::string& name) {
    // A repeated request returns the same tensor, so weights shared under one name are stored
    // once.
    if (const auto it = m_tensors.find(name); it != m_tensors.end())
        return it->second;
    const TensorEntry* entry = m_bundle.find(name);
    if (!entry)
        return nullptr;
    ggml_tensor* tensor = ggml_new_tensor(m_store.ctx.get(), entry->type, 4, entry->ne.data());
    ggml_set_name(tensor, name.c_str());
    m_tensors.emplace(name, tensor);
    return tensor;
}

// An empty size list skips the shape check and asks only that the tensor exists.
ggml_tensor* TensorLoader::require(const std::string& name, const std::vector<std::int64_t>& sizes) {
    ggml_tensor* tensor = optional(name);
    if (!tensor)
        raise("missing tensor '" + name + "'");
    if (sizes.empty())
        return tensor;
    // Missing trailing dimensions count as 1. A tensor of 512 fits {512} and {512, 1}; a tensor of
    // 512 by 8 does not fit {512}, because the list is shorter than its dimensions.
    bool fits = sizes.size() >= static_cast<std::size_t>(ggml_n_dims(tensor));
    for (std::size_t i = 0; fits && i < sizes.size(); ++i)
        fits = (i < 4 ? tensor->ne[i] : 1) == sizes[i];
    if (!fits)
        raise("tensor '" + name + "' has shape " + shape_string(dims_of(tensor)) + ", expected " + shape_string(sizes));
    return tensor;
}

// The order of the names is their precedence. The list must not be empty, since the error quotes
// its first name.
ggml_tensor* TensorLoader::first_of(const std::vector<std::string>& names) {
    for (const auto& name : names)
        if (ggml_tensor* tensor = optional(name))
            return tensor;
    raise("missing tensor '" + names.front() + "'");
}

// ggml puts the input width first, as ggml_mul_mat matches on ne[0]. Only the bias must be F32;
// the weight may have another type, such as a quantized one.
Linear TensorLoader::linear(const std::string& name, std::int64_t in, std::int64_t out) {
    Linear linear;
    linear.weight = require(name + ".weight", {in, out});
    linear.bias = require(name + ".bias", {out});
    require_f32(linear.bias);
    return linear;
}

Norm TensorLoader::norm(const std::string& name, std::int64_t d) {
    Norm norm;
    norm.weight = require(name + ".weight", {d});
    norm.bias = require(name + ".bias", {d});
    require_f32(norm.weight);
    require_f32(norm.bias);
    return norm;
}

Attention TensorLoader::attention(const std::string& prefix, const std::string& word, const LayerNaming& naming,
                                  std::int64_t d) {
    Attention attention;
    // The norm is joined with "_norm" under either naming; the separator applies only to the
    // projections. Word self_attn with separator "." gives self_attn_norm.weight but
    // self_attn.q.weight.
    attention.norm = norm(prefix + word + "_norm", d);
    const std::string base = prefix + word + naming.separator;
    attention.q = linear(base + "q", d, d);
    attention.k = linear(base + "k", d, d);
    attention.v = linear(base + "v", d, d);
    attention.o = linear(base + "o", d, d);
    return attention;
}

FeedForward TensorLoader::ffn(const std::string& prefix, const LayerNaming& naming, LayerDims dims) {
    FeedForward ffn;
    ffn.norm = norm(prefix + "ffn_norm", dims.d_model);
    // The shapes mirror each other: up widens d_model to d_ffn and down brings it back.
    ffn.up = linear(prefix + naming.up, dims.d_model, dims.d_ffn);
    ffn.down = linear(prefix + naming.down, dims.d_ffn, dims.d_model);
    return ffn;
}

EncoderLayer TensorLoader::encoder_layer(const std::string& prefix, const LayerNaming& naming, LayerDims dims) {
    EncoderLayer layer;
    layer.self_attn = attention(prefix, naming.self_attn, naming, dims.d_model);
    layer.ffn = ffn(prefix, naming, dims);
    return layer;
}

DecoderLayer TensorLoader::decoder_layer(const std::string& prefix, const LayerNaming& naming, LayerDims dims) {
    DecoderLayer layer;
    layer.self_attn = attention(prefix, naming.self_attn, naming, dims.d_model);
    layer.cross_attn = attention(prefix, naming.cross_attn, naming, dims.d_model);
    layer.ffn = ffn(prefix, naming, dims);
    return layer;
}

void TensorLoader::validate() const {
    // The bundle's size must equal the one ggml derives from type and shape, because upload and
    // map_into go on to use entry.size as the tensor's length. find cannot give null here:
    // optional adds only names the bundle has.
    for (const auto& [name, tensor] : m_tensors)
        if (m_bundle.find(name)->size != ggml_nbytes(tensor))
            raise("size mismatch for tensor '" + name + "'");
}

void TensorLoader::place(const BackendSet& backends, bool use_mmap) {
    validate();
    // With nothing to allocate, ggml_backend_alloc_ctx_tensors returns null, which would look like
    // a failed allocation below.
    if (m_tensors.empty())
        return;
    ggml_backend_dev_t device = ggml_backend_get_device(backends.primary);
    ggml_backend_dev_props props{};
    ggml_backend_dev_get_props(device, &props);
    // Mapping needs a device that can wrap host memory; otherwise the request for mmap falls back
    // to copying.
    if (use_mmap && props.caps.buffer_from_host_ptr) {
        map_into(device);
        return;
    }
    ggml_backend_buffer_t buffer = ggml_backend_alloc_ctx_tensors(m_store.ctx.get(), backends.primary);
    if (!buffer)
        raise("cannot allocate weight buffer");
    // The scheduler uses this mark to run operations where their weights are.
    ggml_backend_buffer_set_usage(buffer, GGML_BACKEND_BUFFER_USAGE_WEIGHTS);
    m_store.buffers.emplace_back(buffer);
    upload();
}

void TensorLoader::upload() {
    std::vector<std::uint8_t> scratch;
    for (const auto& [name, tensor] : m_tensors) {
        const TensorEntry& entry = *m_bundle.find(name);
        // Host memory is filled directly. Other buffers cannot be written through a pointer, so
        // their data passes through scratch, which is reused between tensors.
        if (ggml_backend_buffer_is_host(tensor->buffer)) {
            m_bundle.read(entry, tensor->data);
            continue;
        }
        scratch.resize(entry.size);
        m_bundle.read(entry, scratch.data());
        ggml_backend_tensor_set(tensor, scratch.data(), 0, entry.size);
    }
}

void TensorLoader::map_into(ggml_backend_dev_t device) {
    // Keyed by file index, so tensors of one file share a single mapping and buffer.
    std::map<std::uint64_t, std::pair<MappedFile*, ggml_backend_buffer_t>> mapped;
    for (const auto& [name, tensor] : m_tensors) {
        const TensorEntry& entry = *m_bundle.find(name);
        auto it = mapped.find(entry.file);
        if (it == mapped.end()) {
            const std::string& path = m_bundle.path(entry.file);
            auto& file = m_store.maps.emplace_back(std::make_unique<MappedFile>(path));
            ggml_backend_buffer_t buffer =
                ggml_backend_dev_buffer_from_host_ptr(device, file->data(), file->size(), file->size());
            if (!buffer)
                raise("cannot wrap mapped file " + path);
            ggml_backend_buffer_set_usage(buffer, GGML_BACKEND_BUFFER_USAGE_WEIGHTS);
            m_store.buffers.emplace_back(buffer);
            // Keeps the raw pointer, not the reference into maps: growing that vector moves the
            // unique_ptrs but not the files they own.
            it = mapped.emplace(entry.file, std::make_pair(file.get(), buffer)).first;
        }
        auto [file, buffer] = it->second;
        // The metadata reader does not check tensor data against the file length.
        if (entry.offset > file->size() || entry.size > file->size() - entry.offset)
            raise("tensor '" + name + "' exceeds its file");
        // The tensor points into the mapping without a copy, so the mapping must live as long as
        // the tensor is used.
        if (ggml_backend_tensor_alloc(buffer, tensor, static_cast<char*>(file->data()) + entry.offset) != GGML_STATUS_SUCCESS)
            raise("cannot place tensor '" + name + "'");
    }
}

} // namespace mt
