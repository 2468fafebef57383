/*
 * Checks the pure functions that turn language and model data into what the screens list. The
 * first half covers translation packs: rows sorts entries and applies RowRules, search filters the
 * rows, and installed_size adds up the installed ones. The second half covers Tesseract models,
 * where model_status picks an installed file, catalog_matches filters the catalogue and plan_batch
 * combines both with the download queue. Most tests are tables of cases over shared constant data,
 * copied before it is changed.
 */
#include <gtest/gtest.h>

#include "app/screens/languages/language_rows.hpp"
#include "app/model_state/model_state.hpp"

namespace app {
namespace {

using namespace language_rows;

std::vector<std::string> codes_of(const std::vector<LanguageRow>& rows) {
    std::vector<std::string> codes;
    for (const auto& row : rows)
        codes.push_back(row.code);
    return codes;
}

// Codes and labels sort alike here, so the order without other rules is en, kaa, ru, uz. The sizes
// differ, so a total shows which rows were counted: 700 can only be ru and uz.
const std::vector<PackEntry> packs{
    {"en", "English", 100, false},
    {"kaa", "Karakalpak", 200, false},
    {"ru", "Russian", 300, false},
    {"uz", "Uzbek", 400, false},
};

// Installed rows come first, then recent ones in the order of the recent list, then the rest by
// label. With uz installed and ru, en recent, the result is uz, ru, en, kaa. A recent code counts
// by its base language, so UZ_Cyrl lifts uz.
TEST(LanguageRows, OrderInstalledThenRecentThenLabel) {
    struct Case {
        const char* name;
        std::vector<std::string> recent;
        std::vector<std::string> installed;
        std::vector<std::string> expected;
    };
    for (const auto& c : {
             Case{"recent first", {"ru", "en"}, {}, {"ru", "en", "kaa", "uz"}},
             Case{"installed before recent", {"ru", "en"}, {"uz"}, {"uz", "ru", "en", "kaa"}},
             Case{"by label alone", {}, {}, {"en", "kaa", "ru", "uz"}},
             Case{"script and case of the recent code", {"UZ_Cyrl"}, {}, {"uz", "en", "kaa", "ru"}},
         }) {
        auto entries = packs;
        for (auto& entry : entries)
            entry.installed = std::ranges::find(c.installed, entry.code) != c.installed.end();
        EXPECT_EQ(codes_of(rows(entries, RowRules{c.recent, std::nullopt})), c.expected) << c.name;
    }
    // Equal keys keep the entries' order; a label that is a prefix of another comes first.
    std::vector<PackEntry> ties{{"b", "Same", 0, false}, {"a", "Same", 0, false}, {"c", "Sam", 0, false}};
    // Sam sorts before Same, and b stays ahead of a as in the input; falling back to the code
    // would swap those two.
    EXPECT_EQ(codes_of(rows(ties, RowRules{})), (std::vector<std::string>{"c", "b", "a"}));
}

// The rank is the position in the recent list, compared by base language without regard to case.
// uzn_Latn, uz_Cyrl and uzb come down to the same language, hence rank 1 for both Uzbek codes; a
// language that is absent has no rank, which differs from rank 0.
TEST(LanguageRows, UsageRankComparesBaseLanguages) {
    const std::vector<std::string> recent{"ru", "uzn_Latn", "EN"};
    struct Case {
        const char* code;
        std::optional<std::size_t> rank;
    };
    for (auto [code, rank] : {Case{"ru", 0}, Case{"uz_Cyrl", 1}, Case{"uzb", 1}, Case{"en", 2}, Case{"kaa", std::nullopt}})
        EXPECT_EQ(usage_rank(recent, code), rank) << code;
}

// While ru is downloading again its row is Installing even though the entry is marked installed,
// and its 300 leaves the total: 700 becomes 400. The row still shows its size. A missing fraction
// means that progress is not known yet. Unlike the recent list, the download's code must match in
// case, so RU changes nothing.
TEST(LanguageRows, TheActiveJobsRowShowsItsProgressAndLeavesTheInstalledTotal) {
    auto entries = packs;
    entries[2].installed = true; // ru
    entries[3].installed = true; // uz
    struct Case {
        std::optional<Download> download;
        RowState ru;
        std::optional<float> fraction;
        std::uint64_t installed;
    };
    for (const auto& c : {
             Case{std::nullopt, RowState::Installed, std::nullopt, 700},
             Case{Download{"ru", std::nullopt}, RowState::Installing, std::nullopt, 400}, // preparing
             Case{Download{"ru", 0.25f}, RowState::Installing, 0.25f, 400},
             Case{Download{"RU", std::nullopt}, RowState::Installed, std::nullopt, 700}, // codes compare exactly
         }) {
        RowRules rules{{}, c.download};
        auto list = rows(entries, rules);
        auto ru = std::ranges::find(list, std::string("ru"), &LanguageRow::code);
        ASSERT_NE(ru, list.end());
        EXPECT_EQ(ru->state, c.ru);
        EXPECT_EQ(ru->fraction, c.fraction);
        EXPECT_EQ(ru->size, 300u);
        EXPECT_EQ(installed_size(list), c.installed);
    }
    EXPECT_EQ(RowRules{}.row(entries[0]), (LanguageRow{"en", "English", 100, RowState::Available, std::nullopt}));
}

TEST(LanguageRows, SearchTrimsAndIgnoresCase) {
    std::vector<LanguageRow> list;
    // Deliberately unsorted by label, since search must keep the order of the rows it is given.
    for (auto [code, label] : {std::pair{"ru", "Russian"}, {"kaa", "Karakalpak"}, {"es", "Spanish (Peru)"},
                               {"x_ru", "Other"}, {"de", "German"}})
        list.push_back({code, label});
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // The text is trimmed and looked for inside both code and label: RU finds ru, es through Peru
    // in its label, and x_ru through its code. Text that is blank after trimming matches every
    // row.
    for (const auto& c : {Case{"  RU ", {"ru", "es", "x_ru"}}, Case{"", {"ru", "kaa", "es", "x_ru", "de"}},
                          Case{"\t", {"ru", "kaa", "es", "x_ru", "de"}}, Case{"kara", {"kaa"}}, Case{"zz", {}}}) {
        std::vector<std::string> found;
        for (const LanguageRow& row : search(list, c.text))
            found.push_back(row.code);
        EXPECT_EQ(found, c.expected) << c.text;
    }
}

// The last field is true just for the custom variant, which marks an imported model. The path is
// made up and is not opened by these tests.
core::tessdata::InstalledModel model(std::string code, std::string variant) {
    return {std::move(code), variant, "/td/" + variant, 1, variant == "custom"};
}

// The exact variant wins, then pack, then custom, whatever the order of the list: uzb fast gives
// pack although custom stands first. Another downloaded variant is no substitute, so eng best
// finds nothing while only fast is installed.
TEST(ModelState, StatusPrefersTheVariantThenPacksThenImports) {
    const std::vector<core::tessdata::InstalledModel> installed{model("uzb", "custom"), model("uzb", "pack"),
                                                                model("uzb", "best"), model("eng", "fast"),
                                                                model("rus", "custom")};
    struct Case {
        const char* code;
        const char* variant;
        std::optional<std::string> found; // the variant of the answer
    };
    for (auto [code, variant, found] : {Case{"uzb", "best", "best"}, Case{"uzb", "fast", "pack"},
                                        Case{"eng", "best", std::nullopt}, Case{"eng", "fast", "fast"},
                                        Case{"rus", "best", "custom"}, Case{"kaa", "best", std::nullopt}}) {
        auto status = model_state::model_status(installed, code, variant);
        EXPECT_EQ(status ? std::optional(status->variant) : std::nullopt, found) << code << " " << variant;
    }
}

// The batch test takes the second entry by position and rebuilds each URL from variant and code,
// so the order and the URL pattern must be kept.
const std::vector<core::tessdata::CatalogEntry> catalog{
    {"uzb", "Uzbek", "Latin", {{"best", "https://m/best/uzb"}, {"fast", "https://m/fast/uzb"}}},
    {"uzb_cyrl", "Uzbek (Cyrillic)", "Cyrillic", {{"best", "https://m/best/uzb_cyrl"}}},
    {"rus", "Russian", "Cyrillic", {{"best", "https://m/best/rus"}}},
    {"eng", "English", "Latin", {{"fast", "https://m/fast/eng"}}},
    {"kaa", "Karakalpak", "Latin", {{"best", "https://m/best/kaa"}}},
};

TEST(ModelState, CatalogMatchesNameCodeOrScript) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // Name, code and script are searched alike: CYRIL, trimmed and in any case, finds uzb_cyrl by
    // its code and rus by its script.
    for (const auto& c : {Case{" CYRIL ", {"uzb_cyrl", "rus"}}, Case{"uzb", {"uzb", "uzb_cyrl"}}, Case{"", {"uzb", "uzb_cyrl", "rus", "eng", "kaa"}},
                          Case{"kaa", {"kaa"}}, Case{"latin", {"uzb", "eng", "kaa"}}}) {
        std::vector<std::string> found;
        for (const auto& entry : catalog)
            if (model_state::catalog_matches(entry, c.text))
                found.push_back(entry.code);
        EXPECT_EQ(found, c.expected) << c.text;
    }
}

// A model is left out when it has no URL for the variant, is pending, or is installed in that
// variant or as an import. For fast, uzb stays in because only its best file is installed, and rus
// and uzb_cyrl drop out for lack of a URL. The queue is not pumped, so its one request stays
// pending throughout.
TEST(ModelState, BatchPlansWhatIsNeitherInstalledNorPending) {
    const std::vector<core::tessdata::InstalledModel> installed{model("uzb", "best"), model("rus", "custom"),
                                                                model("kaa", "fast")};
    downloads::ModelDownloads queue;
    queue.request(downloads::ModelRequest::create(catalog[1], "best", false)); // uzb_cyrl queued
    struct Case {
        const char* text;
        const char* variant;
        std::vector<std::string> expected;
    };
    for (const auto& c : {
             // uzb installed, uzb_cyrl pending, rus imported, eng has no best URL, kaa only as fast.
             Case{"", "best", {"kaa"}},
             Case{"", "fast", {"uzb", "eng"}},
             Case{"cyrillic", "best", {}},
             Case{"uz", "fast", {"uzb"}},
         }) {
        auto plan = model_state::plan_batch(catalog, installed, c.text, c.variant, queue);
        std::vector<std::string> codes;
        for (const auto& request : plan) {
            codes.push_back(request.code);
            EXPECT_EQ(request.variant, c.variant);
            EXPECT_FALSE(request.update);
            EXPECT_EQ(request.url, "https://m/" + std::string(c.variant) + "/" + request.code);
        }
        EXPECT_EQ(codes, c.expected) << c.text << " " << c.variant;
    }
}

} // namespace
} // namespace app
