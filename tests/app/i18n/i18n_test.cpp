/*
 * Tests locale choice, text lookup, placeholder filling, plural forms and the parsing of TOML into
 * flat keys. Most tests use the built-in catalogs, and some replace a whole catalog to control
 * which keys are missing and so which fallback is taken. The global allocation functions are
 * replaced for the whole test program, which lets one test prove that lookups allocate nothing.
 */
#include "app/i18n/i18n.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>
#include <toml++/toml.h>

namespace {

// Atomic because operator new can be called from any thread.
std::atomic<long> allocations{0};

} // namespace

// Has to stand outside the namespaces to replace the global one. malloc may return null for size
// 0, which would look like a failure, so at least one byte is requested.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
// Blocks come from malloc above, so both forms of delete must hand them to free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace app::i18n {
namespace {

TEST(Locale, CodesAndStartingChoice) {
    EXPECT_EQ(locale_code(Locale::Kaa), "kaa");
    EXPECT_EQ(locale_from_code("ru"), Locale::Ru);
    EXPECT_EQ(locale_from_code("en"), Locale::En);
    EXPECT_EQ(locale_from_code("EN"), std::nullopt);
    EXPECT_EQ(locale_from_code(""), std::nullopt);
    EXPECT_EQ(initial_locale("kaa"), Locale::Kaa);
    EXPECT_EQ(initial_locale("ru"), Locale::Ru);
    // English is a known locale, yet it is not kept as a starting choice: like an unknown code or
    // none, it gives Uzbek.
    EXPECT_EQ(initial_locale("en"), Locale::Uz);
    EXPECT_EQ(initial_locale("de"), Locale::Uz);
    EXPECT_EQ(initial_locale(std::nullopt), Locale::Uz);
}

TEST(I18n, UnknownCodeGivesUzbekAndAllFourCatalogsExist) {
    const I18n i18n("xx");
    EXPECT_EQ(i18n.locale, Locale::Uz);
    EXPECT_EQ(i18n.catalogs.size(), 4u);
    EXPECT_EQ(I18n("en").locale, Locale::En);
    EXPECT_EQ(I18n("en").t("app.title"), "Ravilo Rovidiz");
}

TEST(I18n, LookupFallsBackToEnglishThenToTheKey) {
    I18n i18n("ru");
    // Replaces the whole Russian catalog, so common.retry is now missing there and has to come
    // from English.
    i18n.catalogs[Locale::Ru] = {{"common.close", "Закрыть"}, {"common.empty", ""}};
    EXPECT_EQ(i18n.t("common.close"), "Закрыть");
    EXPECT_EQ(i18n.t("common.retry"), "Try again");
    EXPECT_EQ(i18n.get("common.retry"), "Try again");
    EXPECT_EQ(i18n.t("no.such_key"), "no.such_key");
    EXPECT_EQ(i18n.get("no.such_key"), std::nullopt);
    // An empty text is a text: no fallback.
    EXPECT_EQ(i18n.t("common.empty"), "");
    // The locale field is read at each lookup, so changing it takes effect at once.
    i18n.locale = Locale::En;
    EXPECT_EQ(i18n.t("common.close"), "Close");
}

TEST(I18n, NativeNameIsEachLanguagesOwn) {
    I18n i18n("en");
    i18n.catalogs[Locale::Kaa] = {{"meta.native_name", "Qaraqalpaqsha"}};
    i18n.catalogs[Locale::Uz] = {};
    EXPECT_EQ(i18n.native_name(Locale::Kaa), "Qaraqalpaqsha");
    EXPECT_EQ(i18n.native_name(Locale::En), "English");
    // With no name in its own catalog the language shows its code; the English catalog's name
    // would be wrong for it.
    EXPECT_EQ(i18n.native_name(Locale::Uz), "uz");
    i18n.locale = Locale::Ru;
    EXPECT_EQ(i18n.native_name(Locale::Kaa), "Qaraqalpaqsha");
}

TEST(I18n, LookupsAllocateNothing) {
    const I18n i18n("ru");
    // Read only after the I18n object is built, so that the cost of loading the catalogs is not
    // counted.
    const long before = allocations.load();
    std::size_t length = 0;
    for (int i = 0; i < 100; ++i) {
        length += i18n.t("job.progress").size() + i18n.t("missing.key").size();
        length += i18n.get("editor.month_12").value_or("").size();
        length += i18n.get("missing.key").value_or("").size();
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(length, 0u);
}

TEST(I18n, FormattingFillsPlaceholdersByName) {
    const I18n i18n("en");
    struct Case {
        std::vector<Arg> args;
        std::string expected;
    };
    // In the fifth case done turns the text into "{total} of {total} ({percent}%)", total then
    // fills both places with 8, and percent puts back its own placeholder, which stays.
    const Case cases[] = {
        {{{"done", "3"}, {"total", "10"}, {"percent", "30"}}, "3 of 10 (30%)"},
        {{{"percent", "30"}, {"total", "10"}, {"done", "3"}}, "3 of 10 (30%)"},
        {{{"done", "3"}, {"total", "10"}}, "3 of 10 ({percent}%)"},
        {{{"done", "3"}, {"total", "10"}, {"percent", "30"}, {"size", "9"}}, "3 of 10 (30%)"},
        // Applied in order: a value holding a later placeholder is filled too,
        // but a value is not rescanned for its own.
        {{{"done", "{total}"}, {"total", "8"}, {"percent", "{percent}"}}, "8 of 8 ({percent}%)"},
        {{}, "{done} of {total} ({percent}%)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(i18n.tf("job.progress", c.args), c.expected);
    EXPECT_EQ(i18n.tf("missing.{n}", {{"n", "5"}}), "missing.5");
    // Each of the three places is filled once and the search goes on behind the inserted text;
    // searching it again would never end.
    EXPECT_EQ(fill_placeholders("{n}{n} {n}", std::vector<Arg>{{"n", "{n}x"}}), "{n}x{n}x {n}x");
}

// The number picks the form, while the digits shown come from the count argument, so callers pass
// both. A key without a singular text, such as papers.parts_slides, uses its general one even for
// 1.
TEST(I18n, SingularOnlyForExactlyOne) {
    const I18n i18n("en");
    EXPECT_EQ(i18n.plural("office.slides", 1, {{"count", "1"}}), "1 slide");
    EXPECT_EQ(i18n.plural("office.slides", 0, {{"count", "0"}}), "0 slides");
    EXPECT_EQ(i18n.plural("office.slides", 2, {{"count", "2"}}), "2 slides");
    EXPECT_EQ(i18n.plural("office.slides", -1, {{"count", "-1"}}), "-1 slides");
    EXPECT_EQ(i18n.plural("papers.parts_slides", 1, {{"count", "1"}}), "1 slides");
    // Keys ending in "_one" that are not singular forms read like any other.
    EXPECT_EQ(i18n.t("files.choose_one"), "Choose a file");
    EXPECT_EQ(i18n.t("office_templates.report_point_one"), "First finding");
}

TEST(I18n, SingularFoundInEnglishWhenTheCurrentCatalogLacksIt) {
    I18n i18n("ru");
    i18n.catalogs[Locale::Ru] = {{"office.slides", "{count} слайдов"}};
    // The English singular wins over the Russian general text, so a catalog that lacks a _one key
    // shows English for 1.
    EXPECT_EQ(i18n.plural("office.slides", 1, {{"count", "1"}}), "1 slide");
    EXPECT_EQ(i18n.plural("office.slides", 5, {{"count", "5"}}), "5 слайдов");
}

TEST(ParseCatalog, FlattensSectionsAndKeepsOtherValuesAsToml) {
    const auto catalog = parse_catalog(
        "[a]\nx = \"one\"\nn = 42\nflag = true\nlist = [1, 2]\n"
        "[a.deep]\ny = \"two\"\n[b]\nx = \"first\"\n");
    ASSERT_TRUE(catalog) << catalog.error().text();
    // Nested tables join their names with dots, and x under a and under b stay apart. Values that
    // are not strings become their TOML text, with the spacing the library gives to arrays.
    const Catalog expected{{"a.x", "one"},    {"a.n", "42"},          {"a.flag", "true"},
                           {"a.list", "[ 1, 2 ]"}, {"a.deep.y", "two"}, {"b.x", "first"}};
    EXPECT_EQ(*catalog, expected);
}

TEST(ParseCatalog, BrokenTextIsAnErrorAndABrokenCatalogIsEmpty) {
    // In turn: an unclosed section header, a key without a value, a key given twice, and bytes
    // that are not UTF-8.
    for (const char* text : {"[a\nx = \"1\"", "x = ", "[a]\nx = \"1\"\nx = \"2\"\n", "\xff\xfe"})
        EXPECT_FALSE(parse_catalog(text)) << text;
    EXPECT_TRUE(parse_catalog("")->empty());
}

TEST(Flatten, UsesThePrefixAndLaterEntriesReplaceEarlierOnes) {
    toml::table table{{"k", "new"}, {"inner", toml::table{{"j", "deep"}}}};
    // flatten adds to the catalog it is given without clearing it, so the entry outside the prefix
    // must survive.
    Catalog out{{"p.k", "old"}, {"other", "kept"}};
    flatten("p", table, out);
    const Catalog expected{{"p.k", "new"}, {"p.inner.j", "deep"}, {"other", "kept"}};
    EXPECT_EQ(out, expected);
}

} // namespace
} // namespace app::i18n
