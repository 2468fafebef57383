/*
 * Checks the model catalogue from its built-in text up to the download URLs a ModelManager hands
 * out. CatalogFile::parse turns TOML into language and dictionary rows; with a catalogue URL
 * configured, a ModelManager lays the rows of a cached catalog.toml over the built-in ones, and
 * language rows without URLs of their own take them from the configured sources. The fixture
 * writes that cached file straight into a temporary model folder, so the remote address only acts
 * as a switch. The cache tests build a new manager for each query, so cache() has to run before
 * the with_defaults() call it is meant to affect.
 */
#include "core/tessdata/catalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "core/config/settings.hpp"
#include "core/tessdata/model_manager.hpp"

namespace core::tessdata {
namespace {

namespace fs = std::filesystem;

// Takes the half-open range [from, to) and does no bounds check, so callers assert the row count
// first.
std::vector<std::string> codes_of(const std::vector<CatalogEntry>& entries, std::size_t from, std::size_t to) {
    std::vector<std::string> codes;
    for (std::size_t i = from; i < to; ++i)
        codes.push_back(entries[i].code);
    return codes;
}

TEST(Catalog, BuiltInRowsComeInTheirFixedOrder) {
    const CatalogFile file = CatalogFile::parse(builtin_catalog_text()).value();
    const auto& rows = file.languages;
    ASSERT_EQ(rows.size(), 164u);
    // The 164 rows form three blocks: 125 languages, 2 Karakalpak rows and 37 scripts. Only the
    // first and last blocks are sorted within themselves, so a new built-in row shifts the
    // boundaries 125 and 127 used below.
    const auto languages = codes_of(rows, 0, 125);
    EXPECT_TRUE(std::ranges::is_sorted(languages));
    EXPECT_EQ(languages.front(), "afr");
    EXPECT_EQ(languages.back(), "yor");
    // These two are not in byte order, since 'L' sorts before 'c'. That is why they are compared
    // as a literal list and kept out of the sorted checks.
    EXPECT_EQ(codes_of(rows, 125, 127), (std::vector<std::string>{"kaa_cyrl", "kaa_Latn"}));
    const auto scripts = codes_of(rows, 127, 164);
    EXPECT_TRUE(std::ranges::is_sorted(scripts));
    EXPECT_TRUE(std::ranges::all_of(scripts, [](const std::string& code) { return code.starts_with("script/"); }));
    EXPECT_EQ(scripts.front(), "script/Arabic");
    EXPECT_EQ(scripts.back(), "script/Vietnamese");
    // Only rows 125 and 126 bring their own URLs. The others stay empty in the parsed text and
    // depend on the configured sources.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].urls.empty(), i < 125 || i >= 127) << rows[i].code;

    // One sample for each kind of code: plain, with a script suffix, non-language data, vertical,
    // and under script/. The comparison covers the whole entry, so the empty last member also
    // demands that the row has no URLs.
    const std::vector<CatalogEntry> telling = {
        {"uzb", "Uzbek", "Latin", {}},
        {"uzb_cyrl", "Uzbek (Cyrillic)", "Cyrillic", {}},
        {"osd", "Orientation and script detection", "Any", {}},
        {"equ", "Math / equations", "Symbols", {}},
        {"deu_latf", "German (Fraktur)", "Latin", {}},
        {"chi_sim_vert", "Chinese (Simplified, vertical)", "Han", {}},
        {"script/Latin", "Latin script", "Latin", {}},
        {"script/HanS_vert", "Han (Simplified, vertical) script", "Han", {}},
    };
    for (const CatalogEntry& expected : telling)
        EXPECT_EQ(*std::ranges::find(rows, expected.code, &CatalogEntry::code), expected);

    std::vector<std::pair<std::string, std::string>> dictionaries;
    for (const DictionaryEntry& entry : file.dictionaries)
        dictionaries.emplace_back(entry.code, entry.name);
    EXPECT_EQ(dictionaries, (std::vector<std::pair<std::string, std::string>>{
                                {"en", "English (US)"},
                                {"ru", "Русский"},
                                {"uz", "Oʻzbekcha"},
                                {"uz_Cyrl", "Ўзбекча"},
                                {"kaa", "Qaraqalpaqsha"},
                            }));
    EXPECT_EQ(file.dictionaries[2].apostrophes, spell::Apostrophes::Uzbek);
    EXPECT_EQ(file.dictionaries[3].apostrophes, spell::Apostrophes::Plain);
    // Stops at 4 because the fifth dictionary, kaa, has no files to download. The presence check
    // is an ASSERT since the lines after it dereference the optional source.
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(file.dictionaries[i].source) << i;
        // A SHA-256 digest is 32 bytes, so its hex form has 64 characters.
        EXPECT_EQ(file.dictionaries[i].source->aff_sha256.size(), 64u);
        EXPECT_TRUE(file.dictionaries[i].source->dic_url.starts_with("https://")) << i;
    }
    EXPECT_EQ(file.dictionaries[0].source->size, 554967u);
    EXPECT_EQ(file.dictionaries[2].source->aff_sha256, "511e80a3876772f8ed1764810b14ffed51bba552e8d541064279801520a04872");
    EXPECT_FALSE(file.dictionaries[4].source);
}

class Catalogs : public testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folders, which TearDown deletes whole.
        root = fs::temp_directory_path() / ("catalog-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Starts from the default settings and replaces just the source list, so a test can pass an
    // empty list to see which rows can do without sources.
    ModelManager manager(bool remote, std::vector<config::ModelSource> sources) const {
        config::ModelSettings settings = config::Settings::defaults().models;
        settings.sources = std::move(sources);
        if (remote)
            settings.catalog_url = "https://models.example/catalog.toml";
        return ModelManager(root, settings);
    }
    ModelManager with_defaults(bool remote) const {
        return manager(remote, config::Settings::defaults().models.sources);
    }
    // Replaces any earlier cached text. The temporary stream is closed at the end of the
    // statement, so the file is complete before a manager reads it.
    void cache(const std::string& text) const { std::ofstream(root / "catalog.toml") << text; }

    fs::path root;
};

// The order of the URLs follows the order of the default sources, and callers see "best" at index
// 0 and "fast" at index 1.
TEST_F(Catalogs, DefaultSourcesGiveEveryRowABestThenAFastUrl) {
    const auto rows = with_defaults(false).catalog().value();
    ASSERT_EQ(rows.size(), 164u);
    for (const CatalogEntry& row : rows) {
        ASSERT_EQ(row.urls.size(), 2u) << row.code;
        EXPECT_EQ(row.urls[0].variant, "best");
        EXPECT_EQ(row.urls[1].variant, "fast");
        // Rows with their own URLs skip the source templates, so the general pattern is not
        // demanded of them; they are checked one by one below.
        if (!row.code.starts_with("kaa_")) {
            EXPECT_TRUE(row.urls[0].url.ends_with("/" + row.code + ".traineddata")) << row.urls[0].url;
        }
    }
    const auto find = [&](std::string_view code) { return *std::ranges::find(rows, code, &CatalogEntry::code); };
    EXPECT_EQ(find("script/Latin").urls[0].url,
              "https://github.com/tesseract-ocr/tessdata_best/raw/main/script/Latin.traineddata");
    const CatalogEntry kaa_latin = find("kaa_Latn");
    // The Latin Karakalpak row lists one file under both variants, while the Cyrillic row has a
    // separate file for each.
    EXPECT_EQ(kaa_latin.urls[0].url, kaa_latin.urls[1].url);
    EXPECT_TRUE(kaa_latin.urls[0].url.ends_with("/kaa_Latn.traineddata"));
    const CatalogEntry kaa_cyrillic = find("kaa_cyrl");
    EXPECT_TRUE(kaa_cyrillic.urls[0].url.ends_with("/best/kaa_cyrl.traineddata"));
    EXPECT_TRUE(kaa_cyrillic.urls[1].url.ends_with("/fast/kaa_cyrl.traineddata"));
    // These names belong to folders the store fills by other means than a download. variant_url
    // therefore yields nothing for them, even when the row lists a URL under exactly that name.
    for (const char* reserved : {"custom", "pack", "active"})
        EXPECT_EQ(variant_url({"x", "X", "Latin", {{reserved, "https://x"}}}, reserved), std::nullopt);
}

TEST_F(Catalogs, ACachedCatalogCountsOnlyWhenARemoteOneIsConfigured) {
    // Text that cannot be parsed shows whether the cache was read at all: without a catalogue URL
    // the built-in 164 rows and 5 dictionaries come back, with one the parse error does.
    cache("not = [valid");
    EXPECT_EQ(with_defaults(false).catalog().value().size(), 164u);
    EXPECT_EQ(with_defaults(false).dictionaries().value().size(), 5u);
    // A broken cache is reported as an error and does not fall back to the built-in rows. Only a
    // missing file does that, as the end of this test shows.
    const auto broken = with_defaults(true).catalog();
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().text().starts_with("configuration error: invalid model catalog: ")) << broken.error().text();
    EXPECT_FALSE(with_defaults(true).dictionaries());
    fs::remove(root / "catalog.toml");
    EXPECT_EQ(with_defaults(true).catalog().value(), with_defaults(false).catalog().value());
}

TEST_F(Catalogs, CachedRowsReplaceInPlaceOrAppend) {
    // Two known codes, one new code given twice, and one known dictionary. The known ones replace
    // rows in place, and the two "xyz" rows are both appended, giving 164 + 2 = 166.
    cache(R"toml([[languages]]
code = "eng"
name = "English (new)"
script = "Latin"

[[languages]]
code = "uzb"
name = "Uzbek"
script = "Latin"
urls = [["best", "https://mirror.example/uzb"]]

[[languages]]
code = "xyz"
name = "New"
script = "Latin"

[[languages]]
code = "xyz"
name = "New again"
script = "Latin"

[[dictionaries]]
code = "ru"
name = "Russian"
)toml");
    const auto rows = with_defaults(true).catalog().value();
    ASSERT_EQ(rows.size(), 166u);
    const auto eng = std::ranges::find(rows, "eng", &CatalogEntry::code);
    // The replaced row keeps its built-in position, so a cached catalogue does not reorder known
    // languages.
    EXPECT_EQ(eng - rows.begin(), 28);
    EXPECT_EQ(eng->name, "English (new)");
    // The cached "eng" row names no URLs and so gets one from each of the two default sources. The
    // "uzb" row names one and keeps just that.
    EXPECT_EQ(eng->urls.size(), 2u);
    const auto uzb = std::ranges::find(rows, "uzb", &CatalogEntry::code);
    EXPECT_EQ(uzb->urls, (std::vector<VariantUrl>{{"best", "https://mirror.example/uzb"}}));
    EXPECT_EQ(rows[164].name, "New");
    EXPECT_EQ(rows[165].name, "New again");
    const auto dictionaries = with_defaults(true).dictionaries().value();
    ASSERT_EQ(dictionaries.size(), 5u);
    EXPECT_EQ(dictionaries[1].name, "Russian");

    // A cache that holds only dictionaries leaves the languages as they are, and the unknown code
    // "de" is added to the five built-in dictionaries.
    cache("[[dictionaries]]\ncode = \"de\"\nname = \"Deutsch\"\n");
    EXPECT_EQ(with_defaults(true).catalog().value(), with_defaults(false).catalog().value());
    EXPECT_EQ(with_defaults(true).dictionaries().value().size(), 6u);
    cache("");
    // Empty text is a valid catalogue without rows, so an empty cache file changes nothing and is
    // no error.
    EXPECT_EQ(CatalogFile::parse("").value(), CatalogFile{});
    EXPECT_EQ(with_defaults(true).catalog().value().size(), 164u);
}

TEST(CatalogFile, ReadsRowsAsTheSettingsReaderDoes) {
    const struct {
        const char* text;
        const char* message; // after "invalid model catalog: "; empty when it reads
    } cases[] = {
        {"[[languages]]\ncode = \"a\"\nname = \"A\"\nscript = \"Latin\"\nextra = 1\n", ""},
        {"[[languages]]\ncode = \"a\"\nname = \"A\"\n", "missing field `script`"},
        {"[[languages]]\ncode = \"a\"\nname = \"A\"\nscript = \"Latin\"\nurls = [[\"best\"]]\n", "invalid length 1"},
        {"[[languages]]\ncode = \"a\"\ncode = \"b\"\n", "TOML parse error"},
        {"languages = 3\n", "invalid type: integer `3`, expected a sequence"},
        {"[[dictionaries]]\ncode = \"en\"\nname = \"E\"\n[dictionaries.source]\naff_url = \"x\"\n", "missing field"},
        {"[[dictionaries]]\ncode = 1\nname = \"E\"\n", "expected a string"},
        {"[[dictionaries]]\ncode = \"en\"\nname = \"E\"\nsource = \"x\"\n", "expected struct DictionarySource"},
        {"dictionaries = [1]\n", "expected struct DictionaryEntry"},
        {"[[dictionaries]]\ncode = \"en\"\nname = \"E\"\napostrophes = \"turkic\"\n", "expected enum Apostrophes"},
        {"[[dictionaries]]\ncode = \"en\"\nname = \"E\"\napostrophes = 2\n", "expected enum Apostrophes"},
        {"[[dictionaries]]\ncode = \"en\"\nname = \"E\"\napostrophes = \"plain\"\n", ""},
    };
    for (const auto& c : cases) {
        const auto parsed = CatalogFile::parse(c.text);
        if (std::string_view(c.message).empty()) {
            // The streamed operands are evaluated only when the check fails, so error() is not
            // called on a text that parsed.
            EXPECT_TRUE(parsed) << c.text << parsed.error().text();
            continue;
        }
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error().kind(), ErrorKind::Config);
        const std::string prefix = "configuration error: invalid model catalog: ";
        EXPECT_TRUE(parsed.error().text().starts_with(prefix)) << parsed.error().text();
        // The expected text may stand anywhere after the prefix, so the details a parser adds
        // around it, such as positions, do not matter here.
        EXPECT_NE(parsed.error().text().find(c.message), std::string::npos) << parsed.error().text();
    }
}

TEST(CatalogFile, CachedDictionariesMoveBuiltInFilesButKeepTheirDigests) {
    const auto builtin = CatalogFile::parse(builtin_catalog_text()).value().dictionaries;
    // Its digests are strings of 'a' and 'b' that cannot be mistaken for the built-in ones, so the
    // checks below can tell which side each field came from.
    DictionarySource mirror{"https://mirror.example/uz.aff", "https://mirror.example/uz.dic", std::string(64, 'a'),
                            std::string(64, 'b'), 9, "GPL-3.0", "https://mirror.example", "someone"};
    DictionaryEntry uz{"uz", "Uzbek", spell::Apostrophes::Uzbek, mirror};
    DictionaryEntry kaa{"kaa", "Qaraqalpaq", spell::Apostrophes::Plain, mirror};
    DictionaryEntry en{"en", "English", spell::Apostrophes::Plain, std::nullopt};
    DictionaryEntry de{"de", "Deutsch", spell::Apostrophes::Plain, mirror};
    // Known codes keep their built-in index (en 0, uz 2, kaa 4) whatever order the cached rows
    // have, and "de" is appended as the sixth.
    const auto merged = merge_dictionaries(builtin, {uz, kaa, en, de});
    ASSERT_EQ(merged.size(), 6u);
    EXPECT_EQ(merged[2].name, "Uzbek");
    EXPECT_EQ(merged[2].source->aff_url, mirror.aff_url);
    // The name and the addresses come from the cached row, but the digests stay those of the
    // built-in row. A mirror can thus move the files but has to serve the same bytes.
    EXPECT_EQ(merged[2].source->aff_sha256, builtin[2].source->aff_sha256);
    EXPECT_EQ(merged[2].source->dic_sha256, builtin[2].source->dic_sha256);
    EXPECT_EQ(merged[0].source, builtin[0].source); // a cached row cannot drop the download either
    EXPECT_EQ(merged[4].source, mirror);            // kaa ships without files: the cache may add them
    EXPECT_EQ(merged[5], de);
}

TEST_F(Catalogs, SourceFindsTheRowAndItsVariantUrl) {
    const ModelManager none = manager(false, {});
    // Without sources a known code fails for want of a URL, while kaa_cyrl still resolves through
    // the URLs in its own row.
    EXPECT_EQ(none.source("uzb", "best").error(), CoreError::config("no best source for model uzb"));
    const auto own = none.source("kaa_cyrl", "fast").value();
    EXPECT_EQ(own.entry.name, "Karakalpak (Cyrillic)");
    EXPECT_TRUE(own.url.ends_with("/fast/kaa_cyrl.traineddata"));
    const ModelManager one = manager(false, {{"plain", "best", "https://m.example/data"}});
    EXPECT_EQ(one.source("eng", "best").value().url, "https://m.example/data"); // no "{code}": one URL for all
    // An unknown code is reported as a missing model. A known code with no URL for the variant is
    // a configuration error, so callers can tell the two apart.
    EXPECT_EQ(one.source("xxx", "best").error(), CoreError::model_missing("xxx"));
    EXPECT_EQ(one.source("eng", "custom").error(), CoreError::config("no custom source for model eng"));
}

} // namespace
} // namespace core::tessdata
