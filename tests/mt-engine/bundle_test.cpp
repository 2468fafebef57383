/*
 * Tests the key store built from one or more GGUF files and the two tokenizers that read from it.
 * Each test builds GgufFile records in memory, writes them to the fixture's directory and opens
 * the paths as a Bundle, from which a core or a module tokenizer may then be made. Errors are
 * compared by their full text, which the failure helper takes from the exception.
 */
#include "bundle.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "support.hpp"
#include "tokenizer.hpp"

namespace {

using namespace test_support;
using mt_testkit::GgufFile;

// Returns an empty string when nothing is thrown, which matches none of the expected messages, so
// a missing error fails the comparison. Exceptions not derived from std::runtime_error pass
// through and fail the test.
std::string failure(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

class BundleFiles : public testing::Test {
protected:
    std::string write(const std::string& name, const GgufFile& file) {
        const auto path = dir.path() / name;
        mt_testkit::write_gguf(path, file);
        return path.string();
    }
    TempDir dir;
};

TEST_F(BundleFiles, SplitCoreMergesKeysAndKeepsTheFirstGeneralKey) {
    GgufFile first, second;
    first.keys["general.architecture"] = std::string("m2m100");
    second.keys["general.architecture"] = std::string("other");
    first.keys["mt.d_model"] = std::uint32_t(16);
    // Wide integers are cut to their low 32 bits rather than refused: 0x100000005 reads back as 5,
    // and 4294967295 in the array below becomes -1.
    second.keys["mt.big"] = std::uint64_t(0x100000005ull);
    second.keys["mt.ids"] = std::vector<std::int64_t>{4294967295ll, 7};
    const mt::Bundle bundle({write("a.gguf", first), write("b.gguf", second)});
    EXPECT_EQ(bundle.str("general.architecture", ""), "m2m100");
    EXPECT_EQ(bundle.u32("mt.big"), 5u);
    EXPECT_EQ(bundle.ints("mt.ids"), (std::vector<std::int32_t>{-1, 7}));
    EXPECT_EQ(bundle.str("mt.absent", "fallback"), "fallback");
    EXPECT_EQ(failure([&] { bundle.u32("mt.absent"); }), "missing key 'mt.absent'");
    EXPECT_EQ(failure([&] { bundle.f32("mt.d_model"); }), "key 'mt.d_model' is not f32");
    EXPECT_EQ(failure([&] { bundle.bytes("mt.ids"); }), "key 'mt.ids' is not a byte array");
    EXPECT_EQ(failure([&] { bundle.ints("mt.d_model"); }), "key 'mt.d_model' is not an int array");
    EXPECT_EQ(bundle.find("nothing"), nullptr);

    const std::string twice = write("c.gguf", first);
    // Both files repeat general.architecture as well as mt.d_model, yet just the latter is
    // reported: a repeated general key keeps its first value, while a repeated mt key is an error
    // that names the later file.
    EXPECT_EQ(failure([&] { mt::Bundle({write("a.gguf", first), twice}); }), "duplicate key 'mt.d_model' in " + twice);
    EXPECT_EQ(failure([] { mt::Bundle({}); }), "no model files given");
    // A file that cannot be opened answers false; an exception here would fail the test.
    EXPECT_FALSE(mt::Bundle::file_has_key((dir.path() / "missing.gguf").string(), "lang.code"));
}

TEST_F(BundleFiles, CoreTokenizerMapsIdsThroughItsTable) {
    const auto model = mt_testkit::write_m2m100(dir.path(), mt_testkit::TinySpec{});
    auto file = model.core;
    // The code "x" appears twice, with ids 10 and 12. The first entry wins, and the language list
    // names it once.
    file.keys["tokenizer.lang.codes"] = std::vector<std::string>{"x", "y", "x"};
    file.keys["tokenizer.lang.ids"] = std::vector<std::int32_t>{10, 11, 12};
    const mt::Bundle bundle({write("core.gguf", file)});
    const auto tokenizer = mt::Tokenizer::from_bundle(bundle);
    ASSERT_TRUE(tokenizer);
    EXPECT_EQ(tokenizer->language_id("x"), 10);
    EXPECT_EQ(tokenizer->languages(), (std::vector<std::string>{"x", "y"}));
    // Empty text still gives the language id, 11 for "y", followed by the closing token 2.
    EXPECT_EQ(tokenizer->encode("", std::string("y")), (std::vector<std::int32_t>{11, 2}));
    EXPECT_EQ(failure([&] { tokenizer->language_id("z"); }), "unknown language 'z'");
    const auto ids = tokenizer->encode("salom dunyo", std::nullopt);
    auto noisy = ids;
    // None of these ids may add text: decoding must skip low special ids as well as negative and
    // very large ones instead of failing on them.
    noisy.insert(noisy.begin(), {0, 1, 3, -4, 10000});
    EXPECT_EQ(tokenizer->decode(noisy), tokenizer->decode(ids));
    EXPECT_EQ(tokenizer->decode(ids), "salom dunyo");
    EXPECT_EQ(tokenizer->decode({0, 1, 2}), "");

    // Three codes now face a single id. The Bundle itself still opens, as the mismatch is found
    // when the tokenizer is built.
    file.keys["tokenizer.lang.ids"] = std::vector<std::int32_t>{10};
    const mt::Bundle broken({write("broken.gguf", file)});
    EXPECT_EQ(failure([&] { mt::Tokenizer::from_bundle(broken); }), "tokenizer language table is inconsistent");
}

TEST_F(BundleFiles, ModuleTokenizerNormalisesBeforeEncoding) {
    const auto file = mt_testkit::language_module(mt_testkit::TinySpec{}, "uz");
    const mt::Bundle bundle({write("uz.gguf", file)});
    const auto tokenizer = mt::Tokenizer::from_module(bundle);
    // The module's rules turn U+02BB into an apostrophe before SentencePiece runs.
    EXPECT_EQ(tokenizer->encode("o\xCA\xBBqish", std::nullopt), tokenizer->encode("o'qish", std::nullopt));
    // A module tokenizer reports -1 as its start id and knows no language codes, not even that of
    // its own module.
    EXPECT_EQ(tokenizer->bos_id(), -1);
    EXPECT_FALSE(tokenizer->has_language("uz"));
    auto bare = file;
    bare.keys.erase("tokenizer.spm.model");
    const mt::Bundle without({write("bare.gguf", bare)});
    EXPECT_EQ(failure([&] { mt::Tokenizer::from_module(without); }), "language module has no tokenizer");
}

} // namespace
