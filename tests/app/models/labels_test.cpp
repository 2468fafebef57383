/*
 * Pins down the helpers that turn language codes and model gaps into text for the user. A code
 * that no lookup knows comes back unchanged, so a label is not left empty for it. English results
 * are compared with literal strings, the Russian one with the translation table itself.
 */
#include "app/offline_models/labels.hpp"

#include <gtest/gtest.h>

namespace {

using app::offline_models::gap_text;
using app::offline_models::language_label;
using app::offline_models::offline_language_name;
using app::offline_models::pack_name;

// Built on the first call and shared by later ones, so the returned reference stays valid.
const app::i18n::I18n& english() {
    static const app::i18n::I18n i18n("en");
    return i18n;
}

TEST(OfflineLabels, LanguageLabelFallsFromInterfaceToCatalogToCode) {
    struct Case {
        std::string_view code;
        std::string_view label;
    };
    const Case cases[] = {
        {"uzn_Latn", "Uzbek"},          // alias to "uz", interface name
        {"kaa_Cyrl", "Karakalpak"},     // interface name of the base
        {"UZB_Cyrl", "Uzbek"},          // base lower-cased before the lookup
        {"zho_Hans", "Chinese (Simplified)"},
        {"afr_Latn", "Afrikaans"},      // only the catalog knows it
        {"xyz_Zzzz", "xyz_Zzzz"},       // nobody knows it
    };
    for (const auto& c : cases) EXPECT_EQ(language_label(english(), c.code), c.label) << c.code;
}

TEST(OfflineLabels, InterfaceLanguageNamesTheLanguage) {
    app::i18n::I18n russian("ru");
    EXPECT_EQ(language_label(russian, "rus_Cyrl"), russian.t("language_names.ru"));
    // Rules out a fall back to the catalog's English name, which would mean the interface table
    // was skipped.
    EXPECT_NE(language_label(russian, "rus_Cyrl"), "Russian");
}

TEST(OfflineLabels, PackNameMatchesTheExactCatalogCode) {
    EXPECT_EQ(pack_name("kaa_Cyrl"), "Karakalpak");
    EXPECT_EQ(pack_name("rus_Cyrl"), "Russian");
    // Only whole codes match; the base language is not consulted.
    EXPECT_EQ(pack_name("ru"), "ru");
    // Unlike pack_name, this lookup also accepts the bare base code.
    EXPECT_EQ(offline_language_name("ru"), "Russian");
    EXPECT_EQ(offline_language_name("qqq"), "qqq");
}

TEST(OfflineLabels, GapTexts) {
    using core::ModelGap;
    EXPECT_EQ(gap_text(english(), ModelGap{ModelGap::Core{}}), "The offline translation model is not installed yet.");
    EXPECT_EQ(gap_text(english(), ModelGap{ModelGap::Language{"kaa_Cyrl"}}),
              "The Karakalpak language pack is not installed. Connect to the internet to download it.");
    // The text carries the status but not the file name "core.bin".
    EXPECT_EQ(gap_text(english(), ModelGap{ModelGap::Unavailable{"core.bin", 404}}),
              "The model file is not available on the server (error 404). Try again later.");
    EXPECT_EQ(gap_text(english(), ModelGap{ModelGap::AppOutdated{"0.3.0"}}),
              "A newer offline model needs Ravilo Rovidiz 0.3.0 or newer.");
}

} // namespace
