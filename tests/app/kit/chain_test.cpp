/*
 * Tests how a kit builds a translator from its settings, its key and the packs installed on disk.
 * The fixture installs a tiny release in a temporary folder with offline translation on; each test
 * then changes a setting, the key or the files and asks for a translator. The loaded engine sits
 * in a cache slot that copies of the kit share, and looking into that slot shows whether an engine
 * was loaded, reused or dropped.
 */
#include <thread>

#include <gtest/gtest.h>

#include "app/kit/kit.hpp"
#include "tests/core/offline/tiny_release.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::kit {
namespace {

// The release is built with this key and the kit gets the same one, so the two must stay equal for
// the packs to load.
const auto key = *core::model_crypto::ModelKey::from_hex(std::string(64, '7'));

// A kit with offline translation on over a store holding the tiny release.
struct OfflineKit {
    // Declared first and so destroyed last, after the kit whose paths point into it.
    test_support::TempDir dir;
    core::offline::fixtures::TinyRelease release{key};
    Kit kit;

    OfflineKit() {
        kit.paths = core::paths::AppPaths::rooted(dir / "data", dir / "config", dir / "cache");
        kit.settings = core::config::Settings::defaults();
        kit.settings.offline.enabled = true;
        kit.settings.offline.force = true;
        kit.settings.offline.beam = 1;
        kit.settings.offline.batch = 2;
        kit.settings.translate.base_url = "http://127.0.0.1:9"; // nothing answers there
        kit.model_key = key;
        // The folder comes from kit.paths, so the paths must be set before it is created, and it
        // must exist before the release is installed.
        std::filesystem::create_directories(kit.paths.offline());
        release.install(kit.paths.offline());
    }
    // Gives null when nothing is loaded. A caller that keeps the result holds one more reference
    // to the engine, which matters where references are counted.
    core::translate::SharedEngine cached() const {
        auto slot = kit.engine_cache.slot();
        return slot.entry() ? slot.entry()->second : nullptr;
    }
};

TEST(TranslatorChain, OfflineOffIsTheOnlineClientWithItsSourceKnownAtOnce) {
    OfflineKit fixture;
    fixture.kit.settings.offline.enabled = false;
    // An offline load without a key fails, so success here also shows that the offline path was
    // not taken.
    fixture.kit.model_key.reset();
    auto chain = fixture.kit.translator_with_source(core::JobContext::silent());
    ASSERT_TRUE(chain) << chain.error().text();
    // Read before any translation has run: with offline off, the source does not depend on a first
    // reply.
    EXPECT_EQ(chain->second.get(), core::hybrid::Source(core::hybrid::Online{}));
    EXPECT_EQ(fixture.cached(), nullptr);
}

TEST(TranslatorChain, OfflineFailuresNeverFallBackToTheOnlineClient) {
    const auto no_key = core::CoreError::config("this build carries no offline model key");
    const auto not_installed = core::CoreError::model(core::ModelGap{core::ModelGap::Core{}});
    struct Case {
        const char* name;
        bool with_key, installed;
        core::CoreError expected;
    };
    // The middle row fixes the order of the checks: with both the key and the packs missing, the
    // key is what gets reported.
    for (const auto& c : {Case{"enciphered pack, no key", false, true, no_key}, Case{"nothing, no key", false, false, no_key},
                          Case{"key, nothing installed", true, false, not_installed}}) {
        OfflineKit fixture;
        if (!c.with_key)
            fixture.kit.model_key.reset();
        if (!c.installed)
            std::filesystem::remove_all(fixture.kit.paths.offline());
        auto chain = fixture.kit.translator(core::JobContext::silent());
        ASSERT_FALSE(chain) << c.name;
        EXPECT_EQ(chain.error(), c.expected) << c.name;
        // A failed load must leave the slot empty, or a later job could pick up a broken entry.
        EXPECT_EQ(fixture.cached(), nullptr) << c.name;
    }
}

TEST(TranslatorChain, ConcurrentJobsLoadTheModelOnceAndANewBeamLoadsItAgain) {
    OfflineKit fixture;
    constexpr int jobs = 8;
    // Each thread writes only the element at its own index, so these vectors need no lock.
    std::vector<std::optional<core::translate::TranslateClient>> clients(jobs);
    std::vector<std::string> errors(jobs);
    {
        // Leaving this block joins the threads, so every element is written before it is read
        // below.
        std::vector<std::jthread> threads;
        for (int i = 0; i < jobs; ++i)
            threads.emplace_back([&, i, kit = fixture.kit] {
                auto client = kit.translator(core::JobContext::silent());
                if (client)
                    clients[i] = std::move(*client);
                else
                    errors[i] = client.error().text();
            });
    }
    for (int i = 0; i < jobs; ++i)
        ASSERT_TRUE(clients[i]) << errors[i];
    // With eight jobs the count checked below is 10: one reference in the slot, one here and one
    // in each of the eight clients.
    auto first = fixture.cached();
    ASSERT_NE(first, nullptr);
    // The slot, this test and every job's chain share the one engine: a
    // second load would have replaced it in the slot and left some job on its own.
    EXPECT_EQ(first.use_count(), 2 + jobs);

    auto chain = fixture.kit.translator_with_source(core::JobContext::silent());
    ASSERT_TRUE(chain) << chain.error().text();
    // Asking again with unchanged settings must find the same engine in the slot.
    EXPECT_EQ(fixture.cached(), first);
    auto translated = core::runtime::Runtime::shared().block_on(chain->first.translate("Salom dunyo.", "uzn_Latn", "kaa"));
    ASSERT_TRUE(translated) << translated.error().text();
    EXPECT_EQ(chain->second.get(), core::hybrid::Source(core::hybrid::Offline{"Tiny"}));

    // Goes from 1 to 2. The cached engine no longer fits the settings, so the next request has to
    // load another.
    fixture.kit.settings.offline.beam = 2;
    ASSERT_TRUE(fixture.kit.translator(core::JobContext::silent()));
    auto second = fixture.cached();
    // The first engine is still held by this test, so a new one cannot land at its address and
    // pass for the same.
    EXPECT_NE(second, first);
    EXPECT_NE(second, nullptr);
}

TEST(TranslatorChain, OfflineTranslationsAreHeldToTheSharedFairUseLimits) {
    OfflineKit fixture;
    // Room for the first text of 12 characters, but not for both.
    fixture.kit.settings.offline.fair_chars_per_minute = 20;
    auto& rt = core::runtime::Runtime::shared();
    auto first = fixture.kit.translator(core::JobContext::silent());
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_TRUE(rt.block_on(first->translate("Salom dunyo.", "uzn_Latn", "kaa"))); // 12 characters

    // Another job's chain counts against the same minute.
    auto second = fixture.kit.translator(core::JobContext::silent());
    ASSERT_TRUE(second) << second.error().text();
    // These 18 characters would fit in 20 on their own. Together with the 12 already used they
    // make 30, so the refusal proves that both chains share one count.
    auto refused = rt.block_on(second->translate("Kitob stol ustida.", "uzn_Latn", "kaa"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), core::CoreError::fair_use(core::FairLimit::Minute));
}

TEST(TranslatorChain, RemovingALanguageDropsTheCachedEngineOnlyWhenItWorked) {
    OfflineKit fixture;
    ASSERT_TRUE(fixture.kit.translator(core::JobContext::silent()));
    ASSERT_NE(fixture.cached(), nullptr);

    // No such pack exists in the release, so the removal fails and the loaded engine must stay
    // usable.
    auto refused = fixture.kit.remove_offline_language("xx_Xxxx");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), core::CoreError::model(core::ModelGap{core::ModelGap::Language{"xx_Xxxx"}}));
    EXPECT_NE(fixture.cached(), nullptr);

    auto freed = fixture.kit.remove_offline_language("kaa_Cyrl");
    ASSERT_TRUE(freed) << freed.error().text();
    EXPECT_GT(*freed, 0u);
    // After a removal that worked, the next translator has to load from the packs that remain.
    EXPECT_EQ(fixture.cached(), nullptr);
}

TEST(TranslatorChain, ModelSelectionIsTheDefaultsThenTheRequestedPacks) {
    OfflineKit fixture;
    auto manifest = *core::offline::ModelManifest::parse(fixture.release.manifest);
    struct Case {
        std::vector<std::string> defaults, requested, expected;
    };
    // Defaults come first in their own order, then requested packs not yet listed. In the third
    // row rus_Cyrl and deu_Latn match no pack in this manifest and drop out, and the doubled
    // uzn_Latn is kept once.
    for (const auto& c : {
             Case{{"kaa_Cyrl"}, {}, {"kaa_Cyrl"}},
             Case{{"kaa_Cyrl"}, {"uzn_Latn", "kaa_Cyrl"}, {"kaa_Cyrl", "uzn_Latn"}},
             Case{{"rus_Cyrl"}, {"deu_Latn", "uzn_Latn", "uzn_Latn"}, {"uzn_Latn"}},
             Case{{"uzn_Latn", "kaa_Cyrl"}, {}, {"uzn_Latn", "kaa_Cyrl"}},
             Case{{"uz", "ru"}, {"kaa_Cyrl"}, {"uzn_Latn", "kaa_Cyrl"}}, // the settings' catalog codes
         }) {
        fixture.kit.settings.offline.default_languages = c.defaults;
        EXPECT_EQ(fixture.kit.model_selection(manifest, c.requested), c.expected);
    }
}

} // namespace
} // namespace app::kit
