// Weight tensors of a transformer, requested by name with shape checks and
// placed on a backend: mapped straight from their file or uploaded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ggml-backend.h>
#include <ggml.h>

#include "bundle.hpp"

namespace mt {

// The tensors belong to the WeightStore's context; these structs only borrow them and are valid no
// longer than that store.
struct Linear {
    ggml_tensor* weight = nullptr;
    ggml_tensor* bias = nullptr;
};
struct Norm {
    ggml_tensor* weight = nullptr;
    ggml_tensor* bias = nullptr;
};
struct Attention {
    Norm norm;
    Linear q, k, v, o;
};
struct FeedForward {
    Norm norm;
    Linear up, down;
};
struct EncoderLayer {
    Attention self_attn;
    FeedForward ffn;
};
struct DecoderLayer {
    Attention self_attn;
    Attention cross_attn;
    FeedForward ffn;
};

// self_attn and cross_attn are joined to q, k, v and o by separator, while up and down are
// complete names after the layer prefix. Norm names do not depend on it.
struct LayerNaming {
    std::string self_attn, cross_attn, separator, up, down;
};
const LayerNaming& m2m100_naming();
namespace modular {
const LayerNaming& naming();
}

// d_model is the width between layers, d_ffn the inner width of the feed-forward part.
struct LayerDims {
    std::int64_t d_model = 0;
    std::int64_t d_ffn = 0;
};

// A read-only view of a whole file.
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    // A copy would hold the same mapping and handles as the original, so there is one owner.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Not const because ggml takes host memory as a plain void pointer; the view itself is still
    // read-only.
    void* data() const { return m_data; }
    std::uint64_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    std::uint64_t m_size = 0;
#ifdef _WIN32
    void* m_file = nullptr;    // HANDLE
    void* m_mapping = nullptr; // HANDLE
#else
    // -1 means no file, since 0 is a valid descriptor.
    int m_file = -1;
#endif
};

// Frees the headers only, when the context was made with no_alloc; the data lives in backend
// buffers.
struct GgmlFree {
    void operator()(ggml_context* context) const noexcept { ggml_free(context); }
};
struct BufferFree {
    void operator()(ggml_backend_buffer_t buffer) const noexcept { ggml_backend_buffer_free(buffer); }
};
using ContextPtr = std::unique_ptr<ggml_context, GgmlFree>;
using BufferPtr = std::unique_ptr<ggml_backend_buffer, BufferFree>;

// Buffers go before the mappings they may wrap, then the headers.
struct WeightStore {
    ContextPtr ctx;
    // Held by pointer so that a MappedFile keeps its address while map_into adds more.
    std::vector<std::unique_ptr<MappedFile>> maps;
    std::vector<BufferPtr> buffers;

    WeightStore() = default;
    // The destructor below suppresses the implicit moves, so they are requested here.
    WeightStore(WeightStore&&) = default;
    WeightStore& operator=(WeightStore&&) = default;
    ~WeightStore() {
        buffers.clear();
        maps.clear();
        ctx.reset();
    }
};

// Owns its handles, hence no copies. primary may be the same handle as cpu.
class BackendSet {
public:
    BackendSet() = default;
    ~BackendSet();
    BackendSet(const BackendSet&) = delete;
    BackendSet& operator=(const BackendSet&) = delete;

    ggml_backend_t primary = nullptr;
    ggml_backend_t cpu = nullptr;
    // Kept for the model's life so that no graph sets up its threads anew.
    ggml_threadpool_t threadpool = nullptr;
    std::string name;

    std::vector<ggml_backend_t> all() const;
    bool primary_is_cpu() const { return primary == cpu; }
};

// Request tensors first, then call place once. The loader keeps references to the bundle and the
// store, so both must outlive it, but the tensors belong to the store and remain after the loader
// is gone.
class TensorLoader {
public:
    TensorLoader(const Bundle& bundle, WeightStore& store);

    // Gives null when the bundle has no such tensor, while require and first_of throw.
    ggml_tensor* optional(const std::string& name);
    ggml_tensor* require(const std::string& name, const std::vector<std::int64_t>& sizes);
    ggml_tensor* first_of(const std::vector<std::string>& names);

    Linear linear(const std::string& name, std::int64_t in, std::int64_t out);
    Norm norm(const std::string& name, std::int64_t d);
    Attention attention(const std::string& prefix, const std::string& word, const LayerNaming& naming, std::int64_t d);
    FeedForward ffn(const std::string& prefix, const LayerNaming& naming, LayerDims dims);
    EncoderLayer encoder_layer(const std::string& prefix, const LayerNaming& naming, LayerDims dims);
    DecoderLayer decoder_layer(const std::string& prefix, const LayerNaming& naming, LayerDims dims);

    void place(const BackendSet& backends, bool use_mmap);

private:
    void validate() const;
    void upload();
    void map_into(ggml_backend_dev_t device);

    const Bundle& m_bundle;
    WeightStore& m_store;
    // Each header made so far, by name. Entries are non-null and their names exist in the bundle,
    // which the placing code relies on.
    std::map<std::string, ggml_tensor*> m_tensors;
};

// Sizes 512 and 8 give "[512, 8]", no sizes give "[]".
std::string shape_string(const std::vector<std::int64_t>& sizes);

// Checks that a vector tensor the graphs add or multiply is stored as F32.
void require_f32(const ggml_tensor* tensor);

} // namespace mt
