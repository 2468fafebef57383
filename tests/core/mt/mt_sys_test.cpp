/*
 * Runs the translation wrapper against a tiny model written to a temporary folder, covering
 * loading, adding language modules, translating and the errors those steps return. The fixture
 * writes the model files before a test body starts, and load_core_then_modules() turns them into a
 * loaded model with kaa and uz. The core file has to be loaded first, because modules are added to
 * an existing model. The last test needs no model and checks how broken UTF-8 is repaired.
 */
#include "core/mt/mt_sys.hpp"

#include <gtest/gtest.h>

#include "core/platform/temp_dir.hpp"
#include "mt_testkit.hpp"

namespace {

using core::mt_sys::Backend;
using core::mt_sys::Model;

std::string error_text(const core::CoreError& error) { return *error.as_text(); }

class MtSys : public testing::Test {
protected:
    void SetUp() override {
        core::mt_sys::silence_logs();
        tiny = mt_testkit::write_modular(dir.path(), mt_testkit::TinySpec{});
    }

    Model load_core_then_modules() {
        auto model = Model::load({tiny.core_path}, Backend::CpuOnly);
        EXPECT_TRUE(model) << (model ? "" : model.error().text());
        // The order given here is the order languages() is later expected to report: kaa, then uz.
        EXPECT_TRUE(model->add_files({tiny.module("kaa").path, tiny.module("uz").path}));
        return std::move(*model);
    }

    core::platform::TempDir dir = core::platform::TempDir::create("core-mt-").value();
    mt_testkit::TinyModel tiny;
};

TEST_F(MtSys, LoadsAddsModulesAndTranslatesInOrder) {
    Model model = load_core_then_modules();
    EXPECT_EQ(model.languages(), (std::vector<std::string>{"kaa", "uz"}));
    EXPECT_TRUE(model.has_language("uz"));
    EXPECT_EQ(model.core_id(), "0123456789abcdef");
    EXPECT_EQ(model.backend_name(), "CPU");
    const std::vector<std::string> texts{"salom dunyo", "kitob", "bugun maktab katta", "suv"};
    const auto all = model.translate(texts, "uz", "kaa", 2, 2);
    ASSERT_TRUE(all) << all.error().text();
    ASSERT_EQ(all->size(), texts.size());
    // A text translated alone must equal its entry in the batch, so neither batching nor
    // reordering inside the engine may show in the result.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(model.translate({texts[i]}, "uz", "kaa", 2, 2).value().at(0), (*all)[i]);
}

TEST_F(MtSys, RefusesNulBytesBeforeTheEngineRuns) {
    Model model = load_core_then_modules();
    // The explicit length keeps the NUL; built from the literal alone, the string would end after
    // "a".
    const std::string nul("a\0b", 3);
    struct Case {
        std::vector<std::string> texts;
        std::string source, target, message;
    };
    // The second case has a NUL in both languages and expects the source message, which fixes the
    // order of the checks.
    const Case cases[] = {
        {{"salom", nul}, "uz", "kaa", "string contains NUL"},
        {{"salom"}, nul, nul, "source contains NUL"},
        {{"salom"}, "uz", nul, "target contains NUL"},
    };
    for (const auto& c : cases) {
        const auto result = model.translate(c.texts, c.source, c.target, 1, 1);
        ASSERT_FALSE(result);
        EXPECT_EQ(error_text(result.error()), c.message);
    }
    // Three characters, the last a NUL: this must not match "uz", as it would if the name were cut
    // at the NUL.
    EXPECT_FALSE(model.has_language(std::string("uz\0", 3)));
    // An empty batch succeeds even with languages that are not loaded.
    EXPECT_TRUE(model.translate({}, "xx", "yy", 1, 1).value().empty());
}

TEST_F(MtSys, EngineFailuresCarryTheEngineText) {
    const auto empty = Model::load({}, Backend::CpuOnly);
    ASSERT_FALSE(empty);
    EXPECT_EQ(error_text(empty.error()), "no core model file given");
    Model model = load_core_then_modules();
    const auto unknown = model.translate({"salom"}, "de", "uz", 1, 1);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(error_text(unknown.error()), "language module 'de' is not loaded");
    const auto twice = model.add_files({tiny.module("uz").path});
    ASSERT_FALSE(twice);
    EXPECT_EQ(error_text(twice.error()), "language 'uz' is already loaded");
}

TEST(MtSysText, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(core::mt_sys::lossy_utf8("o\xCA\xBBz"), "o\xCA\xBBz");
    // The literals are split because a hex escape would otherwise take the following "b" as
    // another digit.
    EXPECT_EQ(core::mt_sys::lossy_utf8("a\x80" "b"), "a\xEF\xBF\xBD" "b");
    // An encoded surrogate gives one replacement character for its three bytes, not three.
    EXPECT_EQ(core::mt_sys::lossy_utf8("\xED\xA0\x80x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(core::mt_sys::lossy_utf8("\xE2\x82"), "\xEF\xBF\xBD");
}

} // namespace
