/*
 * Runs ClientTranslator against an in-process engine that upper-cases ASCII, so the tests see both
 * the returned text and the exact strings the engine was sent. Fixture ties the engine, the client
 * built on it and a job context together, and its run blocks until the translator's task ends.
 * Translation by language code has to reach the engine with tags still in the text, while script
 * conversion must produce its result without the engine.
 */
#include "core/doc_translate/segment_translator.hpp"

#include <mutex>

#include <gtest/gtest.h>

namespace core::doc_translate::engine {
namespace {

using runtime::Task;

// Takes the text by value so the coroutine owns it while it runs. The exact text "fail" picks the
// error path.
Task<Result<std::string>> shout(std::string text) {
    if (text == "fail")
        co_return fail(CoreError::network("down"));
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    co_return text;
}

// Upper-cases ASCII and records every chunk it is sent.
class ShoutingEngine final : public translate::TranslationEngine {
public:
    Result<std::vector<translate::Language>> languages() const override { return std::vector<translate::Language>{}; }
    Result<void> admit(std::uint64_t, std::string_view, std::string_view) const override { return {}; }
    Task<Result<std::string>> translate_chunk(std::string text, std::string, std::string, CancelToken) const override {
        // The chunk is copied into the record before it is moved on to shout. The lock ends when
        // this function returns, so it is not held while the caller awaits the task.
        const std::lock_guard lock(mutex);
        chunks.push_back(text);
        return shout(std::move(text));
    }
    mutable std::mutex mutex;
    mutable std::vector<std::string> chunks;
};

struct Fixture {
    Result<std::vector<std::string>> run(const ClientTranslator& translator, const std::vector<std::string>& texts) {
        return runtime::Runtime::shared().block_on(translator.translate(texts, ctx));
    }
    // Declared before client, whose initializer passes this pointer on; members are initialized in
    // declaration order.
    std::shared_ptr<ShoutingEngine> engine = std::make_shared<ShoutingEngine>();
    translate::TranslateClient client{translate::default_translate_settings(), engine};
    JobContext ctx = JobContext::silent();
};

TEST(ClientTranslator, TranslationSendsTagsWithTheText) {
    Fixture f;
    const auto translator = ClientTranslator::translation(f.client, "uzn_Latn", "eng_Latn");
    EXPECT_EQ(f.run(translator, {"a<1>b</1>"}), (std::vector<std::string>{"A<1>B</1>"}));
    EXPECT_EQ(f.engine->chunks, (std::vector<std::string>{"a<1>b</1>"}));
}

// The same code on both sides is no shortcut: the engine still gets the text.
TEST(ClientTranslator, EqualCodesGoToTheClientUnchanged) {
    Fixture f;
    const auto translator = ClientTranslator::translation(f.client, "uz_latin", "uz_latin");
    EXPECT_EQ(f.run(translator, {"x<x1/>"}), (std::vector<std::string>{"X<X1/>"}));
    EXPECT_EQ(f.engine->chunks, (std::vector<std::string>{"x<x1/>"}));
}

TEST(ClientTranslator, ConversionLeavesTagsOutAndWritesThemBack) {
    Fixture f;
    const auto translator = ClientTranslator::transliteration(
        f.client, translate::Transliteration{translate::ScriptLanguage::Uzbek, translate::Script::Cyrillic});
    EXPECT_EQ(translator.source(), "uz_cyrillic");
    EXPECT_EQ(translator.target(), "uz_latin");
    // Tags come back in canonical form even where the input was loose. "5 < 6 > ёз" reads as text,
    // tag 6 and text, hence "5 <6> yoz", and "<X3 />" becomes "<x3/>".
    EXPECT_EQ(f.run(translator, {"Салом", "<1>дунё</1><x2/>", "", "<X3 />", "5 < 6 > ёз"}),
              (std::vector<std::string>{"Salom", "<1>dunyo</1><x2/>", "", "<x3/>", "5 <6> yoz"}));
    EXPECT_TRUE(f.engine->chunks.empty());
    EXPECT_EQ(f.run(translator, {}), std::vector<std::string>{});
}

TEST(ClientTranslator, ClientErrorsComeBackUnchanged) {
    Fixture f;
    const auto translator = ClientTranslator::translation(f.client, "uzn_Latn", "kaa");
    // One failing text fails the whole call, even though "ok" would have succeeded.
    EXPECT_EQ(f.run(translator, {"ok", "fail"}).error().text(), "network error: down");
    f.ctx.cancel.cancel();
    EXPECT_EQ(f.run(translator, {"ok"}).error().kind(), ErrorKind::Cancelled);
}

} // namespace
} // namespace core::doc_translate::engine
