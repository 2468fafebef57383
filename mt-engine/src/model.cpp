/*
 * Builds a Model from its files: paths are sorted into core and module files, the architecture
 * string picks the loader, backends are started, and then tensors are loaded and placed on them.
 * Both loaders read and check the hyperparameters first, because tensor shapes, layer counts and
 * the position table are derived from them. They share load_stacks, which finishes by placing the
 * weights and creating the positions. Language modules come last, as they are checked against the
 * loaded core.
 */
#include "model.hpp"

#include <cmath>

#include <ggml-cpu.h>

namespace mt {
namespace {

[[noreturn]] void raise(const std::string& text) { throw std::runtime_error(text); }

constexpr std::int32_t m2m100 = 0;
// Model::is_modular() compares arch with a literal 1, so this value must stay in step with it.
constexpr std::int32_t modular_arch = 1;

// Bounds that keep every later size computation and ggml call in range.
constexpr std::int64_t max_width = 1 << 16;
constexpr std::int64_t max_layers = 256;
constexpr std::int64_t max_position_rows = 1 << 20;

void check_range(const std::string& key, std::int64_t value, std::int64_t lo, std::int64_t hi) {
    if (value < lo || value > hi)
        raise("key '" + key + "' is out of range");
}

} // namespace

const char* const modular_architecture = "ravilo-modular-mt";

std::optional<std::size_t> gpu_device(const std::vector<enum ggml_backend_dev_type>& types, std::int32_t gpu_index) {
    std::int32_t count = 0;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (types[i] != GGML_BACKEND_DEVICE_TYPE_GPU && types[i] != GGML_BACKEND_DEVICE_TYPE_IGPU)
            continue;
        // count advances only on GPU-class devices, while i is the registry index. For {CPU, GPU,
        // IGPU} and gpu_index 1 the result is 2. A negative index matches nothing.
        if (count++ == gpu_index)
            return i;
    }
    return std::nullopt;
}

bool flash_attention(std::int32_t setting, bool primary_is_cpu) {
    // Setting 0 turns it on only when the primary backend is not the CPU; a setting such as 1
    // leaves it off everywhere.
    return setting == 2 || (setting == 0 && !primary_is_cpu);
}

ggml_tensor* upload_table(WeightStore& store, const BackendSet& backends, const std::vector<float>& values,
                          std::int64_t ne0, std::int64_t ne1, const char* name, const std::string& failure) {
    ggml_init_params params{};
    // The context has room for the description of exactly one tensor. With no_alloc set, the
    // values live in the backend buffer allocated below, and the store keeps both alive for as
    // long as the returned pointer is used.
    params.mem_size = ggml_tensor_overhead();
    params.no_alloc = true;
    store.ctx.reset(ggml_init(params));
    if (!store.ctx)
        raise("ggml_init failed");
    ggml_tensor* tensor = ggml_new_tensor_2d(store.ctx.get(), GGML_TYPE_F32, ne0, ne1);
    ggml_set_name(tensor, name);
    ggml_backend_buffer_t buffer = ggml_backend_alloc_ctx_tensors(store.ctx.get(), backends.primary);
    if (!buffer)
        raise(failure);
    store.buffers.emplace_back(buffer);
    // The byte count comes from values, so values must hold no more than ne0 * ne1 floats.
    ggml_backend_tensor_set(tensor, values.data(), 0, values.size() * sizeof(float));
    return tensor;
}

Model::Model(const std::vector<std::string>& paths, const mt_load_params& params) {
    use_mmap = params.use_mmap != 0;
    std::vector<std::string> core_files;
    std::vector<std::string> module_files;
    for (const auto& path : paths)
        (Language::is_module(path) ? module_files : core_files).push_back(path);
    if (core_files.empty())
        raise("no core model file given");
    const Bundle bundle(core_files);
    const std::string architecture = bundle.str("general.architecture", "");
    if (architecture == "m2m100") {
        if (!module_files.empty())
            raise(std::string("language modules require a '") + modular_architecture + "' core");
        tokenizer = Tokenizer::from_bundle(bundle);
        init_backends(params);
        // An m2m100 bundle without hyperparameters or tensors is still accepted: the model then
        // has a tokenizer and backends, but its tensor pointers stay null.
        if (bundle.has_key("mt.d_model") && !bundle.tensors().empty())
            load_m2m100(bundle);
    } else if (architecture == modular_architecture) {
        init_backends(params);
        load_modular(bundle);
        // Must follow load_modular: add_languages needs arch to be set, core_id for the match and
        // hparams for the tensor shapes. An empty list is fine and leaves a core without
        // languages.
        add_languages(module_files);
    } else {
        raise("unsupported architecture '" + architecture + "'");
    }
}

Model::~Model() = default;

void Model::init_backends(const mt_load_params& params) {
    if (params.backend != 0 && params.backend != 1)
        raise("requested backend is not available in this build or on this machine");
    backends.cpu = ggml_backend_cpu_init();
    if (!backends.cpu)
        raise("cpu backend unavailable");
    const int threads = params.n_threads > 0 ? params.n_threads : GGML_DEFAULT_N_THREADS;
    ggml_backend_cpu_set_n_threads(backends.cpu, threads);
    ggml_threadpool_params pool = ggml_threadpool_params_default(threads);
    backends.threadpool = ggml_threadpool_new(&pool);
    if (!backends.threadpool)
        raise("cannot start the cpu threads");
    ggml_backend_cpu_set_threadpool(backends.cpu, backends.threadpool);
    // The CPU is the default primary. Backend 0 replaces it if a matching GPU exists and quietly
    // stays on the CPU if none does, but a GPU that is found and fails to start is an error.
    // Backend 1 never looks for a GPU.
    backends.primary = backends.cpu;
    if (params.backend == 0) {
        std::vector<enum ggml_backend_dev_type> types;
        // Every device is pushed, whatever its type, so an index into types is also a valid
        // registry index.
        for (std::size_t i = 0; i < ggml_backend_dev_count(); ++i)
            types.push_back(ggml_backend_dev_type(ggml_backend_dev_get(i)));
        if (const auto index = gpu_device(types, params.gpu_index)) {
            ggml_backend_t gpu = ggml_backend_dev_init(ggml_backend_dev_get(*index), nullptr);
            if (!gpu)
                raise("cannot initialize gpu backend");
            backends.primary = gpu;
        }
    }
    backends.name = ggml_backend_name(backends.primary);
    // Has to wait until the primary backend is settled, since the automatic setting depends on it.
    flash_attn = flash_attention(params.flash_attn, backends.primary_is_cpu());
}

void Model::read_hparams(const Bundle& bundle) {
    // A stored value above the int32 range turns negative here, and the lower bounds below then
    // reject it for the sizes and counts.
    auto read = [&](const char* key) { return static_cast<std::int32_t>(bundle.u32(key)); };
    hparams.d_model = read("mt.d_model");
    hparams.enc_layers = read("mt.enc.n_layer");
    hparams.dec_layers = read("mt.dec.n_layer");
    hparams.enc_heads = read("mt.enc.n_head");
    hparams.dec_heads = read("mt.dec.n_head");
    hparams.enc_ffn = read("mt.enc.d_ffn");
    hparams.dec_ffn = read("mt.dec.d_ffn");
    hparams.max_positions = read("mt.max_positions");
    hparams.padding_idx = read("mt.padding_idx");
    hparams.pad_id = read("mt.pad_id");
    hparams.bos_id = read("mt.bos_id");
    hparams.eos_id = read("mt.eos_id");
    hparams.embed_scale = bundle.f32("mt.embed_scale");
    hparams.norm_eps = bundle.f32("mt.norm_eps");
    const std::string activation = bundle.str("mt.activation", "relu");
    if (activation == "relu")
        hparams.activation = 0;
    else if (activation == "gelu")
        hparams.activation = 1;
    else
        raise("unsupported activation '" + activation + "'");
    const Hparams& h = hparams;
    // The head counts are tested first so that the short circuit keeps a zero from reaching the
    // modulo.
    if (h.enc_heads <= 0 || h.dec_heads <= 0 || h.d_model % h.enc_heads != 0 || h.d_model % h.dec_heads != 0)
        raise("d_model is not divisible by the number of heads");
    if (h.dec_layers <= 0)
        raise("model needs at least one decoder layer");
    check_range("mt.d_model", h.d_model, 1, max_width);
    check_range("mt.enc.n_layer", h.enc_layers, 0, max_layers);
    check_range("mt.dec.n_layer", h.dec_layers, 1, max_layers);
    check_range("mt.enc.d_ffn", h.enc_ffn, 1, max_width * 16);
    check_range("mt.dec.d_ffn", h.dec_ffn, 1, max_width * 16);
    check_range("mt.padding_idx", h.padding_idx, 0, max_position_rows);
    // The lower limit depends on padding_idx, which is why that key is checked first. With
    // padding_idx 1, max_positions must be at least 3.
    check_range("mt.max_positions", h.max_positions, static_cast<std::int64_t>(h.padding_idx) + 2,
                max_position_rows);
}

void Model::load_m2m100(const Bundle& bundle) {
    hparams.arch = m2m100;
    read_hparams(bundle);
    hparams.vocab_size = static_cast<std::int32_t>(bundle.u32("mt.vocab_size"));
    hparams.decoder_start_id = static_cast<std::int32_t>(bundle.u32("mt.decoder_start_id"));
    TensorLoader loader(bundle, weights);
    enc_embed = loader.first_of({"enc.tok_embd.weight", "tok_embd.weight"});
    dec_embed = loader.first_of({"dec.tok_embd.weight", "tok_embd.weight"});
    // Without a projection of its own, the model reuses the decoder embedding as its output.
    output = loader.optional("output.weight");
    if (!output)
        output = dec_embed;
    // Graph shapes follow from these; ggml would abort on a mismatch.
    for (ggml_tensor* matrix : {enc_embed, dec_embed, output})
        if (ggml_n_dims(matrix) > 2 || matrix->ne[0] != hparams.d_model)
            raise("tensor '" + std::string(ggml_get_name(matrix)) + "' has shape " +
                  shape_string({matrix->ne[0], matrix->ne[1]}) + ", expected [" + std::to_string(hparams.d_model) +
                  ", vocabulary]");
    // Keeps every token id that the output can score within the rows of the decoder embedding.
    if (output->ne[1] > dec_embed->ne[1])
        raise("output projection has more rows than the decoder embedding");
    // The embeddings are requested before this call because load_stacks ends by placing everything
    // the loader has gathered.
    load_stacks(loader, "", m2m100_naming(), "enc.out_norm", "dec.out_norm");
}

void Model::load_modular(const Bundle& bundle) {
    hparams.arch = modular_arch;
    read_hparams(bundle);
    hparams.lang_enc_layers = static_cast<std::int32_t>(bundle.u32("mt.lang.enc.n_layer"));
    check_range("mt.lang.enc.n_layer", hparams.lang_enc_layers, 0, max_layers);
    core_id = bundle.str("mt.core.id", "");
    // The key is optional, but if present it has to agree with padding_idx: padding_idx 1 requires
    // 2. Comparing as 64-bit keeps a large stored value from wrapping into a match.
    if (bundle.has_key("mt.position_offset") &&
        static_cast<std::int64_t>(bundle.u32("mt.position_offset")) != static_cast<std::int64_t>(hparams.padding_idx) + 1)
        raise("mt.position_offset must equal mt.padding_idx + 1");
    TensorLoader loader(bundle, weights);
    load_stacks(loader, "core.", modular::naming(), "enc.norm", "dec.norm");
}

void Model::load_stacks(TensorLoader& loader, const std::string& prefix, const LayerNaming& naming,
                        const std::string& enc_norm_name, const std::string& dec_norm_name) {
    // With prefix "core." the first layer is looked up under "core.enc.0."; m2m100 passes an empty
    // prefix and gets "enc.0.".
    for (std::int32_t k = 0; k < hparams.enc_layers; ++k)
        encoder.push_back(
            loader.encoder_layer(prefix + "enc." + std::to_string(k) + ".", naming, {hparams.d_model, hparams.enc_ffn}));
    for (std::int32_t k = 0; k < hparams.dec_layers; ++k)
        decoder.push_back(
            loader.decoder_layer(prefix + "dec." + std::to_string(k) + ".", naming, {hparams.d_model, hparams.dec_ffn}));
    enc_norm = loader.norm(prefix + enc_norm_name, hparams.d_model);
    dec_norm = loader.norm(prefix + dec_norm_name, hparams.d_model);
    loader.place(backends, use_mmap);
    create_positions();
}

void Model::create_positions() {
    const std::int64_t d = hparams.d_model;
    // Rows are indexed from 0 up to padding_idx + max_positions inclusive: padding_idx 1 and
    // max_positions 1024 give 1026 rows.
    const std::int64_t rows = static_cast<std::int64_t>(hparams.padding_idx) + hparams.max_positions + 1;
    std::vector<float> table(static_cast<std::size_t>(d * rows), 0.0f);
    const std::int64_t half = d / 2;
    std::vector<float> freq(static_cast<std::size_t>(half));
    const float log_base = 9.2103405f;
    // Frequencies fall geometrically from 1 at j = 0 to exp(-log_base) at the last j.
    for (std::int64_t j = 0; j < half; ++j)
        // With one frequency the step would divide by zero and fill the table with NaN.
        freq[j] = half == 1 ? 1.0f : std::exp(static_cast<float>(j) * -(log_base / static_cast<float>(half - 1)));
    for (std::int64_t i = 0; i < rows; ++i) {
        // The padding row keeps its zeros, so a padded position adds nothing.
        if (i == hparams.padding_idx)
            continue;
        float* row = table.data() + i * d;
        for (std::int64_t j = 0; j < half; ++j) {
            const float angle = static_cast<float>(i) * freq[j];
            // Sines fill the first half of the row and cosines the second; they are not
            // interleaved. For an odd width the last column stays zero.
            row[j] = std::sin(angle);
            row[half + j] = std::cos(angle);
        }
    }
    positions = upload_table(position_store, backends, table, d, rows, "positions", "cannot allocate position table");
}

} // namespace mt
