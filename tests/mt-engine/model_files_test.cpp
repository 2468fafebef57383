// Damaged, mismatched and hostile model files fail to load with their
// messages; none may abort the process.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "support.hpp"

namespace {

using namespace test_support;
using mt_testkit::GgufFile;

// One way to spoil a good model: change edits the in-memory file before it is written back, and
// loading must then fail with message.
struct Damage {
    const char* label;
    bool in_module; // damage the "kaa" module instead of the core
    std::function<void(GgufFile&)> change;
    // Searched for within the error text, so an entry may stop before a part that depends on the
    // vocabulary size, as module_vocabulary does.
    std::string message;
};

// Adds the key or replaces its value. The stored type follows the argument, which is why callers
// spell out types such as std::uint32_t: int64_key keeps the number 16 and fails for its type
// alone.
void set(GgufFile& file, const std::string& key, mt_testkit::KeyValue value) { file.keys[key] = std::move(value); }

// Each entry makes a single change to an otherwise good model, so the message can be traced to
// that change. Shapes are listed in ggml order, row length first: [16, 32] means 32 rows of 16
// values.
const Damage damages[] = {
    {"missing_tensor", false, [](GgufFile& f) { f.tensors.erase("core.dec.1.ffn.fc2.bias"); },
     "missing tensor 'core.dec.1.ffn.fc2.bias'"},
    {"transposed_linear", false, [](GgufFile& f) { f.tensors["core.enc.0.ffn.fc1.weight"].ne = {32, 16}; },
     "tensor 'core.enc.0.ffn.fc1.weight' has shape [32, 16], expected [16, 32]"},
    {"norm_of_two_rows", false,
     [](GgufFile& f) {
         // The values are resized along with the shape, 16 times 2 being 32, so the file stays
         // consistent in itself and the shape check is what refuses it.
         auto& t = f.tensors["core.enc.norm.weight"];
         t.ne = {16, 2};
         t.values.resize(32);
     },
     "tensor 'core.enc.norm.weight' has shape [16, 2], expected [16]"},
    {"activation_case", false, [](GgufFile& f) { set(f, "mt.activation", std::string("GELU")); },
     "unsupported activation 'GELU'"},
    {"heads_do_not_divide", false, [](GgufFile& f) { set(f, "mt.dec.n_head", std::uint32_t(3)); },
     "d_model is not divisible by the number of heads"},
    {"int64_key", false, [](GgufFile& f) { set(f, "mt.d_model", std::int64_t(16)); },
     "key 'mt.d_model' is not an integer"},
    {"no_decoder", false, [](GgufFile& f) { set(f, "mt.dec.n_layer", std::uint32_t(0)); },
     "model needs at least one decoder layer"},
    {"negative_padding_index", false, [](GgufFile& f) { set(f, "mt.padding_idx", std::int32_t(-5)); },
     "key 'mt.padding_idx' is out of range"},
    {"huge_position_table", false, [](GgufFile& f) { set(f, "mt.max_positions", std::uint32_t(4000000000u)); },
     "key 'mt.max_positions' is out of range"},
    {"position_offset", false, [](GgufFile& f) { set(f, "mt.position_offset", std::uint32_t(1)); },
     "mt.position_offset must equal mt.padding_idx + 1"},
    {"architecture", false, [](GgufFile& f) { set(f, "general.architecture", std::string("llama")); },
     "unsupported architecture 'llama'"},
    {"module_vocabulary", true,
     [](GgufFile& f) {
         set(f, "lang.vocab_size", std::get<std::uint32_t>(f.keys["lang.vocab_size"]) + 1);
     },
     "language 'kaa': tokenizer has"},
    {"module_embedding_shape", true,
     [](GgufFile& f) {
         // Halving the width from 16 to 8 while doubling the rows keeps the number of values the
         // same. A check on the element count alone would let this through, so the width has to be
         // compared.
         auto& t = f.tensors["lang.kaa.embed"];
         t.ne = {8, t.ne[1] * 2};
     },
     "tensor 'lang.kaa.embed' has shape [8, "},
    {"module_rules", true, [](GgufFile& f) { set(f, "lang.normalize", std::string("{\"version\": 2, \"rules\": []}")); },
     "lang.normalize: unsupported version (expected 1)"},
    {"module_half_start_vector", true, [](GgufFile& f) { f.tensors["lang.kaa.tgt"].type = GGML_TYPE_F16; },
     "tensor 'lang.kaa.tgt' must be stored as f32"},
    {"module_core_id", true, [](GgufFile& f) { set(f, "lang.core_id", std::string("abcdef0123456789")); },
     "language 'kaa' was exported for core abcdef012345 but the loaded core is 0123456789ab"},
};

class DamagedModel : public testing::TestWithParam<Damage> {};

TEST_P(DamagedModel, FailsToLoadWithItsMessage) {
    TempDir dir;
    auto model = mt_testkit::write_modular(dir.path(), mt_testkit::TinySpec{});
    const Damage& damage = GetParam();
    if (damage.in_module) {
        // Edits a copy, then writes it to the module's own path so that model.paths() picks up the
        // damaged version.
        auto file = model.module("kaa").file;
        damage.change(file);
        mt_testkit::write_gguf(model.module("kaa").path, file);
    } else {
        damage.change(model.core);
        mt_testkit::write_gguf(model.core_path, model.core);
    }
    // Loads once with memory mapping and once with copying; both ways must end in the same
    // message.
    for (const int mmap : {1, 0}) {
        const auto params = cpu_params(0, mmap);
        EXPECT_FALSE(load(model.paths(), &params));
        EXPECT_NE(std::string(mt_last_error()).find(damage.message), std::string::npos) << mt_last_error();
    }
}

INSTANTIATE_TEST_SUITE_P(ModelFiles, DamagedModel, testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ModelFiles, TruncatedDataFailsWhenMappedAndWhenCopied) {
    TempDir dir;
    const auto model = mt_testkit::write_modular(dir.path(), mt_testkit::TinySpec{});
    const auto size = std::filesystem::file_size(model.core_path);
    // GGUF keeps its header and tensor list at the front, so cutting 64 bytes off the end leaves
    // them readable and shortens the tensor data.
    std::filesystem::resize_file(model.core_path, size - 64);
    const auto mapped = cpu_params(0, 1);
    EXPECT_FALSE(load(model.paths(), &mapped));
    // Mapping compares a tensor's extent with the file size, while copying notices the loss when a
    // read returns too little, hence the two messages.
    EXPECT_NE(std::string(mt_last_error()).find("exceeds its file"), std::string::npos) << mt_last_error();
    const auto copied = cpu_params(0, 0);
    EXPECT_FALSE(load(model.paths(), &copied));
    EXPECT_NE(std::string(mt_last_error()).find("short read for tensor "), std::string::npos) << mt_last_error();
}

TEST(ModelFiles, FilesThatAreNotModelsFailAsCoreFiles) {
    TempDir dir;
    const auto model = mt_testkit::write_modular(dir.path(), mt_testkit::TinySpec{});
    const auto junk = dir.path() / "junk.gguf";
    // Starts with the right magic, but the version and counts that follow are filled with 0xff
    // bytes. The temporary stream closes at the end of the statement, so the data is on disk
    // before the load.
    std::ofstream(junk) << "GGUF" << std::string(200, '\xff');
    EXPECT_FALSE(load({junk.string(), model.module("uz").path.string()}));
    EXPECT_EQ(std::string(mt_last_error()), "cannot read gguf: " + junk.string());
    // A readable module does not stand in for the core.
    EXPECT_FALSE(load({model.module("uz").path.string()}));
    EXPECT_STREQ(mt_last_error(), "no core model file given");
}

TEST(ModelFiles, ModuleOrderDoesNotMatterAndWarningsNameMissingIds) {
    TempDir dir;
    mt_testkit::TinySpec spec;
    // Without a core id the modules cannot be compared with the core. That is a warning for each
    // module, not an error, so the load still succeeds.
    spec.core_id.clear();
    const auto model = mt_testkit::write_modular(dir.path(), spec);
    const auto params = cpu_params();
    const Handle handle =
        load({model.module("uz").path.string(), model.core_path.string(), model.module("kaa").path.string()}, &params);
    ASSERT_TRUE(handle) << mt_last_error();
    ASSERT_EQ(mt_warning_count(handle.get()), 2u);
    EXPECT_EQ(mt_warning_code(handle.get(), 0), 1);
    // "uz" was given first, yet the first warning is about "kaa": warnings do not follow the order
    // of the files.
    EXPECT_STREQ(mt_warning_message(handle.get(), 0),
                 "language 'kaa' has no lang.core_id; its compatibility with the core is unchecked");
    // Two warnings have indexes 0 and 1; an index past the end gives code 0.
    EXPECT_EQ(mt_warning_code(handle.get(), 2), 0);
}

TEST(ModelFiles, M2m100EmbeddingOfAnotherWidthIsRefused) {
    TempDir dir;
    auto model = mt_testkit::write_m2m100(dir.path(), mt_testkit::TinySpec{});
    auto& embedding = model.core.tensors["tok_embd.weight"];
    // Width 8 with twice the rows holds as many values as before, so the refusal has to come from
    // the shape and not from the amount of data.
    embedding.ne = {8, embedding.ne[1] * 2};
    mt_testkit::write_gguf(model.core_path, model.core);
    EXPECT_FALSE(load(model.paths()));
    EXPECT_NE(std::string(mt_last_error()).find("tensor 'tok_embd.weight' has shape [8, "), std::string::npos)
        << mt_last_error();
}

} // namespace
