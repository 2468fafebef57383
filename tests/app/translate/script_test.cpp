/*
 * Checks how transliteration directions are ordered, labelled and run over a batch of texts. The
 * four constants name the directions, and their script is the one converted from: uz_latin turns
 * Latin into Cyrillic. The ordering and label tests call plain functions, while the last test
 * blocks on the shared runtime until the real conversion ends.
 */
#include "app/widgets/script.hpp"

#include <gtest/gtest.h>

#include "core/runtime/runtime.hpp"
#include "tests/app/translate/fake_views.hpp"

namespace app::widgets::script {
namespace {

using core::translate::Script;
using core::translate::ScriptLanguage;

const Transliteration uz_latin{ScriptLanguage::Uzbek, Script::Latin};
const Transliteration uz_cyrillic{ScriptLanguage::Uzbek, Script::Cyrillic};
const Transliteration kaa_latin{ScriptLanguage::Karakalpak, Script::Latin};
const Transliteration kaa_cyrillic{ScriptLanguage::Karakalpak, Script::Cyrillic};

// A matching code moves its direction to the front and the rest keep their order. With "uzb" and
// "kaa_cyrl" only kaa_cyrillic moves, since "uzb" names no script. "KAA_CYRL" and "uzb_Cyrl" move
// nothing, and a repeated "kaa_Latn" still yields one entry.
TEST(ScriptChoices, SuggestedDirectionsLeadInTableOrder) {
    struct Case {
        std::vector<std::string> codes;
        std::vector<Transliteration> expected;
    };
    const Case cases[] = {
        {{}, {uz_latin, uz_cyrillic, kaa_latin, kaa_cyrillic}},
        {{"uzb_cyrl"}, {uz_cyrillic, uz_latin, kaa_latin, kaa_cyrillic}},
        {{"uzb", "kaa_cyrl"}, {kaa_cyrillic, uz_latin, uz_cyrillic, kaa_latin}},
        {{"KAA_CYRL", "uzb_Cyrl"}, {uz_latin, uz_cyrillic, kaa_latin, kaa_cyrillic}},
        {{"kaa_Latn", "kaa_Latn"}, {kaa_latin, uz_latin, uz_cyrillic, kaa_cyrillic}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transliteration_choices(c.codes), c.expected) << ::testing::PrintToString(c.codes);
}

TEST(ScriptChoices, LabelsNameLanguageAndBothScripts) {
    EXPECT_EQ(direction_label(testing::english(), ScriptLanguage::Karakalpak, Script::Latin),
              "Karakalpak: Latin \uE06C Cyrillic");
    const i18n::I18n russian("ru");
    EXPECT_EQ(direction_label(russian, ScriptLanguage::Uzbek, Script::Cyrillic),
              std::string(russian.t("script.language_uz")) + ": " + std::string(russian.t("script.cyrillic")) +
                  " \uE06C " + std::string(russian.t("script.latin")));
}

// The empty middle text must keep its slot, so that results still pair with inputs by index.
TEST(ScriptJob, ConvertsEveryTextInOrder) {
    auto converted = core::runtime::Runtime::shared().block_on(
        transliterate_texts(core::translate::default_translate_settings(), core::JobContext::silent(),
                            {"salom", "", "yaxshi"}, uz_latin));
    ASSERT_TRUE(converted) << converted.error().text();
    EXPECT_EQ(*converted, (std::vector<std::string>{"салом", "", "яхши"}));
}

} // namespace
} // namespace app::widgets::script
