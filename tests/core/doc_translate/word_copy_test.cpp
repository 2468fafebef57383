/*
 * Translates a whole Word package with a client that only converts between scripts, then opens the
 * source and the copy side by side. The document part must change and hold the converted text, and
 * all other entries must stay byte for byte the same. Bytes that are no package must come back as
 * an error.
 */
#include "core/doc_translate/word_copy.hpp"

#include <gtest/gtest.h>

#include "core/doc_translate/package.hpp"
#include "core/translate/translate_settings.hpp"
#include "office_fixture.hpp"

namespace core::doc_translate {
namespace {

TEST(WordCopy, ConvertsScriptAndKeepsEveryOtherEntry) {
    testing_fixture::TempDir dir;
    const auto docx = testing_fixture::docx_from_html(
        dir, "<html><body><p>Salom <b>dunyo</b>!</p><table><tr><td>Yaxshi kun</td></tr></table></body></html>");
    // The fixture may fail to produce a document, and everything below reads it.
    ASSERT_TRUE(docx);
    const auto bytes = testing_fixture::read_bytes(*docx);
    const auto client = translate::TranslateClient::script_only(translate::default_translate_settings());
    const auto translator = engine::ClientTranslator::translation(client, "uz_latin", "uz_cyrillic");
    const auto ctx = JobContext::silent();
    auto copy = runtime::Runtime::shared().block_on(translate_word_package(bytes, translator, ctx));
    ASSERT_TRUE(copy) << copy.error().text();

    const auto before = package::Package::open(bytes);
    const auto after = package::Package::open(*copy);
    ASSERT_TRUE(before && after);
    // Checked with an assert because the loop looks up the source's names in the copy.
    ASSERT_EQ(before->names(), after->names());
    for (const auto& name : before->names()) {
        const auto old_entry = before->read(name);
        const auto new_entry = after->read(name);
        // Each read yields a result holding an optional, so both levels are checked before the
        // double dereferences below.
        ASSERT_TRUE(old_entry && *old_entry && new_entry && *new_entry) << name;
        if (name == "word/document.xml") {
            EXPECT_NE(**new_entry, **old_entry);
            // The space belongs to the search: it stands before the bold word and must survive at
            // the end of its own piece of text. "дунё" is sought separately because the bold word
            // is formatted apart from its neighbours.
            EXPECT_NE((*new_entry)->find("Салом "), std::string::npos);
            EXPECT_NE((*new_entry)->find("дунё"), std::string::npos);
            EXPECT_NE((*new_entry)->find("Яхши кун"), std::string::npos);
            // The Latin text must be replaced, not kept beside the Cyrillic.
            EXPECT_EQ((*new_entry)->find("Salom"), std::string::npos);
        } else {
            EXPECT_EQ(**new_entry, **old_entry) << name;
        }
    }
}

TEST(WordCopy, DamagedPackagesFail) {
    const auto client = translate::TranslateClient::script_only(translate::default_translate_settings());
    const auto translator = engine::ClientTranslator::translation(client, "uz_latin", "uz_cyrillic");
    const auto ctx = JobContext::silent();
    const std::string bytes = "not a zip";
    const auto copy = runtime::Runtime::shared().block_on(translate_word_package(bytes, translator, ctx));
    ASSERT_FALSE(copy);
    // The prefix shows that opening the package failed, not the conversion.
    EXPECT_NE(copy.error().text().find("document package: "), std::string::npos) << copy.error().text();
}

} // namespace
} // namespace core::doc_translate
