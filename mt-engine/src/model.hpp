// A loaded translation model: settings, core weights on a backend, the core
// tokenizer or the language modules, and the routes between languages.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mt.h"
#include "tokenizer.hpp"
#include "weights.hpp"

namespace mt {

struct Hparams {
    std::int32_t arch = 0; // 0 "m2m100", 1 "ravilo-modular-mt"
    std::int32_t d_model = 0;
    std::int32_t vocab_size = 0;
    std::int32_t enc_layers = 0;
    std::int32_t dec_layers = 0;
    std::int32_t lang_enc_layers = 0;
    std::int32_t enc_heads = 0;
    std::int32_t dec_heads = 0;
    std::int32_t enc_ffn = 0;
    std::int32_t dec_ffn = 0;
    std::int32_t max_positions = 0;
    std::int32_t padding_idx = 0;
    std::int32_t pad_id = 0;
    std::int32_t bos_id = 0;
    std::int32_t eos_id = 0;
    std::int32_t decoder_start_id = 0;
    float embed_scale = 1.0f;
    float norm_eps = 0.00001f;
    std::int32_t activation = 0; // 0 relu, 1 gelu
};

extern const char* const modular_architecture;

// The weights of one translation direction; non-owning.
struct Route {
    ggml_tensor* source_embedding = nullptr;
    std::vector<const EncoderLayer*> encoder_layers;
    ggml_tensor* target_embedding = nullptr;
    ggml_tensor* output = nullptr;
    ggml_tensor* start_vector = nullptr;
    ggml_tensor* output_bias = nullptr;
    std::int32_t pad_id = 0;
};

struct ModuleWarning {
    std::int32_t code = 0;
    std::string message;
};

namespace modular {
// A module exported for another core; the C border reports it as its own code.
class CoreMismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
} // namespace modular

class Language {
public:
    Language(const Bundle& bundle, const Hparams& hparams, const BackendSet& backends, bool use_mmap);
    ~Language();

    static bool is_module(const std::string& path);
    static std::string code_of(const Bundle& bundle);
    static std::string core_id_of(const Bundle& bundle);

    std::string code;
    std::string core_id;
    std::int32_t vocab_size = 0;
    std::unique_ptr<Tokenizer> tokenizer;
    WeightStore weights;
    WeightStore mask_store;
    ggml_tensor* embed = nullptr;
    ggml_tensor* start = nullptr;
    ggml_tensor* suppress = nullptr;
    std::vector<EncoderLayer> encoder;

private:
    void check_special_ids(const Hparams& hparams) const;
    void create_suppress(const Hparams& hparams, const BackendSet& backends);
};

class Model {
public:
    Model(const std::vector<std::string>& paths, const mt_load_params& params);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void add_languages(const std::vector<std::string>& paths);
    void remove_language(const std::string& code);
    const Language& language(const std::string& code) const;
    bool has_language(const std::string& code) const;
    std::vector<std::string> languages() const;
    std::vector<ModuleWarning> warnings() const;
    Route route(const std::string& source, const std::string& target) const;

    bool is_modular() const { return hparams.arch == 1; }

    Hparams hparams;
    std::string core_id;
    ggml_tensor* enc_embed = nullptr;
    ggml_tensor* dec_embed = nullptr;
    ggml_tensor* output = nullptr;
    ggml_tensor* positions = nullptr;
    std::vector<EncoderLayer> encoder;
    std::vector<DecoderLayer> decoder;
    Norm enc_norm;
    Norm dec_norm;
    BackendSet backends;
    bool flash_attn = false;
    bool use_mmap = true;
    WeightStore weights;
    WeightStore position_store;
    std::unique_ptr<Tokenizer> tokenizer;
    std::map<std::string, std::unique_ptr<Language>> modules;

private:
    void init_backends(const mt_load_params& params);
    void read_hparams(const Bundle& bundle);
    void load_m2m100(const Bundle& bundle);
    void load_modular(const Bundle& bundle);
    void load_stacks(TensorLoader& loader, const std::string& prefix, const LayerNaming& naming,
                     const std::string& enc_norm_name, const std::string& dec_norm_name);
    void create_positions();
    void check_core_id(const std::string& code, const std::string& module_core_id) const;
};

// The registry index of the gpu_index-th GPU-class device (GPU or
// integrated GPU, in registry order), if there is one.
std::optional<std::size_t> gpu_device(const std::vector<enum ggml_backend_dev_type>& types, std::int32_t gpu_index);
// Whether attention runs as flash attention for a load setting (0 automatic, 2 on).
bool flash_attention(std::int32_t setting, bool primary_is_cpu);

// Allocates one F32 tensor of [ne0, ne1] on the primary backend and uploads
// the values; `failure` is the message when no buffer can be had.
ggml_tensor* upload_table(WeightStore& store, const BackendSet& backends, const std::vector<float>& values,
                          std::int64_t ne0, std::int64_t ne1, const char* name, const std::string& failure);

} // namespace mt
