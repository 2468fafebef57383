/*
 * Checks the fixed list of languages, the names looked up from a language code, and the script
 * pairs used for transliteration. Codes such as uzn_Latn are reduced to a base language before a
 * name is found. A Transliteration holds a language and the script to convert from; it yields
 * source and target codes and can be stored as a TOML table.
 */
#include "core/translate/language_catalog.hpp"

#include <gtest/gtest.h>

#include "core/translate/script.hpp"
#include "core/translate/script_toml.hpp"
#include "core/transliterate/transliterate.hpp"

namespace core::translate {
namespace {

TEST(LanguageCatalog, HoldsTheBuiltInRowsInOrder) {
    const auto catalog = language_catalog();
    ASSERT_EQ(catalog.size(), 205u);
    EXPECT_EQ(catalog[0], (Language{"eng_Latn", "English"}));
    EXPECT_EQ(catalog[1].code, "rus_Cyrl");
    EXPECT_EQ(catalog[2], (Language{"uzn_Latn", "Uzbek"}));
    EXPECT_EQ(catalog[3], (Language{"kaa", "Karakalpak"}));
    EXPECT_EQ(catalog.back(), (Language{"zul_Latn", "Zulu"}));
    // Two calls give the same address, so the rows are held in one place and not rebuilt per call.
    EXPECT_EQ(language_catalog().data(), catalog.data());
    const auto has = [&](const Language& language) {
        return std::find(catalog.begin(), catalog.end(), language) != catalog.end();
    };
    EXPECT_TRUE(has({"acq_Arab", "Ta\u2019izzi-Adeni Arabic"}));
    EXPECT_TRUE(has({"nob_Latn", "Norwegian Bokmål"}));
}

// The base keeps the spelling of the code it came from, and a name without a value means that the
// language has none on record.
struct LookupCase {
    std::string_view code;
    std::string_view base;
    std::optional<std::string_view> english;
    std::optional<std::string_view> native;
};

// The code is cut at its first underscore, so x_y_z gives x. The step from uzn to uz is
// case-sensitive and UZN stays as it is, yet the name lookup accepts UZ and KAA. Names follow the
// base and not the script, so zho_Hant shares the row text of Simplified Chinese.
const LookupCase lookup_cases[] = {
    {"", "", std::nullopt, std::nullopt},
    {"kaa", "kaa", "Karakalpak", "Qaraqalpaqsha"},
    {"uzb_Cyrl", "uz", "Uzbek", "O\u02BBzbekcha"},
    {"uzn_Latn", "uz", "Uzbek", "O\u02BBzbekcha"},
    {"UZN_Latn", "UZN", std::nullopt, std::nullopt},
    {"UZ", "UZ", "Uzbek", "O\u02BBzbekcha"},
    {"x_y_z", "x", std::nullopt, std::nullopt},
    {"rus_Cyrl", "ru", "Russian", "Русский"},
    {"eng_Latn", "en", "English", "English"},
    {"KAA", "KAA", "Karakalpak", "Qaraqalpaqsha"},
    {"ace", "ace", "Acehnese (Arabic script)", std::nullopt},
    {"zho_Hant", "zho", "Chinese (Simplified)", "中文"},
    {"azj_Latn", "azj", "North Azerbaijani", "Az\u0259rbaycanca"},
    {"fra_Latn", "fra", "French", "Français"},
    {"deu_Latn", "deu", "German", "Deutsch"},
    {"ita_Latn", "ita", "Italian", std::nullopt},
    {"xx", "xx", std::nullopt, std::nullopt},
};

TEST(LanguageCatalog, LooksUpBaseEnglishAndNativeNames) {
    for (const auto& c : lookup_cases) {
        EXPECT_EQ(base_language(c.code), c.base) << c.code;
        EXPECT_EQ(base_language_name(c.code), c.english) << c.code;
        EXPECT_EQ(native_name(c.code), c.native) << c.code;
    }
}

TEST(Script, ResultCaseNamesOnlyTwoScripts) {
    EXPECT_EQ(script_from_result_case("latin"), Script::Latin);
    // The accepted word is cyrill, without the usual ending, and the full word is refused below.
    EXPECT_EQ(script_from_result_case("cyrill"), Script::Cyrillic);
    for (const auto* other : {"cyrillic", "native", "Latin", ""})
        EXPECT_EQ(script_from_result_case(other), std::nullopt) << other;
}

TEST(Script, LanguagesOfExactCodes) {
    for (const auto* code : {"uz", "uzn_Latn", "uzb_Cyrl"})
        EXPECT_EQ(script_language_of_code(code), ScriptLanguage::Uzbek) << code;
    for (const auto* code : {"kaa", "kaa_Latn", "kaa_Cyrl"})
        EXPECT_EQ(script_language_of_code(code), ScriptLanguage::Karakalpak) << code;
    // The match is on whole codes: uzb_Cyrl is accepted but uzb_Latn is not, and upper case is
    // refused too.
    for (const auto* code : {"uzb_Latn", "kaa_Arab", "UZ"})
        EXPECT_EQ(script_language_of_code(code), std::nullopt) << code;
}

TEST(Transliteration, CodesAreScriptPairs) {
    using Codes = std::pair<std::string, std::string>;
    // The source comes first, and the target is the other script of the same language.
    EXPECT_EQ((Transliteration{ScriptLanguage::Uzbek, Script::Latin}.codes()), (Codes{"uz_latin", "uz_cyrillic"}));
    EXPECT_EQ((Transliteration{ScriptLanguage::Karakalpak, Script::Cyrillic}.codes()),
              (Codes{"kaa_cyrillic", "kaa_latin"}));
    for (auto language : {ScriptLanguage::Uzbek, ScriptLanguage::Karakalpak})
        for (auto from : {Script::Latin, Script::Cyrillic}) {
            const auto [source, target] = Transliteration{language, from}.codes();
            // The four combinations must be known to the transliterator, which keeps its code
            // strings in step with those built here.
            EXPECT_TRUE(transliterate::supports(source, target)) << source;
        }
}

TEST(Transliteration, TomlFormReadsBackAndNeedsBothKeys) {
    const Transliteration value{ScriptLanguage::Karakalpak, Script::Latin};
    const auto table = transliteration_to_toml(value);
    EXPECT_EQ(table["language"].value<std::string>(), "Karakalpak");
    EXPECT_EQ(table["from"].value<std::string>(), "Latin");
    EXPECT_EQ(transliteration_from_toml(table), value);

    toml::table without_from;
    without_from.insert("language", "Uzbek");
    // A missing key is a configuration error and does not fall back to a default script.
    EXPECT_EQ(transliteration_from_toml(without_from).error().kind(), ErrorKind::Config);
    toml::table lower_case;
    // Values must match the written spelling exactly, capital letter included.
    lower_case.insert("language", "uzbek");
    lower_case.insert("from", "Latin");
    EXPECT_EQ(transliteration_from_toml(lower_case).error().kind(), ErrorKind::Config);
}

} // namespace
} // namespace core::translate
