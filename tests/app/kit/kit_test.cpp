/*
 * Checks the parts of Kit that answer without running a long job: the OCR choice and fair-use
 * rules derived from settings, the search for a PDFium library, the model store, and the state
 * that copies of a Kit share. The fair-use tests then drive FairUse directly, where limiters and
 * guarded engines draw on the windows and automation flag of the FairUse that made them. Times are
 * passed in by hand there, so the limiter results do not depend on how fast the test runs.
 */
#include "app/kit/kit.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "app/recommend/recommend.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::kit {
namespace {

// The model store test dereferences the parsed key unchecked, so this must stay a string that
// from_hex accepts.
const char* const test_key = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

Kit kit_in(const test_support::TempDir& dir) {
    Kit kit;
    kit.paths = core::paths::AppPaths::rooted(dir / "data", dir / "config", dir / "cache");
    kit.settings = core::config::Settings::defaults();
    return kit;
}

// The folders come first because ofstream does not create them. The file has the right name but
// the wrong content when it stands in for a library.
void touch(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(OcrChoice, TakesTheConfiguredLanguagesElseThoseRecommendedForTheInterface) {
    auto settings = core::config::Settings::defaults();
    settings.ui_language = "ru";
    settings.ocr.languages.clear();
    std::string_view ru = "ru";
    // The expected list is computed rather than spelled out, so it follows changes to the
    // recommendations; the check below keeps two empty lists from passing as equal. The span only
    // refers to ru, which therefore has to be a named variable.
    auto recommended = recommend::recommended_ocr(std::span<const std::string_view>(&ru, 1));
    ASSERT_FALSE(recommended.empty());
    EXPECT_EQ(OcrChoice::from_settings(settings).languages, recommended);

    settings.ocr.languages = {"uzb", "eng"};
    settings.ocr.variant = "fast";
    settings.ocr.dpi = 200;
    EXPECT_EQ(OcrChoice::from_settings(settings), (OcrChoice{{"uzb", "eng"}, "fast", 200}));
}

// The first rule follows fair_chars_per_minute and the last chunk_chars, so setting them to 7 and
// 3 changes those two numbers and leaves the middle ones alone.
TEST(Kit, FairRulesComeFromTheOfflineAndTranslateSettings) {
    test_support::TempDir dir;
    auto kit = kit_in(dir);
    EXPECT_EQ(kit.fair_rules(), (FairRules{30000, 2000000, 5, 1800}));
    kit.settings.offline.fair_chars_per_minute = 7;
    kit.settings.translate.chunk_chars = 3;
    EXPECT_EQ(kit.fair_rules(), (FairRules{7, 2000000, 5, 3}));
}

// The order is resources, data, setup, and a file with the right name but other content is passed
// over: {o, p, n} gives data. Each case has its own TempDir, so no library carries over.
TEST(Kit, PdfiumFolderIsTheFirstThatHoldsThePinnedLibrary) {
    const std::string library(core::pdf::pdfium_library_name());
    enum class Held : std::uint8_t { None, Pinned, Other };
    struct Case {
        Held resources, data, setup;
        std::optional<std::string> expected; // "resources", "data" or "setup"
    };
    const Held n = Held::None, p = Held::Pinned, o = Held::Other;
    for (auto [resources, data, setup, expected] :
         {Case{p, p, p, "resources"}, Case{n, p, p, "data"}, Case{p, n, n, "resources"}, Case{n, n, p, "setup"},
          Case{o, o, p, "setup"}, Case{o, p, n, "data"}, Case{n, n, n, std::nullopt}, Case{o, o, o, std::nullopt}}) {
        test_support::TempDir dir;
        auto kit = kit_in(dir);
        kit.setup_pdfium = dir / "prefix" / "pdfium";
        const std::pair<Held, std::filesystem::path> folders[] = {
            {resources, kit.paths.bundled_pdfium()}, {data, kit.paths.pdfium()}, {setup, kit.setup_pdfium}};
        for (const auto& [held, folder] : folders) {
            if (held == Held::Other)
                touch(folder / library);
            if (held == Held::Pinned) {
                std::filesystem::create_directories(folder);
                std::filesystem::copy_file(RAVILO_PDFIUM_LIBRARY, folder / library);
            }
        }
        std::optional<std::filesystem::path> want;
        if (expected)
            want = *expected == "resources" ? kit.paths.bundled_pdfium()
                   : *expected == "data"    ? kit.paths.pdfium()
                                            : kit.setup_pdfium;
        // On failure the three digits name the case, with None 0, Pinned 1 and Other 2: 221 is {o,
        // o, p}.
        EXPECT_EQ(kit.pdfium_dir(), want) << int(resources) << int(data) << int(setup);
    }
}

// The same kit is asked twice, so the second answer must reflect the file's present content and
// not repeat the earlier success.
TEST(Kit, PdfiumFolderFollowsAReplacedLibrary) {
    test_support::TempDir dir;
    auto kit = kit_in(dir);
    kit.setup_pdfium.clear();
    const auto file = kit.paths.pdfium() / core::pdf::pdfium_library_name();
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(RAVILO_PDFIUM_LIBRARY, file);
    EXPECT_EQ(kit.pdfium_dir(), kit.paths.pdfium());
    std::ofstream(file, std::ios::app) << "tampered";
    EXPECT_EQ(kit.pdfium_dir(), std::nullopt);
}

TEST(Kit, ModelStoreNeedsAKeyAndHonoursTheModelFolder) {
    test_support::TempDir dir;
    auto kit = kit_in(dir);
    auto missing = kit.model_store();
    ASSERT_FALSE(missing);
    const auto no_key = core::CoreError::config("this build carries no offline model key");
    EXPECT_EQ(missing.error(), no_key);
    EXPECT_EQ(kit.remove_offline_language("uz").error(), no_key);

    kit.model_key = *core::model_crypto::ModelKey::from_hex(test_key);
    EXPECT_EQ(kit.model_store()->folder(), kit.paths.offline());
    kit.settings.offline.model_dir = (dir / "packs").string();
    EXPECT_EQ(kit.model_store()->folder(), dir / "packs");
}

TEST(Kit, CopiesShareTheHandles) {
    test_support::TempDir dir;
    auto kit = kit_in(dir);
    Kit copy = kit;
    copy.fair_use.set_automation(true);
    EXPECT_TRUE(kit.fair_use.automation());
    kit.connectivity.mark_offline(core::hybrid::Clock::now());
    EXPECT_TRUE(copy.connectivity.is_offline());
}

using Clock = core::offline::FairUseLimiter::Clock;

// Counts what reaches the guarded engine.
class Echo final : public core::translate::TranslationEngine {
public:
    core::Result<std::vector<core::translate::Language>> languages() const override { return {}; }
    // Admits any request, so a refusal seen through a guard comes from the guard itself.
    core::Result<void> admit(std::uint64_t, std::string_view, std::string_view) const override { return {}; }
    core::runtime::Task<core::Result<std::string>> translate_chunk(std::string text, std::string, std::string,
                                                                   core::CancelToken) const override {
        co_return text;
    }
};

// One time t serves every limiter call, so no charge ages out of the minute. With 20 used and a
// limit of 25, 6 more is refused and 5 fits exactly; check(1) would then need 26. Only that charge
// of 5 counts as suspected, and reading the count resets it. With the flag off the limit is 100
// again, which 25 + 75 just reaches.
TEST(FairUse, AutomationDividesTheLimitsAndCountsItsCharges) {
    FairUse fair;
    FairRules rules{100, 1000, 4, 10};
    auto limiter = fair.limiter(rules);
    auto t = Clock::now();
    EXPECT_TRUE(limiter.take(20, t));
    EXPECT_EQ(fair.take_suspected(), 0u);

    fair.set_automation(true);
    // 100 / 4 = 25 per minute while suspected: 20 are used already.
    EXPECT_EQ(limiter.take(6, t).error().text(), "too many offline translations in a minute");
    EXPECT_TRUE(limiter.take(5, t));
    EXPECT_TRUE(fair.limiter(rules).check(0, t)); // another guard over the same windows
    EXPECT_FALSE(fair.limiter(rules).check(1, t));
    EXPECT_EQ(fair.take_suspected(), 1u); // the refused charge is not counted
    EXPECT_EQ(fair.take_suspected(), 0u);

    fair.set_automation(false);
    EXPECT_TRUE(limiter.take(75, t));

    // A divisor of 0 counts as 1.
    FairUse other;
    other.set_automation(true);
    EXPECT_TRUE(other.limiter(FairRules{10, 10, 0, 0}).take(10, t));
}

// Admission weighs the first chunk against the minute and the whole request against the day. So
// 50000 characters pass a limit of 30000 a minute because the first chunk is 1800, while 2000001
// exceeds the day by one. A chunk size of 0 means no splitting, and the full 50000 is then weighed
// against the minute.
TEST(FairUse, AdmitsALongRequestWhoseFirstChunkFitsTheMinute) {
    FairUse fair;
    auto engine = fair.guard(std::make_shared<Echo>(), FairRules{30000, 2000000, 5, 1800});
    EXPECT_TRUE(engine->admit(50000, "uz", "en"));
    EXPECT_EQ(engine->admit(2000001, "uz", "en").error().text(),
              "the daily fair-use volume for offline translation is used up");
    auto unbounded = fair.guard(std::make_shared<Echo>(), FairRules{30000, 2000000, 5, 0});
    EXPECT_FALSE(unbounded->admit(50000, "uz", "en"));
}

} // namespace
} // namespace app::kit
