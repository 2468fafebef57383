/*
 * Tests the catalog checks on planted faults first, then turns them on the real catalogs. The
 * planted tests start from a catalog that passes, change a copy and look for the expected line
 * among the problems. The tests on real data compare each catalog file with the copy built into
 * the program, pin certain English wordings and labels, and match the loss keys with the
 * declarations found in the core sources. The tests share the parsed English catalog, which is
 * read-only, so those that need changes copy it.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog_check.hpp"

namespace app::i18n::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Parsed once, on first use, and then handed out by reference for the rest of the run.
const Catalog& english() {
    static const Catalog catalog = *parse_catalog(builtin_catalog(Locale::En));
    return catalog;
}

// A stand-in translation that passes: every English text given a Cyrillic
// word, so the planted faults below are the only ones.
Catalog clean_russian() {
    Catalog catalog;
    // Appending leaves the placeholders whole and makes each text differ from English. The English
    // words may stay, since the script rule for Russian asks only for some Cyrillic letter.
    for (const auto& [key, text] : english())
        catalog.emplace(key, text + " ру");
    return catalog;
}

// Puts the problems in one string so that HasSubstr can find part of a line; Contains with plain
// text, used further down, needs the whole line.
std::string joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& problem : problems)
        all += problem + "\n";
    return all;
}

// The unspoiled catalog is asserted first: if it had problems of its own, an expected line could
// appear without the planted fault.
TEST(CatalogCheck, FindsEveryPlantedFault) {
    ASSERT_THAT(check_translation(Locale::Ru, clean_russian(), english()), IsEmpty());
    // The plant function changes the catalog it is given, and expected is the start or the whole
    // of a problem line. The fault text only labels a failure.
    struct Case {
        const char* fault;
        std::function<void(Catalog&)> plant;
        const char* expected;
    };
    // Some plants break more than one rule: "Close" is both the English text and free of Cyrillic,
    // so the test asks for one line among the problems and not for a single problem. "Try once
    // more" differs from the English "Try again", which leaves the script rule alone to catch it.
    const Case cases[] = {
        {"missing key", [](Catalog& c) { c.erase("editor.month_7"); }, "editor.month_7: missing in ru"},
        {"extra key", [](Catalog& c) { c["editor.month_13"] = "ру"; }, "editor.month_13: in ru but not in English"},
        {"lost placeholder", [](Catalog& c) { c["job.progress"] = "{done} из {total}"; },
         "job.progress: placeholders in ru differ"},
        {"renamed placeholder", [](Catalog& c) { c["ocr.page"] = "Страница {page}"; },
         "ocr.page: placeholders in ru differ"},
        {"untranslated", [](Catalog& c) { c["common.close"] = "Close"; }, "common.close: ru text is the English one"},
        {"wrong script", [](Catalog& c) { c["common.retry"] = "Try once more"; },
         "common.retry: ru text is not in Cyrillic"},
        {"empty", [](Catalog& c) { c["common.copy"] = ""; }, "common.copy: empty in ru"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one fault from showing up in the next.
        Catalog planted = clean_russian();
        c.plant(planted);
        EXPECT_THAT(joined(check_translation(Locale::Ru, planted, english())), HasSubstr(c.expected)) << c.fault;
    }
}

// Uzbek stands for the Latin-script locales. The English script.cyrillic_short is "АБВ", so the
// copy made here holds Cyrillic letters from the start, and it passes only because that key is on
// the list of texts that are the same everywhere.
TEST(CatalogCheck, LatinScriptLocalesRefuseCyrillicAndKeepCodesOnTheList) {
    Catalog uzbek;
    for (const auto& [key, text] : english())
        uzbek.emplace(key, text + " uz");
    // These two texts equal the English ones and are excused by different lists: units.mb by the
    // one for Latin scripts, app.title by the one for every language.
    uzbek["units.mb"] = english().at("units.mb");
    uzbek["app.title"] = english().at("app.title");
    EXPECT_THAT(check_translation(Locale::Uz, uzbek, english()), IsEmpty());
    uzbek["common.close"] = "Ёпиш";
    EXPECT_THAT(check_translation(Locale::Uz, uzbek, english()),
                Contains("common.close: uz text has Cyrillic letters"));
    // Abbreviations shared by Latin scripts are still translations in Russian.
    Catalog russian = clean_russian();
    russian["units.mb"] = english().at("units.mb");
    EXPECT_THAT(check_translation(Locale::Ru, russian, english()), Contains("units.mb: ru text is the English one"));
}

TEST(CatalogCheck, EnglishNeedsEveryComposedKey) {
    ASSERT_THAT(check_english(english()), IsEmpty());
    // A sample across the key patterns that check_english builds. Erasing a key also upsets the
    // section count and the total, so the problems hold further lines besides the expected one.
    for (const char* key : {"nav.convert_hint", "tab.viewer", "section.assistant", "tools.images_hint",
                            "editor.format_md", "editor.month_12", "language_names.zho", "ocr_start.kaa_cyrl"}) {
        Catalog planted = english();
        planted.erase(key);
        EXPECT_THAT(joined(check_english(planted)), HasSubstr(std::string(key) + ": missing composed key"));
    }
    Catalog planted = english();
    // The name n is an allowed placeholder, so only the comparison with office.slides, which uses
    // count, can object.
    planted["office.slides_one"] = "{n} slide";
    const std::string problems = joined(check_english(planted));
    EXPECT_THAT(problems, HasSubstr("office.slides_one: singular and general texts differ"));
    planted["job.done"] = "Done {colour}";
    EXPECT_THAT(joined(check_english(planted)), HasSubstr("job.done: unknown placeholder {colour}"));
}

// Gives nullopt when the file cannot be opened, which the caller turns into a skipped test. Binary
// mode keeps the line endings as stored, because the text is compared byte for byte with the
// built-in copy.
std::optional<std::string> catalog_file(Locale locale) {
    const auto path = std::filesystem::path(RAVILO_SOURCE_DIR) / "app/i18n/catalogs" /
                      (std::string(locale_code(locale)) + ".toml");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

class BuiltInCatalog : public ::testing::TestWithParam<Locale> {};

// Runs once per locale. The checks work on the file's text, so they judge what is in the source
// tree even when the built-in copy lags behind; translations are still measured against the
// built-in English.
TEST_P(BuiltInCatalog, IsCompleteAndTranslated) {
    const Locale locale = GetParam();
    const auto text = catalog_file(locale);
    if (!text)
        GTEST_SKIP() << "no " << locale_code(locale) << " catalog has been written yet";
    EXPECT_EQ(builtin_catalog(locale), *text) << "the program holds an older copy";
    const auto catalog = parse_catalog(*text);
    // Has to stop the test, as the next lines dereference the result.
    ASSERT_TRUE(catalog) << catalog.error().text();
    const auto problems = locale == Locale::En ? check_english(*catalog)
                                                : check_translation(locale, *catalog, english());
    EXPECT_THAT(problems, IsEmpty()) << joined(problems);
}

// The locale code ends each test's name, so a failure or a filter shows the language and not an
// index.
INSTANTIATE_TEST_SUITE_P(Locales, BuiltInCatalog, ::testing::ValuesIn(all_locales),
                         [](const auto& info) { return std::string(locale_code(info.param)); });

TEST(BuiltInNames, AreTheLanguagesOwn) {
    const I18n i18n("en");
    const std::pair<Locale, std::string_view> names[] = {
        {Locale::Uz, "O‘zbekcha"}, {Locale::Kaa, "Qaraqalpaqsha"}, {Locale::Ru, "Русский"}, {Locale::En, "English"}};
    // An empty catalog is passed over because native_name would then give the locale code, such as
    // "uz", and not a name.
    for (const auto& [locale, name] : names)
        if (!i18n.catalog(locale).empty()) {
            EXPECT_EQ(i18n.native_name(locale), name);
        }
}

// The translation screens, the viewer's page panel and the document
// translation panel word their controls as below; a label that drifts reads
// differently from the help and the screenshots users are sent.
TEST(BuiltInEnglish, TranslationScreensUseTheirOwnWords) {
    // The match is exact, down to the ellipsis character and the long dash, so rewording one of
    // these English texts means changing its row as well. Where a text is split over two literals,
    // the space at the break belongs to one of them.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"text_translate.input_hint", "Type or paste text…"},
        {"text_translate.output_hint", "Translation"},
        {"text_translate.drop_title", "Click to choose a file or drop it here"},
        {"text_translate.drop_formats", "PDF, Word, images or text — the whole document is translated"},
        {"text_translate.save", "Save to a file"},
        {"common.search", "Search…"},
        {"hybrid.offline_capable", "Works without internet"},
        {"hybrid.internet_needed", "internet needed"},
        {"offline_model.force", "Translate only offline"},
        {"nav.languages", "Translation languages"},
        {"nav.languages_hint", "Download languages for offline translation"},
        {"doc_translate.run", "Translate selected"},
        {"doc_translate.all", "All"},
        {"doc_translate.none", "None"},
        {"doc_translate.open_result", "Open result"},
        {"doc_translate.hint",
         "Only the chosen paragraphs are translated. Images, styles, charts and macros stay exactly as they are."},
        {"doc_translate.unsaved", "Unsaved edits are not included — the file on disk is translated."},
        {"doc_translate.signed", "This document is digitally signed; changing it invalidates the signature."},
        {"doc_translate.signature_invalidated", "The digital signature is no longer valid."},
        {"doc_translate.simplified_hint", "Simplified paragraphs kept their text but lost inline formatting because "
                                          "the translator changed the markup."},
        {"office.hint", "Text is translated in place: design, images, formulas and numbers stay as they are. The "
                        "result is saved next to the original under a new name."},
        {"office.legacy",
         "The old format is converted with LibreOffice first — the result is a .docx, .pptx or .xlsx file."},
        {"viewer.panel_close", "Close the side panel"},
        {"viewer.no_text_layer",
         "This page has no text layer — it looks like a scanned image. Recognize the text first."},
        {"viewer.garbled_text", "The text layer of this page looks corrupted (broken font encoding), so it cannot "
                                "be translated. Recognize the text with OCR instead."},
        {"viewer.run_ocr", "Run OCR"},
        {"viewer.original", "Original text"},
        {"viewer.translating", "Translating…"},
        {"viewer.same_language", "Choose different source and target languages."},
    };
    for (const auto& [key, text] : rows) {
        const auto found = english().find(std::string(key));
        // A missing key ends the test, since found is dereferenced next; a wrong wording is noted
        // and the loop goes on.
        ASSERT_NE(found, english().end()) << key;
        EXPECT_EQ(found->second, text) << key;
    }
}

// A narrow script switch shows each script's own first letters, the same in
// every interface language.
TEST(BuiltInCatalogs, ShortScriptLabelsAreTheScriptsOwnLetters) {
    // The Cyrillic А and В look like Latin A and B but have other bytes, so the comparison also
    // catches a label typed on the wrong keyboard layout.
    for (const Locale locale : all_locales) {
        const auto catalog = parse_catalog(builtin_catalog(locale));
        ASSERT_TRUE(catalog) << locale_code(locale);
        EXPECT_EQ(catalog->at("script.latin_short"), "ABC") << locale_code(locale);
        EXPECT_EQ(catalog->at("script.cyrillic_short"), "АБВ") << locale_code(locale);
    }
}

// Every kind of loss core declares, by key, with the files that declare it:
// read from the sources, so a kind added anywhere is found.
std::map<std::string, std::vector<std::string>> declared_loss_kinds() {
    // Matches a declaration such as LossKind sample{"sample_key" and captures sample_key. The
    // sources are read line by line, so all of it up to the closing quote must stand on one line
    // to be found.
    const std::regex declaration(R"re(LossKind\s+\w+\s*\{\s*"([a-z0-9_]+)")re");
    std::map<std::string, std::vector<std::string>> kinds;
    const auto core = std::filesystem::path(RAVILO_SOURCE_DIR) / "core";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(core)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".hpp" && extension != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            // Comment lines are passed over so that an example in a comment does not count as a
            // declaration. The npos test comes first because substr would throw on a line that is
            // empty or all spaces.
            if (line.find_first_not_of(' ') != std::string::npos && line.substr(line.find_first_not_of(' ')).starts_with("//"))
                continue;
            std::smatch found;
            // A kind declared twice gets two entries, even within one file, and that is how the
            // test below notices duplicates.
            if (std::regex_search(line, found, declaration))
                kinds[found[1]].push_back(std::filesystem::relative(entry.path(), core).string());
        }
    }
    return kinds;
}

// The window's lossy prompt names each kind by its entry, in every language;
// each key stands for one kind, declared once.
TEST(BuiltInCatalogs, NameEveryKindOfLossCoreDeclares) {
    const auto kinds = declared_loss_kinds();
    // With no kinds found, most of the checks below would loop over nothing and pass, so a moved
    // folder or a changed way of declaring kinds must fail here.
    ASSERT_GT(kinds.size(), 20u) << "the declarations were not found";
    for (const auto& [key, files] : kinds)
        EXPECT_EQ(files.size(), 1u) << key << " is declared in " << ::testing::PrintToString(files);
    for (const Locale locale : all_locales) {
        const auto catalog = parse_catalog(builtin_catalog(locale));
        ASSERT_TRUE(catalog) << locale_code(locale);
        for (const auto& [key, files] : kinds)
            EXPECT_TRUE(catalog->contains("loss." + key)) << locale_code(locale) << " lacks loss." << key;
        // The reverse direction: an entry whose kind is gone from core fails too. The 5 is the
        // length of "loss.", so loss.abc is looked up as abc.
        for (const auto& [key, text] : *catalog) {
            if (key.starts_with("loss.")) {
                EXPECT_TRUE(kinds.contains(key.substr(5))) << locale_code(locale) << ": " << key << " names no kind";
            }
        }
    }
}

} // namespace
} // namespace app::i18n::testing
