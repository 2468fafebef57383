// Writes small random translation models for tests and benchmarks: a modular
// core with language modules, or a core with its own language table, each
// with a SentencePiece tokenizer trained in-process on a generated corpus.
//
//   mt_testkit::TinySpec spec;              // d 16, 2 heads, languages uz and kaa
//   auto model = mt_testkit::write_modular(dir, spec);
//   mt_load(model.paths() as C strings, ...);
//
// The returned files keep every key and tensor (weights as floats, already
// rounded to their stored type), so a caller can compute reference results or
// change a key or tensor and write a damaged variant with write_gguf().
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <ggml.h>

namespace mt_testkit {

struct Bytes {
    std::string data;
};

using KeyValue = std::variant<std::uint32_t, std::int32_t, std::uint64_t, std::int64_t, float, std::string, Bytes,
                              std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<std::string>>;

struct Tensor {
    std::vector<std::int64_t> ne; // ggml order, fastest first
    std::vector<float> values;
    ggml_type type = GGML_TYPE_F32; // F32 or F16
};

struct GgufFile {
    std::map<std::string, KeyValue> keys;
    std::map<std::string, Tensor> tensors;
};

// Throws std::runtime_error when the file cannot be written.
void write_gguf(const std::filesystem::path& path, const GgufFile& file);

struct TinySpec {
    int d_model = 16;
    int heads = 2;
    int core_enc_layers = 1;
    int lang_enc_layers = 1;
    int dec_layers = 2;
    int ffn = 32;
    int max_positions = 64;
    int padding_idx = 1;
    std::string activation = "gelu";
    float embed_scale = 4.0f;
    ggml_type weight_type = GGML_TYPE_F32; // of the matrices; vectors stay F32
    std::string core_id = "0123456789abcdef";
    std::vector<std::string> languages{"uz", "kaa"};
    int spm_vocab = 40;
    std::uint32_t seed = 1;
    // Core with its own language table only: unused ids appended to the
    // vocabulary, and an end-of-sentence row of zeros so that search runs to
    // its limit (for benchmarks).
    int extra_vocab = 0;
    bool quiet_eos = false;
};

struct Module {
    std::string code;
    std::filesystem::path path;
    GgufFile file;
};

struct TinyModel {
    TinySpec spec;
    std::filesystem::path core_path;
    GgufFile core;
    std::vector<Module> modules;

    // Core first, then the modules in spec order.
    std::vector<std::string> paths() const;
    const Module& module(const std::string& code) const;
};

// Sample sentences of a language (Latin and Cyrillic letters, apostrophes).
std::vector<std::string> corpus(const std::string& code, std::uint32_t seed, int lines);
// A serialized unigram SentencePiece model: pad 0, unk 1, eos 2, bos as given (-1: none).
std::string train_spm(const std::vector<std::string>& lines, int vocab_size, int bos_id = -1);

// Builds the files in memory; nothing is written.
GgufFile modular_core(const TinySpec& spec);
GgufFile language_module(const TinySpec& spec, const std::string& code);
GgufFile m2m100_core(const TinySpec& spec);

// Builds and writes "core.gguf" and "<code>.gguf" into dir.
TinyModel write_modular(const std::filesystem::path& dir, const TinySpec& spec);
// Builds and writes "m2m100.gguf" into dir (no modules).
TinyModel write_m2m100(const std::filesystem::path& dir, const TinySpec& spec);

} // namespace mt_testkit
