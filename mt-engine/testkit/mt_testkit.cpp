/*
 * Builds small translation models in memory from a TinySpec and writes them as GGUF files. The
 * core and module builders fill a GgufFile, tensors through a LayerWriter, and write_gguf turns
 * that map-based form into a file. Tokenizers come from corpus and train_spm; the piece count that
 * training yields sets the embedding size, so training has to precede the embedding tensor.
 * write_modular and write_m2m100 run the whole path and return what they wrote, still in memory.
 */
#include "mt_testkit.hpp"

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>

#include <gguf.h>
#include <sentencepiece_processor.h>
#include <sentencepiece_trainer.h>

namespace mt_testkit {
namespace {

struct GgufDeleter {
    void operator()(gguf_context* context) const noexcept { gguf_free(context); }
};
struct GgmlDeleter {
    void operator()(ggml_context* context) const noexcept { ggml_free(context); }
};

// The alternative held by the variant decides the type in the file: std::uint32_t(2) is stored as
// a u32 and std::int32_t(2) as an i32, which are different types to a reader.
void set_key(gguf_context* ctx, const std::string& key, const KeyValue& value) {
    const char* k = key.c_str();
    // Bytes is separate from std::string because a serialized model may hold zero bytes:
    // gguf_set_val_str stops at the first one, while the u8 array carries an explicit length.
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::uint32_t>)
                gguf_set_val_u32(ctx, k, v);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                gguf_set_val_i32(ctx, k, v);
            else if constexpr (std::is_same_v<T, std::uint64_t>)
                gguf_set_val_u64(ctx, k, v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                gguf_set_val_i64(ctx, k, v);
            else if constexpr (std::is_same_v<T, float>)
                gguf_set_val_f32(ctx, k, v);
            else if constexpr (std::is_same_v<T, std::string>)
                gguf_set_val_str(ctx, k, v.c_str());
            else if constexpr (std::is_same_v<T, Bytes>)
                gguf_set_arr_data(ctx, k, GGUF_TYPE_UINT8, v.data.data(), v.data.size());
            else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>)
                gguf_set_arr_data(ctx, k, GGUF_TYPE_INT32, v.data(), v.size());
            else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>)
                gguf_set_arr_data(ctx, k, GGUF_TYPE_INT64, v.data(), v.size());
            else {
                // Only std::vector<std::string> is left for this branch. The pointers borrow from
                // v, which outlives the call that copies the strings.
                std::vector<const char*> items;
                for (const auto& s : v)
                    items.push_back(s.c_str());
                gguf_set_arr_str(ctx, k, items.data(), items.size());
            }
        },
        value);
}

// Passes an F16 value through half precision and back, so the float kept in memory equals the one
// decoded from the file: 0.1 becomes 0.0999755859375.
float round_to(ggml_type type, float value) {
    return type == GGML_TYPE_F16 ? ggml_fp16_to_fp32(ggml_fp32_to_fp16(value)) : value;
}

// Values depend only on the seed and the tensor's name, not on build order.
Tensor random_tensor(const TinySpec& spec, const std::string& name, std::vector<std::int64_t> ne, float mean,
                     float spread, ggml_type type) {
    Tensor tensor{std::move(ne), {}, type};
    std::size_t count = 1;
    for (const auto n : tensor.ne)
        count *= static_cast<std::size_t>(n);
    // The name's hash is cut to 32 bits and mixed with the seed. std::hash and
    // std::normal_distribution differ between standard libraries, so take expected numbers from
    // the returned Tensor rather than hard-coding them.
    std::seed_seq seq{spec.seed, static_cast<std::uint32_t>(std::hash<std::string>{}(name))};
    std::mt19937 rng(seq);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    tensor.values.resize(count);
    for (auto& v : tensor.values)
        v = round_to(type, mean + spread * normal(rng));
    return tensor;
}

// Adds groups of named tensors to a GgufFile. It keeps references to the spec and the file, so
// both must outlive it. modular_layer and m2m100_layer emit the same structure, with a second
// attention block for decoders, and differ only in how the names are spelled.
class LayerWriter {
public:
    LayerWriter(const TinySpec& spec, GgufFile& file) : m_spec(spec), m_file(file) {}

    // ne lists the input size first, so each of the out rows holds in weights. The spread
    // 1/sqrt(in) keeps the output's size roughly independent of the width: 0.25 for in = 16.
    // random_tensor gets the full key, since the name selects the values.
    void matrix(const std::string& name, std::int64_t in, std::int64_t out) {
        const float spread = 1.0f / std::sqrt(static_cast<float>(in));
        add(name + ".weight", random_tensor(m_spec, name + ".weight", {in, out}, 0.0f, spread, m_spec.weight_type));
        add(name + ".bias", random_tensor(m_spec, name + ".bias", {out}, 0.0f, 0.05f, GGML_TYPE_F32));
    }
    void norm(const std::string& name) {
        add(name + ".weight", random_tensor(m_spec, name + ".weight", {m_spec.d_model}, 1.0f, 0.1f, GGML_TYPE_F32));
        add(name + ".bias", random_tensor(m_spec, name + ".bias", {m_spec.d_model}, 0.0f, 0.05f, GGML_TYPE_F32));
    }
    // word and separator carry the naming difference: prefix core.enc.0. with self_attn and a dot
    // gives core.enc.0.self_attn.q.weight, while enc.0. with attn and an underscore gives
    // enc.0.attn_q.weight. The norm's name takes an underscore in both.
    void attention(const std::string& prefix, const std::string& word, const std::string& separator) {
        norm(prefix + word + "_norm");
        for (const char* part : {"q", "k", "v", "o"})
            matrix(prefix + word + separator + part, m_spec.d_model, m_spec.d_model);
    }
    void ffn(const std::string& prefix, const std::string& up, const std::string& down) {
        norm(prefix + "ffn_norm");
        matrix(prefix + up, m_spec.d_model, m_spec.ffn);
        matrix(prefix + down, m_spec.ffn, m_spec.d_model);
    }
    void modular_layer(const std::string& prefix, bool decoder) {
        attention(prefix, "self_attn", ".");
        if (decoder)
            attention(prefix, "cross_attn", ".");
        ffn(prefix, "ffn.fc1", "ffn.fc2");
    }
    void m2m100_layer(const std::string& prefix, bool decoder) {
        attention(prefix, "attn", "_");
        if (decoder)
            attention(prefix, "cross", "_");
        ffn(prefix, "ffn_up", "ffn_down");
    }
    void add(const std::string& name, Tensor tensor) { m_file.tensors[name] = std::move(tensor); }

private:
    const TinySpec& m_spec;
    GgufFile& m_file;
};

// The ids are arguments because the two kinds of core number their special tokens differently. The
// casts matter: a plain int would select the variant's int32 alternative and the key would be
// stored as i32.
void shared_keys(const TinySpec& spec, GgufFile& file, std::uint32_t pad, std::uint32_t bos, std::uint32_t eos) {
    auto& k = file.keys;
    k["mt.d_model"] = std::uint32_t(spec.d_model);
    k["mt.enc.n_layer"] = std::uint32_t(spec.core_enc_layers);
    k["mt.dec.n_layer"] = std::uint32_t(spec.dec_layers);
    k["mt.enc.n_head"] = std::uint32_t(spec.heads);
    k["mt.dec.n_head"] = std::uint32_t(spec.heads);
    k["mt.enc.d_ffn"] = std::uint32_t(spec.ffn);
    k["mt.dec.d_ffn"] = std::uint32_t(spec.ffn);
    k["mt.max_positions"] = std::uint32_t(spec.max_positions);
    k["mt.padding_idx"] = std::uint32_t(spec.padding_idx);
    k["mt.pad_id"] = pad;
    k["mt.bos_id"] = bos;
    k["mt.eos_id"] = eos;
    k["mt.embed_scale"] = spec.embed_scale;
    k["mt.norm_eps"] = 1e-5f;
    k["mt.activation"] = spec.activation;
}

const char* normalizer_rules(const std::string& code) {
    // Uzbek texts arrive with several apostrophe forms; one form reaches the tokenizer.
    if (code == "uz")
        return R"({"version": 1, "rules": [{"type": "nfc"}, {"type": "map", "table": {"ʻ": "'", "’": "'"}}]})";
    return R"({"version": 1, "rules": [{"type": "nfc"}]})";
}

// Feeds the lines to the trainer without copying them, so the vector must outlive the iterator.
// value() indexes without a check and may be called only while done() is false.
class Iterator : public sentencepiece::SentenceIterator {
public:
    explicit Iterator(const std::vector<std::string>& lines) : m_lines(lines) {}
    bool done() const override { return m_index >= m_lines.size(); }
    void Next() override { ++m_index; }
    const std::string& value() const override { return m_lines[m_index]; }
    sentencepiece::util::Status status() const override { return {}; }

private:
    const std::vector<std::string>& m_lines;
    std::size_t m_index = 0;
};

} // namespace

// Each tensor's values must hold as many floats as the product of its ne: the copy below is sized
// by values, the buffer it fills by ne. Keep the two in step when editing a tensor before writing.
void write_gguf(const std::filesystem::path& path, const GgufFile& file) {
    std::unique_ptr<gguf_context, GgufDeleter> ctx(gguf_init_empty());
    for (const auto& [key, value] : file.keys)
        set_key(ctx.get(), key, value);
    // ggml serves tensors from one fixed pool, so its size is worked out first: the overhead per
    // tensor plus one spare, then 4 bytes a value and 64 for alignment. A {16, 32} tensor reserves
    // 2048 + 64 bytes; as F16 its data needs only half of the 2048.
    std::size_t bytes = ggml_tensor_overhead() * (file.tensors.size() + 1);
    for (const auto& [name, tensor] : file.tensors)
        bytes += tensor.values.size() * 4 + 64;
    ggml_init_params params{bytes, nullptr, false};
    std::unique_ptr<ggml_context, GgmlDeleter> data(ggml_init(params));
    if (!data)
        throw std::runtime_error("ggml_init failed");
    for (const auto& [name, tensor] : file.tensors) {
        ggml_tensor* t = ggml_new_tensor(data.get(), tensor.type, static_cast<int>(tensor.ne.size()), tensor.ne.data());
        ggml_set_name(t, name.c_str());
        if (tensor.type == GGML_TYPE_F16)
            ggml_fp32_to_fp16_row(tensor.values.data(), static_cast<ggml_fp16_t*>(t->data),
                                  static_cast<std::int64_t>(tensor.values.size()));
        else
            std::copy(tensor.values.begin(), tensor.values.end(), static_cast<float*>(t->data));
        // gguf keeps a pointer to the tensor's data and reads it when the file is written, so the
        // ggml context must stay alive until then.
        gguf_add_tensor(ctx.get(), t);
    }
    if (!gguf_write_to_file(ctx.get(), path.c_str(), false))
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> TinyModel::paths() const {
    std::vector<std::string> list{core_path.string()};
    for (const auto& module : modules)
        list.push_back(module.path.string());
    return list;
}

// The reference points into modules and holds only while that vector is unchanged. A model from
// write_m2m100 has no modules, so a lookup there throws.
const Module& TinyModel::module(const std::string& code) const {
    for (const auto& module : modules)
        if (module.code == code)
            return module;
    throw std::runtime_error("no module " + code);
}

// Draws 2 to 7 words a line from a fixed list; a code other than uz and kaa falls back to the uz
// list. The code enters the seed only by its length: with seed 1, uz uses 3 and kaa uses 4, and
// two fallback codes of equal length give identical lines.
std::vector<std::string> corpus(const std::string& code, std::uint32_t seed, int lines) {
    static const std::vector<std::string> uz{"salom", "dunyo", "kitob", "o'qish", "oʻzbek", "til", "yaxshi",
                                             "bugun", "ertaga", "maktab", "shahar", "uy", "suv", "non",
                                             "g'alaba", "do'st", "katta", "kichik", "yangi", "eski"};
    static const std::vector<std::string> kaa{"сәлем", "дүнья", "китап", "оқыў", "тил", "жақсы", "бүгин",
                                              "ертең", "мектеп", "қала", "үй", "суў", "нан", "дос",
                                              "үлкен", "киши", "жаңа", "ески", "ёл", "хат"};
    const auto& words = code == "uz" ? uz : code == "kaa" ? kaa : uz;
    std::mt19937 rng(seed + static_cast<std::uint32_t>(code.size()));
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> length(2, 7);
    std::vector<std::string> out;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        for (int w = length(rng); w > 0; --w)
            line += (line.empty() ? "" : " ") + words[pick(rng)];
        out.push_back(std::move(line));
    }
    return out;
}

std::string train_spm(const std::vector<std::string>& lines, int vocab_size, int bos_id) {
    Iterator iterator(lines);
    std::string serialized;
    // With hard_vocab_limit=false the size is an aim, not a demand: a corpus too small for it
    // trains with fewer pieces rather than failing, so callers ask the model for its real count.
    // Coverage 1.0 keeps the corpus's rare characters, and the identity rule leaves text
    // unchanged.
    const std::string args = "--model_type=unigram --vocab_size=" + std::to_string(vocab_size) +
                             " --hard_vocab_limit=false --character_coverage=1.0 --pad_id=0 --unk_id=1 --eos_id=2"
                             " --bos_id=" + std::to_string(bos_id) +
                             " --normalization_rule_name=identity --num_threads=1 --minloglevel=2";
    const auto status = sentencepiece::SentencePieceTrainer::Train(args, &iterator, &serialized);
    if (!status.ok())
        throw std::runtime_error("spm training failed: " + status.ToString());
    return serialized;
}

GgufFile modular_core(const TinySpec& spec) {
    GgufFile file;
    file.keys["general.architecture"] = std::string("ravilo-modular-mt");
    shared_keys(spec, file, 0, std::uint32_t(-1), 2);
    // Replaces the value from shared_keys: assigning an int32 switches the alternative, so the
    // file holds a signed -1 for no bos rather than 4294967295.
    file.keys["mt.bos_id"] = std::int32_t(-1);
    file.keys["mt.lang.enc.n_layer"] = std::uint32_t(spec.lang_enc_layers);
    file.keys["mt.position_offset"] = std::uint32_t(spec.padding_idx + 1);
    // An empty id leaves the key out. language_module writes the same id as lang.core_id, which
    // pairs the two files.
    if (!spec.core_id.empty())
        file.keys["mt.core.id"] = spec.core_id;
    LayerWriter writer(spec, file);
    for (int l = 0; l < spec.core_enc_layers; ++l)
        writer.modular_layer("core.enc." + std::to_string(l) + ".", false);
    for (int l = 0; l < spec.dec_layers; ++l)
        writer.modular_layer("core.dec." + std::to_string(l) + ".", true);
    writer.norm("core.enc.norm");
    writer.norm("core.dec.norm");
    return file;
}

GgufFile language_module(const TinySpec& spec, const std::string& code) {
    const std::string spm = train_spm(corpus(code, spec.seed, 200), spec.spm_vocab);
    // The piece count is what training produced; read it back from the proto.
    sentencepiece::SentencePieceProcessor processor;
    if (!processor.LoadFromSerializedProto(spm).ok())
        throw std::runtime_error("trained model does not load");
    const int vocab = processor.GetPieceSize();
    GgufFile file;
    file.keys["general.architecture"] = std::string("ravilo-modular-mt");
    file.keys["lang.code"] = code;
    if (!spec.core_id.empty())
        file.keys["lang.core_id"] = spec.core_id;
    file.keys["lang.vocab_size"] = std::uint32_t(vocab);
    file.keys["tokenizer.spm.model"] = Bytes{spm};
    file.keys["lang.normalize"] = std::string(normalizer_rules(code));
    LayerWriter writer(spec, file);
    const std::string prefix = "lang." + code + ".";
    // One row of d_model values per piece. With d_model 16 the spread is 0.25, which times the
    // default embed_scale of 4 is 1.
    writer.add(prefix + "embed", random_tensor(spec, prefix + "embed", {spec.d_model, vocab}, 0.0f,
                                               1.0f / std::sqrt(static_cast<float>(spec.d_model)), spec.weight_type));
    writer.add(prefix + "tgt", random_tensor(spec, prefix + "tgt", {spec.d_model}, 0.0f, 0.2f, GGML_TYPE_F32));
    for (int l = 0; l < spec.lang_enc_layers; ++l)
        writer.modular_layer(prefix + "enc." + std::to_string(l) + ".", false);
    return file;
}

GgufFile m2m100_core(const TinySpec& spec) {
    std::vector<std::string> lines;
    for (const auto& code : spec.languages)
        for (auto& line : corpus(code, spec.seed, 200))
            lines.push_back(std::move(line));
    // The core's own numbering: 0 bos, 1 pad, 2 eos, 3 unk, then the pieces
    // (SentencePiece ids + 4, its unk mapped to 3), then one id per language.
    const std::string spm = train_spm(lines, spec.spm_vocab * 2);
    sentencepiece::SentencePieceProcessor processor;
    if (!processor.LoadFromSerializedProto(spm).ok())
        throw std::runtime_error("trained model does not load");
    const int pieces = processor.GetPieceSize();
    const int offset = 4;
    std::vector<std::int32_t> language_ids;
    // Language ids follow the last piece. With 60 pieces, which take ids 4 to 63, uz gets 64 and
    // kaa 65; vocab is then 66 plus extra_vocab, whose ids come last.
    for (std::size_t i = 0; i < spec.languages.size(); ++i)
        language_ids.push_back(offset + pieces + static_cast<int>(i));
    const int vocab = offset + pieces + static_cast<int>(spec.languages.size()) + spec.extra_vocab;
    GgufFile file;
    file.keys["general.architecture"] = std::string("m2m100");
    shared_keys(spec, file, 1, 0, 2);
    file.keys["mt.vocab_size"] = std::uint32_t(vocab);
    file.keys["mt.decoder_start_id"] = std::uint32_t(2);
    file.keys["tokenizer.spm.model"] = Bytes{spm};
    file.keys["tokenizer.spm.offset"] = std::uint32_t(offset);
    file.keys["tokenizer.unk_id"] = std::uint32_t(3);
    file.keys["tokenizer.eos_id"] = std::uint32_t(2);
    file.keys["tokenizer.pad_id"] = std::uint32_t(1);
    file.keys["tokenizer.bos_id"] = std::uint32_t(0);
    file.keys["tokenizer.lang.codes"] = spec.languages;
    file.keys["tokenizer.lang.ids"] = language_ids;
    std::vector<std::int32_t> special{0, 1, 2, 3};
    special.insert(special.end(), language_ids.begin(), language_ids.end());
    file.keys["tokenizer.special_ids"] = special;
    LayerWriter writer(spec, file);
    const float spread = 1.0f / std::sqrt(static_cast<float>(spec.d_model));
    Tensor embedding = random_tensor(spec, "tok_embd.weight", {spec.d_model, vocab}, 0.0f, spread, spec.weight_type);
    // Row 2 belongs to eos. Rows are contiguous, so with d_model 16 it covers values 32 to 47.
    if (spec.quiet_eos)
        std::fill_n(embedding.values.begin() + 2 * spec.d_model, spec.d_model, 0.0f);
    writer.add("tok_embd.weight", std::move(embedding));
    for (int l = 0; l < spec.core_enc_layers; ++l)
        writer.m2m100_layer("enc." + std::to_string(l) + ".", false);
    for (int l = 0; l < spec.dec_layers; ++l)
        writer.m2m100_layer("dec." + std::to_string(l) + ".", true);
    writer.norm("enc.out_norm");
    writer.norm("dec.out_norm");
    return file;
}

// dir must already exist, as nothing here creates it. The core is written first and the modules
// follow one by one, so a throw midway leaves the earlier files on disk.
TinyModel write_modular(const std::filesystem::path& dir, const TinySpec& spec) {
    TinyModel model;
    model.spec = spec;
    model.core = modular_core(spec);
    model.core_path = dir / "core.gguf";
    write_gguf(model.core_path, model.core);
    for (const auto& code : spec.languages) {
        Module module{code, dir / (code + ".gguf"), language_module(spec, code)};
        write_gguf(module.path, module.file);
        model.modules.push_back(std::move(module));
    }
    return model;
}

TinyModel write_m2m100(const std::filesystem::path& dir, const TinySpec& spec) {
    TinyModel model;
    model.spec = spec;
    model.core = m2m100_core(spec);
    model.core_path = dir / "m2m100.gguf";
    write_gguf(model.core_path, model.core);
    return model;
}

} // namespace mt_testkit
