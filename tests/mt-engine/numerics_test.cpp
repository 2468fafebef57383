// The engine's scores and searches against the double-precision reference
// on the same generated weights.
#include <gtest/gtest.h>

#include <cmath>

#include "reference.hpp"
#include "support.hpp"

namespace {

using namespace test_support;

// Word counts run from one to six, so translating these together mixes sources of different
// lengths.
const std::vector<std::string> sample_texts{"salom dunyo", "kitob o'qish yaxshi", "bugun maktab",
                                            "do'st shahar eski kichik yangi uy", "suv"};

// Tokenizes through the engine itself, so that reference and engine start from the same ids. The
// buffer holds 256 ids and is then cut to the reported count.
std::vector<std::int32_t> tokenize(mt_model* model, const std::string& text, const char* code) {
    std::vector<std::int32_t> ids(256);
    std::uint64_t count = 0;
    // EXPECT instead of ASSERT, because googletest's fatal assertions return without a value and
    // so cannot be used in a function that returns one.
    EXPECT_EQ(mt_tokenize(model, text.c_str(), code, ids.data(), ids.size(), &count), MT_OK) << mt_last_error();
    ids.resize(count);
    return ids;
}

// A null code is passed for the m2m100 model, which has no language modules to select.
std::string detokenize(mt_model* model, const char* code, const std::vector<std::int32_t>& ids) {
    std::string text(1024, '\0');
    std::uint64_t length = 0;
    EXPECT_EQ(mt_detokenize_lang(model, code, ids.data(), ids.size(), text.data(), text.size(), &length), MT_OK);
    text.resize(length);
    return text;
}

// Largest absolute gap between the engine's flat buffer and the reference rows. The buffer is
// row-major with the reference's row width: with 40 scores a row, score 5 of row 2 is at 2 * 40 +
// 5 = 85.
double max_difference(const std::vector<float>& engine, const reference::Matrix& expected) {
    double worst = 0;
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t v = 0; v < expected[r].size(); ++v)
            worst = std::max(worst, std::fabs(engine[r * expected[r].size() + v] - expected[r][v]));
    return worst;
}

class ModularNumerics : public testing::Test {
protected:
    // Each test writes its own model, because googletest makes a new fixture object per test.
    void SetUp() override { model = mt_testkit::write_modular(dir.path(), mt_testkit::TinySpec{}); }

    // The buffer has one row more than there are targets, since the modular decoder also scores
    // the start position before any target. Four targets give five rows, matching a reference
    // input of a start entry plus four tokens.
    std::vector<float> engine_logits(mt_model* handle, const std::vector<std::int32_t>& source,
                                     const std::vector<std::int32_t>& targets) {
        const std::uint64_t vocab = mt_language_vocab_size(handle, "kaa");
        std::vector<float> logits((targets.size() + 1) * vocab);
        EXPECT_EQ(mt_forward_logits_lang(handle, "uz", "kaa", source.data(), source.size(), targets.data(),
                                         targets.size(), logits.data(), logits.size()),
                  MT_OK)
            << mt_last_error();
        return logits;
    }

    // Borrows the engine's tokenizer and detokenizer, so a differing text points to the scores or
    // the search and not to the text handling.
    std::string reference_translation(mt_model* handle, const std::string& text, int beam) {
        const reference::Transformer ref(model, "uz", "kaa");
        const auto source = tokenize(handle, text, "uz");
        reference::SearchSettings settings;
        settings.beam = beam;
        // This id only fills the first position; the reference replaces it with the target
        // module's start vector.
        settings.decoder_start = 0;
        settings.eos = 2;
        // Must equal the length limit the engine applies, or long outputs would differ for no
        // numeric reason. Five source tokens give 20, and from 26 tokens on the cap of 62 holds.
        settings.limit = std::min(static_cast<int>(source.size()) * 2 + 10, 62);
        return detokenize(handle, "kaa", reference::search(ref, source, settings));
    }

    // Belongs to the fixture, so handles local to a test body are released before the directory
    // object is destroyed.
    TempDir dir;
    mt_testkit::TinyModel model;
};

TEST_F(ModularNumerics, LogitsMatchTheReference) {
    const auto params = cpu_params(1);
    const Handle handle = load(model.paths(), &params);
    ASSERT_TRUE(handle) << mt_last_error();
    const auto source = tokenize(handle.get(), "kitob o'qish yaxshi", "uz");
    const std::vector<std::int32_t> targets{5, 9, 3, 7};
    const reference::Transformer ref(model, "uz", "kaa");
    // The leading 0 holds the place of the start vector, so row i of the reference lines up with
    // row i of the engine's output.
    std::vector<std::int32_t> input{0};
    input.insert(input.end(), targets.begin(), targets.end());
    const auto expected = ref.logits(ref.encode(source), input);
    EXPECT_LT(max_difference(engine_logits(handle.get(), source, targets), expected), 1e-3);
}

TEST_F(ModularNumerics, FlashAttentionAgreesWithPlainAttention) {
    const auto plain_params = cpu_params(1);
    const auto flash_params = cpu_params(2);
    const Handle plain = load(model.paths(), &plain_params);
    const Handle flash = load(model.paths(), &flash_params);
    ASSERT_TRUE(plain && flash) << mt_last_error();
    const auto source = tokenize(plain.get(), "do'st shahar eski kichik", "uz");
    const std::vector<std::int32_t> targets{4, 8, 12};
    const auto a = engine_logits(plain.get(), source, targets);
    const auto b = engine_logits(flash.get(), source, targets);
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(a[i] - b[i])));
    // Looser than the 1e-3 used against the reference, because the two attention paths may round
    // differently. The translations below must still be identical.
    EXPECT_LT(worst, 2e-2);
    EXPECT_EQ(translate(plain.get(), sample_texts, "uz", "kaa").texts,
              translate(flash.get(), sample_texts, "uz", "kaa").texts);
}

TEST_F(ModularNumerics, MappedAndCopiedWeightsGiveIdenticalResults) {
    const auto mapped_params = cpu_params(1, 1);
    const auto copied_params = cpu_params(1, 0);
    const Handle mapped = load(model.paths(), &mapped_params);
    const Handle copied = load(model.paths(), &copied_params);
    ASSERT_TRUE(mapped && copied) << mt_last_error();
    const auto source = tokenize(mapped.get(), "salom dunyo", "uz");
    // Compared exactly, with no tolerance: how the weights reach memory must not change a single
    // bit of the scores.
    EXPECT_EQ(engine_logits(mapped.get(), source, {3, 4}), engine_logits(copied.get(), source, {3, 4}));
    EXPECT_EQ(translate(mapped.get(), sample_texts, "uz", "kaa", 3).texts,
              translate(copied.get(), sample_texts, "uz", "kaa", 3).texts);
}

TEST_F(ModularNumerics, GreedyAndBeamMatchTheReferenceSearch) {
    const auto params = cpu_params(1);
    const Handle handle = load(model.paths(), &params);
    ASSERT_TRUE(handle) << mt_last_error();
    const auto greedy = translate(handle.get(), sample_texts, "uz", "kaa", 1, 2);
    // A beam of 0 must behave like greedy search, even with a different last argument than the
    // greedy call.
    const auto beam_one = translate(handle.get(), sample_texts, "uz", "kaa", 0, 3);
    const auto beam = translate(handle.get(), sample_texts, "uz", "kaa", 4, 2);
    ASSERT_EQ(greedy.code, MT_OK) << mt_last_error();
    ASSERT_EQ(beam.code, MT_OK) << mt_last_error();
    EXPECT_EQ(beam_one.texts, greedy.texts);
    for (std::size_t i = 0; i < sample_texts.size(); ++i) {
        // The reference handles one sentence at a time without padding, so this also catches an
        // influence of neighbouring sentences.
        EXPECT_EQ(greedy.texts[i], reference_translation(handle.get(), sample_texts[i], 1)) << sample_texts[i];
        EXPECT_EQ(beam.texts[i], reference_translation(handle.get(), sample_texts[i], 4)) << sample_texts[i];
    }
}

TEST_F(ModularNumerics, SentenceAloneAndInsideAPaddedBatchAgree) {
    const auto params = cpu_params(1);
    const Handle handle = load(model.paths(), &params);
    ASSERT_TRUE(handle) << mt_last_error();
    // Widths 1 and 3 cover both greedy and beam search. Each text translated alone must give the
    // same string as when all five are sent together.
    for (const int beam : {1, 3}) {
        const auto batch = translate(handle.get(), sample_texts, "uz", "kaa", beam, 8);
        for (std::size_t i = 0; i < sample_texts.size(); ++i)
            EXPECT_EQ(translate(handle.get(), {sample_texts[i]}, "uz", "kaa", beam).texts.at(0), batch.texts[i])
                << "beam " << beam << ": " << sample_texts[i];
    }
}

TEST(M2m100Numerics, LogitsAndGreedyMatchTheReference) {
    TempDir dir;
    const auto model = mt_testkit::write_m2m100(dir.path(), mt_testkit::TinySpec{});
    const auto params = cpu_params(1);
    const Handle handle = load(model.paths(), &params);
    ASSERT_TRUE(handle) << mt_last_error();
    const auto source = tokenize(handle.get(), "salom dunyo", "uz");
    // The engine puts the source language's id in front of the text. Entry 0 of the id list
    // belongs to uz, and entry 1 is used below as the forced target language.
    ASSERT_EQ(source.front(), std::get<std::vector<std::int32_t>>(model.core.keys.at("tokenizer.lang.ids"))[0]);
    // Here the targets include the decoder's start token 2, so the buffer needs one row per target
    // and no extra one.
    const std::vector<std::int32_t> targets{2, 5, 6, 7};
    const std::uint64_t vocab = mt_vocab_size(handle.get());
    std::vector<float> logits(targets.size() * vocab);
    ASSERT_EQ(mt_forward_logits(handle.get(), source.data(), source.size(), targets.data(), targets.size(),
                                logits.data(), logits.size()),
              MT_OK)
        << mt_last_error();
    const reference::Transformer ref(model, "", "");
    EXPECT_LT(max_difference(logits, ref.logits(ref.encode(source), targets)), 1e-3);

    reference::SearchSettings settings;
    settings.decoder_start = 2;
    // The first output token is fixed to the target language, and the reference counts it towards
    // the limit.
    settings.forced = std::get<std::vector<std::int32_t>>(model.core.keys.at("tokenizer.lang.ids"))[1];
    settings.limit = static_cast<int>(source.size()) * 2 + 10;
    const auto expected = reference::search(ref, source, settings);
    EXPECT_EQ(translate(handle.get(), {"salom dunyo"}, "uz", "kaa").texts.at(0), detokenize(handle.get(), nullptr, expected));
    const auto result = translate(handle.get(), {"salom dunyo"}, "uz", "kaa");
    EXPECT_EQ(result.source_tokens, source.size());
    // The expected ids include the forced language token but not the end token, so the engine's
    // count must do the same.
    EXPECT_EQ(result.target_tokens, expected.size());
}

} // namespace

namespace {

// Runs the modular comparison with F16 weights. The bound is 5e-2 instead of 1e-3, since half
// precision keeps far fewer digits.
TEST(HalfPrecisionNumerics, HalfWeightsAndCachesStayCloseToTheReference) {
    TempDir dir;
    mt_testkit::TinySpec spec;
    spec.weight_type = GGML_TYPE_F16;
    const auto model = mt_testkit::write_modular(dir.path(), spec);
    const auto params = cpu_params(1);
    const Handle handle = load(model.paths(), &params);
    ASSERT_TRUE(handle) << mt_last_error();
    const auto source = tokenize(handle.get(), "kitob o'qish yaxshi", "uz");
    const std::vector<std::int32_t> targets{5, 9, 3, 7};
    const std::uint64_t vocab = mt_language_vocab_size(handle.get(), "kaa");
    std::vector<float> logits((targets.size() + 1) * vocab);
    ASSERT_EQ(mt_forward_logits_lang(handle.get(), "uz", "kaa", source.data(), source.size(), targets.data(),
                                     targets.size(), logits.data(), logits.size()),
              MT_OK);
    const reference::Transformer ref(model, "uz", "kaa");
    std::vector<std::int32_t> input{0};
    input.insert(input.end(), targets.begin(), targets.end());
    EXPECT_LT(max_difference(logits, ref.logits(ref.encode(source), input)), 5e-2);
    const auto copied_params = cpu_params(1, 0);
    const Handle copied = load(model.paths(), &copied_params);
    const auto beam = translate(handle.get(), sample_texts, "uz", "kaa", 3, 2);
    ASSERT_EQ(beam.code, MT_OK) << mt_last_error();
    // With half weights too, loading with a second parameter of 0 must not alter the beam search
    // results.
    EXPECT_EQ(beam.texts, translate(copied.get(), sample_texts, "uz", "kaa", 3, 2).texts);
}

} // namespace
