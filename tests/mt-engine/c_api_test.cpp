// The C interface end to end: the C11 program, result records, error texts
// and codes, and the language-module operations.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include "support.hpp"

namespace {

using namespace test_support;

// Should a ggml assertion ever fire, fail at once instead of attaching a debugger.
const int no_backtrace = setenv("GGML_NO_BACKTRACE", "1", 0);

class CInterface : public testing::Test {
protected:
    // Runs before each test, so a test may add or overwrite files without affecting the next one.
    void SetUp() override { model = mt_testkit::write_modular(dir.path(), mt_testkit::TinySpec{}); }

    // Reports a failed load with EXPECT because ASSERT expands to a plain return, which a function
    // returning a Handle cannot use. After a failure the caller receives an empty handle.
    Handle load_all() {
        const auto params = cpu_params();
        Handle handle = load(model.paths(), &params);
        EXPECT_TRUE(handle) << mt_last_error();
        return handle;
    }

    // Handles are locals of the test bodies, so they are released before this directory and the
    // model record are destroyed.
    TempDir dir;
    mt_testkit::TinyModel model;
};

TEST_F(CInterface, C11ProgramTranslatesInBatches) {
    // The program loads its first argument as the core and adds the others as modules, so paths()
    // has to list the core first. The quotes keep a path with spaces as one argument.
    std::string command = MT_C_PROGRAM;
    for (const auto& path : model.paths())
        command += " '" + path + "'";
    // The pipe carries standard output alone. The program's error messages go to standard error
    // and therefore show up in the test's own log, not in output.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 256> chunk{};
    // Reads until the program closes its end. Calling pclose earlier could cut the program off
    // while it is still printing.
    while (fgets(chunk.data(), chunk.size(), pipe))
        output += chunk.data();
    // This is a wait status, not an exit code: WIFEXITED has to hold before WEXITSTATUS means
    // anything, and it is false if a signal ended the program.
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // Lines are printed as index, tab, text, so "9" before a tab shows that the tenth and last
    // text was reached.
    EXPECT_NE(output.find("9\t"), std::string::npos) << output;
}

TEST_F(CInterface, TranslationsComeBackInInputOrderWithTotals) {
    const Handle handle = load_all();
    std::vector<std::string> texts;
    std::string text;
    // Each text is one word longer than the one before, from "salom" up to ten alternating words.
    // With all lengths different, a batch has to cope with uneven rows.
    for (int i = 0; i < 10; ++i) {
        text += (text.empty() ? "" : " ") + std::string(i % 2 ? "kitob" : "salom");
        texts.push_back(text);
    }
    const auto batched = translate(handle.get(), texts, "uz", "kaa", 2, 4);
    ASSERT_EQ(batched.code, MT_OK) << mt_last_error();
    ASSERT_EQ(batched.texts.size(), texts.size());
    // Summed from separate tokenizer calls, to compare with the total that the batched run
    // reports.
    std::uint64_t source_tokens = 0;
    // Guards the comparison below: if every translation were empty, batched and single results
    // would agree without proving anything.
    bool any_text = false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Translating each text alone with the same beam must give the batched result at the same
        // index, so neither the neighbours in a batch nor the order of processing may show in the
        // output.
        EXPECT_EQ(translate(handle.get(), {texts[i]}, "uz", "kaa", 2).texts.at(0), batched.texts[i]);
        std::uint64_t count = 0;
        // With no buffer the call fails but still writes the token count, so its return code is
        // ignored on purpose.
        mt_tokenize(handle.get(), texts[i].c_str(), "uz", nullptr, 0, &count);
        source_tokens += count;
        any_text = any_text || !batched.texts[i].empty();
    }
    EXPECT_TRUE(any_text);
    EXPECT_EQ(batched.source_tokens, source_tokens);
}

TEST_F(CInterface, EmptyListStillResolvesTheDirection) {
    const Handle handle = load_all();
    mt_translations out{};
    // A null text list is accepted because the count is zero.
    EXPECT_EQ(mt_translate(handle.get(), nullptr, 0, "uz", "kaa", nullptr, &out), MT_OK);
    // A successful empty result still has a non-null texts pointer; null marks a failed run, as
    // the second call shows.
    EXPECT_NE(out.texts, nullptr);
    EXPECT_EQ(out.count, 0u);
    // Has to come before out is used again, since the next call sets texts to null and the first
    // list could no longer be released.
    mt_translations_free(&out);
    EXPECT_EQ(mt_translate(handle.get(), nullptr, 0, "uz", "de", nullptr, &out), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "language module 'de' is not loaded");
    EXPECT_EQ(out.texts, nullptr);
}

// Nothing to search means nothing can fail: an empty list and empty texts come
// back at once, whatever the beam.
TEST_F(CInterface, EmptyTextsTranslateToEmptyTexts) {
    const Handle handle = load_all();
    // A beam as large as the vocabulary is refused when there is a text to search, as
    // OversizedRequestsFailWithoutAborting shows. Success here therefore means that the beam is
    // not checked when there is nothing to search.
    const int beyond_vocabulary = static_cast<int>(mt_language_vocab_size(handle.get(), "kaa"));
    const auto none = translate(handle.get(), {}, "uz", "kaa", beyond_vocabulary);
    EXPECT_EQ(none.code, MT_OK) << mt_last_error();
    const auto mixed = translate(handle.get(), {"", "salom", ""}, "uz", "kaa", 2);
    ASSERT_EQ(mixed.code, MT_OK) << mt_last_error();
    // The empty texts sit on both sides of a real one, so a result stored in the wrong slot would
    // be noticed.
    EXPECT_EQ(mixed.texts, (std::vector<std::string>{"", translate(handle.get(), {"salom"}, "uz", "kaa", 2).texts.at(0), ""}));
    const auto empty = translate(handle.get(), {""}, "uz", "kaa", beyond_vocabulary);
    EXPECT_EQ(empty.code, MT_OK) << mt_last_error();
    EXPECT_EQ(empty.texts, std::vector<std::string>{""});
}

// The abort callback is asked before each batch; a nonzero answer stops the
// run there with its own code and leaves the record empty.
TEST_F(CInterface, AbortCallbackStopsBeforeTheNextBatch) {
    const Handle handle = load_all();
    const std::vector<std::string> texts(5, "salom kitob");
    // Shared with the callback through abort_user_data. It must outlive both mt_translate calls,
    // and calls keeps counting from one to the next.
    struct Asked {
        int calls = 0;
        int stop_at = 3;
    } asked;
    mt_translate_params params;
    mt_translate_default_params(&params);
    EXPECT_EQ(params.abort_callback, nullptr);
    params.beam_size = 1;
    // One text per batch makes five batches out of five texts, so the number of callback calls
    // tells how far the run got.
    params.batch = 1;
    // A lambda without captures converts to the plain function pointer that the C interface takes,
    // which is why its state arrives through the void pointer.
    params.abort_callback = [](void* data) -> int32_t {
        auto* a = static_cast<Asked*>(data);
        return ++a->calls >= a->stop_at ? 1 : 0;
    };
    params.abort_user_data = &asked;
    mt_translations out{};
    const auto ptrs = pointers(texts);
    // Calls one and two answer 0 and call three answers 1, so the run stops before the third
    // batch. The two finished translations are dropped too: texts is null below.
    EXPECT_EQ(mt_translate(handle.get(), ptrs.data(), ptrs.size(), "uz", "kaa", &params, &out), MT_ABORTED);
    EXPECT_STREQ(mt_last_error(), "translation aborted");
    EXPECT_EQ(asked.calls, 3);
    EXPECT_EQ(out.texts, nullptr);
    // The count goes on from 3 and five more batches bring it to 8, well under 100, so the same
    // parameters now run to the end.
    asked.stop_at = 100;
    EXPECT_EQ(mt_translate(handle.get(), ptrs.data(), ptrs.size(), "uz", "kaa", &params, &out), MT_OK);
    EXPECT_EQ(out.count, texts.size());
    mt_translations_free(&out);
}

struct FailureCase {
    const char* label;
    int beam;
    int max_len;
    std::string text;
    const char* message;
};

TEST_F(CInterface, OversizedRequestsFailWithoutAborting) {
    const Handle handle = load_all();
    // A beam equal to the vocabulary size is already too large, so the first case sits right at
    // the limit.
    const std::uint64_t vocab = mt_language_vocab_size(handle.get(), "kaa");
    std::string long_text;
    // Eighty words give at least as many source tokens, which has to exceed the position limit of
    // the tiny model.
    for (int i = 0; i < 80; ++i)
        long_text += "salom ";
    const FailureCase cases[] = {
        {"beam_beyond_vocabulary", static_cast<int>(vocab), 512, "salom",
         "is too large for a target vocabulary"},
        {"source_beyond_positions", 1, 512, long_text, "sequence exceeds the model's position limit"},
    };
    for (const auto& c : cases) {
        const auto result = translate(handle.get(), {c.text}, "uz", "kaa", c.beam);
        EXPECT_EQ(result.code, MT_ERROR) << c.label;
        // The cases hold just part of the message, because the full text can contain numbers that
        // depend on the model. The label identifies the failing case, as all of them share one
        // test.
        EXPECT_NE(std::string(mt_last_error()).find(c.message), std::string::npos) << c.label << ": " << mt_last_error();
    }
    // The handle stays usable after a failed run.
    EXPECT_EQ(translate(handle.get(), {"salom"}, "uz", "kaa", 2).code, MT_OK);
}

TEST_F(CInterface, ModulesAddAllOrNothingAndReportMismatch) {
    const auto params = cpu_params();
    const Handle handle = load({model.core_path.string()}, &params);
    ASSERT_TRUE(handle) << mt_last_error();
    // A modular core loads without any language; modules can be added to it later.
    EXPECT_EQ(mt_language_count(handle.get()), 0u);

    // Works on a copy of the "kaa" module. Its tensors still carry "kaa" names, but the foreign
    // core id is reported before that could matter.
    auto foreign = model.module("kaa").file;
    foreign.keys["lang.code"] = std::string("de");
    foreign.keys["lang.core_id"] = std::string("abcdef0123456789");
    const auto foreign_path = dir.path() / "de.gguf";
    mt_testkit::write_gguf(foreign_path, foreign);
    // The good module comes first on purpose. The language count staying at 0 afterwards shows
    // that "uz" was not kept when the second file failed.
    const std::vector<std::string> pair{model.module("uz").path.string(), foreign_path.string()};
    const auto ptrs = pointers(pair);
    EXPECT_EQ(mt_add_files(handle.get(), ptrs.data(), ptrs.size()), MT_CORE_MISMATCH);
    // Core ids are cut to twelve characters in the message: abcdef0123456789 appears as
    // abcdef012345.
    EXPECT_STREQ(mt_last_error(),
                 "language 'de' was exported for core abcdef012345 but the loaded core is 0123456789ab");
    EXPECT_EQ(mt_last_error_code(), MT_CORE_MISMATCH);
    EXPECT_EQ(mt_language_count(handle.get()), 0u);

    const std::vector<std::string> both{model.module("uz").path.string(), model.module("kaa").path.string()};
    const auto all = pointers(both);
    ASSERT_EQ(mt_add_files(handle.get(), all.data(), all.size()), MT_OK) << mt_last_error();
    ASSERT_EQ(mt_language_count(handle.get()), 2u);
    // The files were passed as "uz" then "kaa", yet "kaa" has index 0, so an index does not follow
    // the order of adding.
    EXPECT_STREQ(mt_language_code(handle.get(), 0), "kaa");
    // With two languages the valid indexes are 0 and 1; the first one past the end gives null
    // instead of failing.
    EXPECT_EQ(mt_language_code(handle.get(), 2), nullptr);
    EXPECT_EQ(mt_warning_count(handle.get()), 0u);
    // A count of 1 passes the "uz" path alone from the same pointer list.
    EXPECT_EQ(mt_add_files(handle.get(), all.data(), 1), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "language 'uz' is already loaded");
    // A success leaves the last failure in place.
    EXPECT_EQ(translate(handle.get(), {"salom"}, "uz", "kaa").code, MT_OK);
    EXPECT_STREQ(mt_last_error(), "language 'uz' is already loaded");

    EXPECT_EQ(mt_remove_language(handle.get(), "uz"), MT_OK);
    EXPECT_FALSE(mt_has_language(handle.get(), "uz"));
    EXPECT_EQ(translate(handle.get(), {"salom"}, "uz", "kaa").code, MT_ERROR);
    // Removing is not repeatable: a code that is already gone is an error.
    EXPECT_EQ(mt_remove_language(handle.get(), "uz"), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "language module 'uz' is not loaded");
}

TEST_F(CInterface, BuffersReportTheNeededSize) {
    const Handle handle = load_all();
    std::uint64_t count = 0;
    // The sizing call: a null buffer of capacity 0 is reported as an error, but count still
    // receives the size needed for the second call.
    EXPECT_EQ(mt_tokenize(handle.get(), "salom dunyo", "uz", nullptr, 0, &count), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "token buffer too small");
    ASSERT_GT(count, 1u);
    std::vector<std::int32_t> ids(count);
    // The size output may be null once the caller knows that the buffer is large enough.
    ASSERT_EQ(mt_tokenize(handle.get(), "salom dunyo", "uz", ids.data(), ids.size(), nullptr), MT_OK);
    EXPECT_EQ(ids.back(), 2);

    std::uint64_t length = 0;
    // Filled with 'x' so that a missing terminator would show: c_str() would then run on past the
    // translated text into the filler.
    std::string text(64, 'x');
    ASSERT_EQ(mt_detokenize_lang(handle.get(), "uz", ids.data(), ids.size(), text.data(), text.size(), &length), MT_OK);
    EXPECT_EQ(std::string(text.c_str()), "salom dunyo");
    // The reported length leaves out the terminating zero. "salom dunyo" has 11 characters, so a
    // buffer of 11 is one too small and 12 are needed.
    EXPECT_EQ(mt_detokenize_lang(handle.get(), "uz", ids.data(), ids.size(), text.data(), length, nullptr), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "text buffer too small");
    // On a modular model the call without a language cannot choose a tokenizer, so it fails
    // although the buffer is large enough.
    EXPECT_EQ(mt_detokenize(handle.get(), ids.data(), ids.size(), text.data(), text.size(), nullptr), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "language is null");

    // Two floats cannot hold a score for each entry of the target vocabulary, even for a single
    // decoder token.
    std::vector<float> logits(2);
    EXPECT_EQ(mt_forward_logits_lang(handle.get(), "uz", "kaa", ids.data(), ids.size(), ids.data(), 1, logits.data(),
                                     logits.size()),
              MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "logit buffer too small");
    // The same short buffer is passed again, but the answer names the modular model: that check
    // comes before the one on size.
    EXPECT_EQ(mt_forward_logits(handle.get(), ids.data(), ids.size(), ids.data(), 1, logits.data(), logits.size()),
              MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "modular models need mt_forward_logits_lang");
}

TEST(CInterfaceArguments, NullArgumentsFailWithTheirTexts) {
    const char* null_entry[] = {nullptr};
    EXPECT_EQ(mt_load(nullptr, 1, nullptr), nullptr);
    EXPECT_STREQ(mt_last_error(), "paths are null");
    EXPECT_EQ(mt_load(null_entry, 1, nullptr), nullptr);
    EXPECT_STREQ(mt_last_error(), "path is null");
    // With a count of 0 the null list is not an error in itself; loading goes on and fails for
    // lack of a core.
    EXPECT_EQ(mt_load(nullptr, 0, nullptr), nullptr);
    EXPECT_STREQ(mt_last_error(), "no core model file given");
    // Both the model and the path entry are null here. The message fixes the order: paths are
    // checked before the model.
    EXPECT_EQ(mt_add_files(nullptr, null_entry, 1), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "path is null");
    EXPECT_EQ(mt_add_files(nullptr, nullptr, 0), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "model is null");
    mt_translations out{};
    // The output record is checked before the model, since both are null and the text names the
    // output.
    EXPECT_EQ(mt_translate(nullptr, nullptr, 0, "a", "b", nullptr, nullptr), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "output is null");
    EXPECT_EQ(mt_translate(nullptr, nullptr, 0, "a", "b", nullptr, &out), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "model is null");
    EXPECT_STREQ(mt_backend_name(nullptr), "");
    EXPECT_EQ(mt_warning_message(nullptr, 0), nullptr);
    mt_translations_free(nullptr);
    // The record of a failed call may be passed to the free function, as may a null pointer.
    mt_translations_free(&out);
}

} // namespace

namespace {

using namespace test_support;

TEST(CInterfaceTokenizerOnly, CoreWithoutWeightsTokenizesButDoesNotTranslate) {
    TempDir dir;
    auto model = mt_testkit::write_m2m100(dir.path(), mt_testkit::TinySpec{});
    // Removing the tensors together with mt.d_model leaves a core that still has its tokenizer and
    // language table.
    model.core.tensors.clear();
    model.core.keys.erase("mt.d_model");
    // Overwrites the complete file at the same path, so model.paths() now leads to the reduced
    // one.
    mt_testkit::write_gguf(model.core_path, model.core);
    const Handle handle = load(model.paths());
    ASSERT_TRUE(handle) << mt_last_error();
    EXPECT_EQ(mt_is_modular(handle.get()), 0);
    // The size is 0 without weights although the tokenizer works, so it cannot be used to tell
    // whether text can be tokenized.
    EXPECT_EQ(mt_vocab_size(handle.get()), 0u);
    EXPECT_TRUE(mt_has_language(handle.get(), "kaa"));
    EXPECT_STREQ(mt_language_code(handle.get(), 0), "kaa");
    std::uint64_t count = 0;
    EXPECT_EQ(mt_tokenize(handle.get(), "salom", "uz", nullptr, 0, &count), MT_ERROR);
    EXPECT_GT(count, 1u);
    EXPECT_EQ(translate(handle.get(), {"salom"}, "uz", "kaa").code, MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "model has no weights");
    // Even an empty list is refused, because the kind of core is checked first.
    EXPECT_EQ(mt_add_files(handle.get(), nullptr, 0), MT_ERROR);
    EXPECT_STREQ(mt_last_error(), "language modules require a 'ravilo-modular-mt' core");
}

} // namespace
