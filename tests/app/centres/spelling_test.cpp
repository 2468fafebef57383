/*
 * Exercises a SpellCenter from the catalog on disk to a working speller. The loopback server hands
 * out a tiny dictionary whose addresses, hashes and size the cached catalog states. Installing,
 * importing and loading run as jobs, so tests start one, poll until a condition holds and compare
 * the events gathered on the way. The status of a row and the speller in use are checked
 * separately, because they can differ. Centres built in one test share its folder, so a second one
 * finds what the first installed.
 */
#include "app/centres/spelling.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/kit/kit.hpp"
#include "core/downloads/sha256.hpp"
#include "tests/core/http/loopback_server.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using app::spell::SpellCenter;
using app::spell::SpellEvent;
using app::spell::SpellStatus;
using Tag = SpellStatus::Tag;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::write_file;

// One suffix rule under the flag L: strip nothing and add "lar" to any word that carries the flag.
constexpr std::string_view aff = "SET UTF-8\nTRY aeiou\nSFX L Y 1\nSFX L 0 lar .\n";
// The first line is the word count. The words are spelled with the letters U+02BB and U+02BC, not
// with the plain apostrophe that the tests type.
constexpr std::string_view dic = "3\no\u02BBzbek/L\nma\u02BCno/L\ntog\u02BB\n";

std::string sha256(std::string_view text) {
    core::downloads::Sha256 hash;
    hash.update(std::as_bytes(std::span(text.data(), text.size())));
    return hash.hex_digest();
}

// Flattens the events into one text in their order, so a single comparison checks kind, code and
// count. A failure is written without a code. The last branch takes whatever is not named above,
// so a new kind of event needs a branch of its own.
std::string kinds(const std::vector<SpellEvent>& events) {
    std::string out;
    for (const SpellEvent& event : events)
        out += std::visit([](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, SpellEvent::Failed>)
                return "failed;";
            else if constexpr (std::is_same_v<E, SpellEvent::Installed>)
                return "installed " + e.code + ";";
            else if constexpr (std::is_same_v<E, SpellEvent::Imported>)
                return "imported " + e.code + ";";
            else
                return "removed " + e.code + ";";
        }, event.value);
    return out;
}

class Centre : public testing::Test {
protected:
    test_support::TempDir dir;
    test_support::LoopbackServer server{[](httplib::Server& s, const test_support::LoopbackServer&) {
        s.Get("/tt.aff", [](const httplib::Request&, httplib::Response& r) { r.set_content(std::string(aff), "text/plain"); });
        s.Get("/tt.dic", [](const httplib::Request&, httplib::Response& r) { r.set_content(std::string(dic), "text/plain"); });
    }};
    // Declared after the folder and the server, so it is destroyed before them and its jobs do not
    // outlive what they use.
    app::jobs::JobRunner runner{[] {}};

    // A kit with a cached catalog that adds "tt", served by the loopback server.
    app::kit::Kit kit(std::string ui_language = "en", std::optional<std::string> language = std::nullopt) {
        app::kit::Kit kit{};
        kit.paths.data = dir / "data";
        kit.paths.config = dir / "config";
        kit.paths.cache = dir / "cache";
        kit.settings = core::config::Settings::defaults();
        kit.settings.ui_language = std::move(ui_language);
        kit.settings.spelling = {true, std::move(language)};
        kit.settings.models.catalog_url = "https://catalog.example/catalog.toml";
        // Written afresh on each call, which discards any change a test made to the catalog
        // before. The hashes and the size are computed from the texts served, so editing the
        // dictionary above needs no change here.
        write_file(kit.paths.tessdata() / "catalog.toml",
                   fmt::format("[[dictionaries]]\ncode = \"tt\"\nname = \"Test\"\napostrophes = \"uzbek\"\n"
                               "[dictionaries.source]\naff_url = \"{}\"\ndic_url = \"{}\"\naff_sha256 = \"{}\"\n"
                               "dic_sha256 = \"{}\"\nsize = {}\nlicense = \"GPL\"\nlicense_url = \"https://l.example\"\n"
                               "author = \"A\"\n",
                               server.url("/tt.aff"), server.url("/tt.dic"), sha256(aff), sha256(dic),
                               aff.size() + dic.size()));
        return kit;
    }
    // Polls until `done` holds (at most 10 s); returns every event seen.
    template <typename Done>
    std::vector<SpellEvent> until(SpellCenter& centre, Done done) {
        std::vector<SpellEvent> seen;
        // A timeout is not reported: the events seen so far are returned, and the caller's own
        // checks have to notice that the condition never held.
        for (int i = 0; i < 1000 && !done(); ++i) {
            for (SpellEvent& event : centre.poll())
                seen.push_back(std::move(event));
            std::this_thread::sleep_for(10ms);
        }
        // One more poll after the condition holds, for events that had not been collected yet.
        for (SpellEvent& event : centre.poll())
            seen.push_back(std::move(event));
        return seen;
    }
    void import_files(const std::filesystem::path& folder) {
        // The mixed-case extensions are deliberate input: an import has to cope with files named
        // like this.
        write_file(folder / "pair.AFF", aff);
        write_file(folder / "pair.Dic", dic);
    }
};

TEST_F(Centre, OffersNoCatalogRowWhoseCodeIsNoLanguageTag) {
    app::kit::Kit k = kit();
    const auto catalog = k.paths.tessdata() / "catalog.toml";
    // Appended after kit() has written the catalog and before the centre reads it.
    write_file(catalog, read_file(catalog) + "[[dictionaries]]\ncode = \"user\"\nname = \"Users\"\n");
    SpellCenter centre(k, runner);
    centre.refresh();
    const auto codes = centre.languages();
    // Finding "tt" proves that the catalog was read, so the missing "user" row is not just the
    // result of an empty list.
    EXPECT_TRUE(std::ranges::any_of(codes, [](const auto& l) { return l.code == "tt"; }));
    EXPECT_FALSE(std::ranges::any_of(codes, [](const auto& l) { return l.code == "user"; }));
}

TEST_F(Centre, FallsBackToTheInterfaceLanguage) {
    SpellCenter centre(kit("ru"), runner);
    EXPECT_EQ(centre.effective_language(), "ru");
    EXPECT_EQ(centre.status(), SpellStatus{Tag::NotInstalled});
    EXPECT_EQ(centre.status_of("kaa"), SpellStatus{Tag::Unavailable});
    EXPECT_EQ(centre.status_of("xx"), SpellStatus{Tag::Unavailable});
    // The row from the catalog comes last, at index 5, after five others; "kaa" is at index 4,
    // which the import test below relies on.
    ASSERT_EQ(centre.states.size(), 6u);
    EXPECT_EQ(centre.states.back().entry.code, "tt");
    const auto languages = centre.languages();
    EXPECT_EQ(languages[4], (app::spell::SpellLanguage{"kaa", "Qaraqalpaqsha", false, false}));
    EXPECT_TRUE(languages[0].available);

    // A chosen language wins over that of the interface, even when no dictionary can be had for
    // it.
    SpellCenter chosen(kit("ru", "de"), runner);
    EXPECT_EQ(chosen.effective_language(), "de");
    EXPECT_EQ(chosen.status(), SpellStatus{Tag::Unavailable});
    chosen.set_enabled(false);
    // Off hides the state of the dictionary, which was Unavailable a moment ago.
    EXPECT_EQ(chosen.status(), SpellStatus{Tag::Off});
}

TEST_F(Centre, InstallsLoadsAndHandsOutTheSpeller) {
    SpellCenter centre(kit(), runner);
    centre.set_language("tt");
    EXPECT_EQ(centre.take_settings(), (core::config::SpellingSettings{true, "tt"}));
    // A change is handed out once; without a new one there is nothing more to save.
    EXPECT_EQ(centre.take_settings(), std::nullopt);
    centre.install("tt");
    EXPECT_EQ(centre.status().tag, Tag::Downloading);
    centre.install("tt"); // a second request while the first runs is dropped
    const auto events = until(centre, [&] { return centre.current() != nullptr; });
    // A single event also shows that the second request was dropped.
    EXPECT_EQ(kinds(events), "installed tt;");
    ASSERT_TRUE(centre.current());
    EXPECT_EQ(centre.current()->code(), "tt");
    // Passes two steps: the typed apostrophe is matched to the letter in the word list, as the
    // row's "uzbek" setting asks, and the suffix rule adds "lar" to the stem.
    EXPECT_TRUE(centre.current()->check("o'zbeklar"));
    EXPECT_EQ(centre.status(), SpellStatus{Tag::Ready});
    EXPECT_FALSE(centre.states.back().installed->imported);

    // Off and on again: the held speller serves without a new load.
    centre.set_enabled(false);
    EXPECT_EQ(centre.current(), nullptr);
    centre.set_enabled(true);
    EXPECT_EQ(centre.status(), SpellStatus{Tag::Ready});
    // Two switches since the last call give one result, holding the final state.
    EXPECT_EQ(centre.take_settings(), (core::config::SpellingSettings{true, "tt"}));

    centre.remove("tt");
    EXPECT_EQ(centre.current(), nullptr);
    EXPECT_EQ(centre.status(), SpellStatus{Tag::NotInstalled});
    // The removal takes effect at once, while its event waits for the next poll.
    EXPECT_EQ(kinds(centre.poll()), "removed tt;");
}

TEST_F(Centre, ImportsUnderTheRowsCode) {
    import_files(dir / "picked");
    SpellCenter centre(kit("en", "kaa"), runner);
    EXPECT_EQ(centre.status(), SpellStatus{Tag::Unavailable});
    centre.import("kaa", dir / "picked" / "pair.AFF", dir / "picked" / "pair.Dic");
    EXPECT_EQ(centre.status_of("kaa"), SpellStatus{Tag::Loading});
    const auto events = until(centre, [&] { return centre.current() != nullptr; });
    // The code comes from the row and not from the file name, which is "pair" here.
    EXPECT_EQ(kinds(events), "imported kaa;");
    EXPECT_TRUE(centre.states[4].installed->imported);
    EXPECT_FALSE(centre.current()->check("o'zbek")); // kaa reads apostrophes as typed
    centre.remove("kaa");
    // Back to Unavailable and not to NotInstalled, since this row has no download to offer. The
    // "tt" row returns to NotInstalled after its removal.
    EXPECT_EQ(centre.status(), SpellStatus{Tag::Unavailable});
}

TEST_F(Centre, RemovingDuringALoadServesNothing) {
    import_files(dir / "picked");
    {
        // This centre only puts the dictionary on disk. It ends with the block, so the next one
        // has to load the files anew.
        SpellCenter setup(kit(), runner);
        setup.import("tt", dir / "picked" / "pair.AFF", dir / "picked" / "pair.Dic");
        until(setup, [&] { return setup.status_of("tt") == SpellStatus{Tag::Ready}; });
    }
    SpellCenter centre(kit("en", "tt"), runner);
    EXPECT_EQ(centre.status(), SpellStatus{Tag::Loading});
    // Comes while the load is still under way. The result of that load must be dropped when it
    // arrives, or a removed dictionary would come back into use.
    centre.remove("tt");
    const auto events = until(centre, [&] { return centre.status() != SpellStatus{Tag::Loading}; });
    EXPECT_EQ(kinds(events), "removed tt;");
    EXPECT_EQ(centre.current(), nullptr);
    EXPECT_EQ(centre.status(), SpellStatus{Tag::NotInstalled});
}

TEST_F(Centre, AFailedLoadIsReportedOnceAndNotRetried) {
    SpellCenter probe(kit(), runner);
    // Gives the paths where an installed pair for "tt" belongs. Files planted there count as
    // installed without a download or an import.
    const auto store = core::spell::DictionaryStore::for_app(kit().paths);
    const auto [aff_path, dic_path] = store.files("tt").value();
    write_file(aff_path, "not an affix file\n");
    write_file(dic_path, "not a word list\n");
    SpellCenter centre(kit("en", "tt"), runner);
    const auto events = until(centre, [&] { return centre.status() != SpellStatus{Tag::Loading}; });
    EXPECT_EQ(kinds(events), "failed;");
    // Further polls must neither repeat the event nor start the load again.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(kinds(centre.poll()), "");
    // Ready speaks of the files in place, not of a usable speller, so callers also have to check
    // current() for null.
    EXPECT_EQ(centre.status(), SpellStatus{Tag::Ready});
    EXPECT_EQ(centre.current(), nullptr);
}

TEST_F(Centre, CancelledDownloadIsReportedAndTheRowReturns) {
    SpellCenter centre(kit(), runner);
    centre.install("tt");
    // Sent right after the install, so it may meet the download at any stage.
    centre.cancel("tt");
    const auto events = until(centre, [&] { return centre.status_of("tt").tag != Tag::Downloading; });
    // A cancel has no event of its own and arrives as a failure.
    EXPECT_EQ(kinds(events), "failed;");
    // The cancel may land after both files were in place: then the row shows them.
    const Tag row = centre.status_of("tt").tag;
    EXPECT_TRUE(row == Tag::NotInstalled || row == Tag::Ready);
}

} // namespace
