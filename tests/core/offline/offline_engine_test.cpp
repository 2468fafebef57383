/*
 * Runs the offline translation engine against a tiny generated model that lies enciphered in a
 * temporary store. One table-driven suite covers group_units alone, the step that cuts text into
 * pieces for the model and gaps that go round it. The other tests build an InstalledPack, load an
 * OfflineEngine from its folder and drive translate_chunk to its end through the shared Runtime's
 * block_on. A language's module is read from the store when a chunk first needs it, so the store
 * must stay in place after loading. One test points the process-wide TMPDIR elsewhere and puts it
 * back at its end.
 */
#include "core/offline/offline_engine.hpp"

#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/offline/model_store.hpp"
#include "tests/core/offline/tiny_release.hpp"
#include "core/platform/temp_dir.hpp"
#include "core/transliterate/transliterate.hpp"

namespace core::offline {
namespace {
namespace fs = std::filesystem;
using runtime::Runtime;

// The same key enciphers the release and opens it again, so an engine loaded with it can read what
// InstalledPack stored.
const auto key = *model_crypto::ModelKey::from_hex(std::string(64, '5'));

// The label becomes part of the generated test's name, so it must be unique and hold only letters,
// digits and underscores.
struct UnitCase {
    const char* label;
    std::string text;
    std::vector<Unit> units;
};
Unit text(std::string t) { return {Unit::Kind::Text, std::move(t)}; }
Unit gap(std::string t) { return {Unit::Kind::Gap, std::move(t)}; }

// The suite runs with a limit of 500. In split_over_limit the sentences take 301 and 199
// characters with a space between, 501 in all, so they part and the space becomes a gap. One
// letter fewer gives 301 + 1 + 198 = 500, which still fits in one unit. Spaces between sentences
// that share a unit stay inside its text.
const UnitCase unit_cases[] = {
    {"empty", "", {}},
    {"only_space", "  \n ", {gap("  \n ")}},
    {"two_lines", "Salom. Qalaysiz?  Yaxshi\nRahmat!", {text("Salom. Qalaysiz?  Yaxshi"), gap("\n"), text("Rahmat!")}},
    {"leading_and_trailing", "  Salom.  ", {gap("  "), text("Salom."), gap("  ")}},
    {"trailing_without_mark", "Salom  ", {text("Salom  ")}},
    {"abbreviation_packs_again", "Mr. Smith came.", {text("Mr. Smith came.")}},
    {"split_over_limit", std::string(300, 'a') + ". " + std::string(198, 'b') + ".",
     {text(std::string(300, 'a') + "."), gap(" "), text(std::string(198, 'b') + ".")}},
    {"exactly_at_limit", std::string(300, 'a') + ". " + std::string(197, 'b') + ".",
     {text(std::string(300, 'a') + ". " + std::string(197, 'b') + ".")}},
    {"cyrillic_counts_characters", "Салом. Дунё", {text("Салом. Дунё")}},
};
class GroupUnits : public testing::TestWithParam<UnitCase> {};
TEST_P(GroupUnits, KeepsLineBreaksOutOfTheModel) {
    auto units = group_units(GetParam().text, 500);
    EXPECT_EQ(units, GetParam().units);
    // The units must join back to the input exactly, or the translated chunk would lose spacing
    // that the source had.
    std::string joined;
    for (const auto& u : units)
        joined += u.text;
    EXPECT_EQ(joined, GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(OfflineEngine, GroupUnits, testing::ValuesIn(unit_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// An installed pack made from the generated tiny model, stored enciphered.
struct InstalledPack {
    // Both members are built before the constructor's body runs, so the enciphered files and the
    // manifest are complete when install writes them to the store.
    fixtures::TinyRelease release{key};
    platform::TempDir store = *platform::TempDir::create("mt-store-");
    InstalledPack() { release.install(store.path()); }
};

TEST(OfflineEngine, TranslatesThroughTheRealEngineAndConvertsTheScript) {
    InstalledPack pack;
    mt_sys::silence_logs();
    auto native = OfflineEngine::load(key, pack.store.path(), 1, 2, 4, "native");
    ASSERT_TRUE(native) << native.error().text();
    auto languages = *(*native)->languages();
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[1].code, "kaa"); // the model code kaa_Cyrl is shown as the catalog's
    auto& rt = Runtime::shared();
    // The caller names the target by its catalog code, kaa, and the engine has to find the module
    // kaa_Cyrl for it.
    auto cyrillic = rt.block_on((*native)->translate_chunk("Salom dunyo.\nRahmat!", "uzn_Latn", "kaa", {}));
    ASSERT_TRUE(cyrillic) << cyrillic.error().text();
    EXPECT_NE(cyrillic->find('\n'), std::string::npos); // the line break stays where it was

    auto latin = *OfflineEngine::load(key, pack.store.path(), 1, 2, 4, "latin");
    auto converted = rt.block_on(latin->translate_chunk("Salom dunyo.\nRahmat!", "uzn_Latn", "kaa", {}));
    ASSERT_TRUE(converted);
    // The expected text is not written out here, since the model is generated. The Latin engine
    // must give just what transliterating the native engine's result gives, which also needs both
    // engines to translate the same input alike.
    EXPECT_EQ(*converted, transliterate::transliterate(*cyrillic, "kaa_cyrillic", "kaa_latin").value());
    // A chunk of white space alone is one gap with nothing to translate, so it comes back
    // unchanged.
    EXPECT_EQ(*rt.block_on(latin->translate_chunk(" \n ", "uzn_Latn", "kaa", {})), " \n ");
}

// An abandoned chunk stops before the model's next batch; the engine stays
// usable afterwards.
TEST(OfflineEngine, AnAbandonedChunkStopsBeforeTheNextBatch) {
    InstalledPack pack;
    mt_sys::silence_logs();
    auto engine = *OfflineEngine::load(key, pack.store.path(), 1, 1, 1, "native");
    CancelToken abandon;
    // Cancelling before the call makes the outcome certain: the token is already set at the first
    // check, so the test does not race the translation.
    abandon.cancel();
    auto& rt = Runtime::shared();
    const auto stopped = rt.block_on(engine->translate_chunk("Salom dunyo.\nRahmat!", "uzn_Latn", "kaa", abandon));
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().kind(), ErrorKind::Cancelled);
    EXPECT_TRUE(rt.block_on(engine->translate_chunk("Salom.", "uzn_Latn", "kaa", {})));
}

TEST(OfflineEngine, DecipheredCopiesGoWithTheEngine) {
    InstalledPack pack;
    // A temporary folder of this test's own, so parallel tests cannot interfere.
    auto tmp = *platform::TempDir::create("mt-tmp-");
    // The old value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer getenv returned. An unset variable is held as an empty string and unset again at the
    // end.
    std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    {
        auto engine = *OfflineEngine::load(key, pack.store.path(), 1, 1, 1, "native");
        // Translating into kaa brings in its module, so the copies of both the core and kaa_Cyrl
        // can be looked for below.
        ASSERT_TRUE(Runtime::shared().block_on(engine->translate_chunk("Salom.", "uzn_Latn", "kaa", {})));
        std::vector<fs::path> copies;
        // The copies lie in a subfolder whose name the test does not know, so the walk is
        // recursive and compares file names only.
        for (const auto& entry : fs::recursive_directory_iterator(tmp.path()))
            copies.push_back(entry.path().filename());
        EXPECT_NE(std::find(copies.begin(), copies.end(), "core.gguf"), copies.end());
        EXPECT_NE(std::find(copies.begin(), copies.end(), "kaa_Cyrl.gguf"), copies.end());
    }
    // The engine went out of scope at the brace above, and its folder must have gone with the
    // copies in it.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    // A copy left behind by a crashed run (its lock file no longer locked) is
    // swept when the next engine loads; the folder of a live engine is kept,
    // and so is one another process has just made and not yet locked.
    fs::create_directories(tmp.path() / "ravilo-offline-crashed");
    // The unnamed stream creates an empty file and closes it at the end of the statement, so
    // nothing holds a lock on it.
    std::ofstream(tmp.path() / "ravilo-offline-crashed" / ".in-use");
    std::ofstream(tmp.path() / "ravilo-offline-crashed" / "core.gguf") << "half a copy";
    fs::create_directories(tmp.path() / "ravilo-offline-fresh");
    fs::create_directories(tmp.path() / "ravilo-offline-locking");
    // Only the .part name exists here, which stands for a process caught between making its lock
    // file and putting it in place.
    std::ofstream(tmp.path() / "ravilo-offline-locking" / ".in-use.part");
    {
        auto live = *OfflineEngine::load(key, pack.store.path(), 1, 1, 1, "native");
        EXPECT_FALSE(fs::exists(tmp.path() / "ravilo-offline-crashed"));
        EXPECT_TRUE(fs::exists(tmp.path() / "ravilo-offline-fresh"));
        EXPECT_TRUE(fs::exists(tmp.path() / "ravilo-offline-locking"));
        // The two kept folders are removed by hand, so whatever the last check still finds belongs
        // to the live engine.
        fs::remove_all(tmp.path() / "ravilo-offline-fresh");
        fs::remove_all(tmp.path() / "ravilo-offline-locking");
        // Sweeping while the engine is alive must pass over its folder, since its lock is still
        // held.
        sweep_plain_folders();
        EXPECT_FALSE(fs::is_empty(tmp.path()));
    }
    if (saved.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", saved.c_str(), 1);
}

TEST(OfflineEngine, MissingPacksAndKeysAreNamed) {
    InstalledPack pack;
    // Without a key the load itself fails, and the message names the file that needs one.
    EXPECT_EQ(OfflineEngine::load(std::nullopt, pack.store.path(), 1, 1, 1, "native").error().text(),
              "configuration error: core.gguf is encrypted and no model key is available");
    EXPECT_EQ(OfflineEngine::load(key, "/nonexistent/store", 1, 1, 1, "native").error().text(),
              "the offline model is not installed");
    fs::path module = pack.store.path() / "kaa_Cyrl.gguf.enc";
    fs::rename(module, pack.store.path() / "aside");
    // Loading succeeds with the module moved aside; its absence shows only when a chunk asks for
    // that language.
    auto engine = *OfflineEngine::load(key, pack.store.path(), 1, 1, 1, "native");
    auto& rt = Runtime::shared();
    EXPECT_EQ(rt.block_on(engine->translate_chunk("Salom.", "uzn_Latn", "kaa", {})).error().text(),
              "the offline language pack kaa_Cyrl is not installed");
    // A language the model does not have gives a different error from one whose pack is merely not
    // installed.
    EXPECT_EQ(rt.block_on(engine->translate_chunk("Salom.", "uzn_Latn", "ru", {})).error().text(),
              "configuration error: the offline model has no language ru");
    // Once the pack is there, the same engine adds it.
    fs::rename(pack.store.path() / "aside", module);
    EXPECT_TRUE(rt.block_on(engine->translate_chunk("Salom.", "uzn_Latn", "kaa", {})));
}

TEST(OfflineEngine, ConcurrentChunksIntoANewLanguageAddItsModuleOnce) {
    InstalledPack pack;
    auto engine = *OfflineEngine::load(key, pack.store.path(), 1, 1, 1, "native");
    std::vector<std::thread> threads;
    // The threads only count successes in an atomic, and the one expectation runs after the joins,
    // when no thread can still touch engine or ok.
    std::atomic<int> ok = 0;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (Runtime::shared().block_on(engine->translate_chunk("Salom.", "uzn_Latn", "kaa", {})))
                ++ok;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), 4);
}

} // namespace
} // namespace core::offline
