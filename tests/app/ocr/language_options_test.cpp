/*
 * Tests the language list behind the OCR options: its order, its search, the toggling of a
 * selection and the choice of what to download. Language data is faked with small files in a
 * temporary directory, because the list only needs to find them by variant and code. The other
 * functions are checked on options built by hand.
 */
#include "app/ocr_options/language_options.hpp"

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace app::widgets::ocr_options {
namespace {

using core::tessdata::ModelManager;

// Creates variant/code.traineddata with dummy content. The stream is a temporary, so the file is
// closed before the function returns.
void install(const std::filesystem::path& tessdata, std::string_view variant, std::string_view code) {
    std::filesystem::create_directories(tessdata / variant);
    std::ofstream(tessdata / variant / (std::string(code) + ".traineddata")) << "data";
}

std::vector<std::string> codes(const std::vector<LanguageOption>& options, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count && i < options.size(); ++i)
        out.push_back(options[i].code);
    return out;
}

TEST(LanguageOptions, FirstCodesLeadOnceAndInstalledDataIsFoundInAnyVariant) {
    test_support::TempDir dir;
    auto tessdata = dir.path() / "tessdata";
    install(tessdata, "fast", "uzb");
    install(tessdata, "custom", "myown");
    ModelManager manager(tessdata, {});
    // Mixes the cases the list must sort out: a repeated code, "myown" which exists only on disk,
    // and "nosuch" which is neither in the catalog nor on disk.
    std::vector<std::string> first{"uzb_cyrl", "uzb", "uzb_cyrl", "myown", "nosuch", "eng"};
    auto options = list_options(manager, "best", first);
    ASSERT_TRUE(options) << options.error().text();
    // A code the catalog lacks is kept only when its data is on disk.
    EXPECT_EQ(codes(*options, 4), (std::vector<std::string>{"uzb_cyrl", "uzb", "myown", "eng"}));
    EXPECT_TRUE((*options)[1].installed) << "the fast copy serves a best request, as ensure does";
    EXPECT_FALSE((*options)[0].installed);
    // With no catalog entry to name it, the code serves as the name.
    EXPECT_EQ((*options)[2].name, "myown");
    EXPECT_TRUE((*options)[3].preferred);
    // Index 3 holds the last of the requested codes, so index 4 is the first of the rest and not
    // preferred.
    EXPECT_FALSE((*options)[4].preferred);
    // Every catalog language appears once.
    std::set<std::string> seen;
    for (const auto& option : *options)
        EXPECT_TRUE(seen.insert(option.code).second) << option.code;
    EXPECT_TRUE(seen.contains("kaa_Latn"));
    EXPECT_TRUE(seen.contains("deu"));
}

TEST(LanguageOptions, QuickPickKeysAreTheCodesLowerCased) {
    std::vector<std::string> keys;
    for (auto code : quick_picks)
        keys.push_back(quick_pick_key(code));
    EXPECT_EQ(keys, (std::vector<std::string>{"ocr_start.kaa_latn", "ocr_start.kaa_cyrl", "ocr_start.uzb",
                                              "ocr_start.uzb_cyrl", "ocr_start.rus", "ocr_start.eng"}));
}

TEST(LanguageOptions, SearchToggleAndDownloads) {
    LanguageOption german{"deu", "German", "Latin", true, false};
    // Blanks around the query and letter case are ignored, and a blank query matches. "DE" hits
    // through the code, as the name German does not contain it; "deux" is longer than the code and
    // misses.
    struct Case {
        std::string_view query;
        bool hit;
    } cases[] = {{"", true}, {"  ", true}, {"germ", true}, {"GERMAN", true}, {" deu ", true},
                 {"DE", true}, {"french", false}, {"deux", false}};
    for (const auto& c : cases)
        EXPECT_EQ(matches(german, c.query), c.hit) << c.query;

    // A new code goes to the end and a present one is removed, leaving the others in order: uzb,
    // then uzb eng rus, then eng rus.
    std::vector<std::string> selected{"uzb"};
    toggle(selected, "eng");
    toggle(selected, "rus");
    toggle(selected, "uzb");
    EXPECT_EQ(selected, (std::vector<std::string>{"eng", "rus"}));

    std::vector<LanguageOption> options{{"eng", "English", "Latin", true, true}, {"rus", "Russian", "", false, true}};
    // rus is listed without data and kaa_Latn is not in the options at all; both count as missing,
    // in the order chosen.
    std::vector<std::string> chosen{"eng", "rus", "kaa_Latn"};
    EXPECT_EQ(to_download(options, chosen), (std::vector<std::string>{"rus", "kaa_Latn"}));
}

} // namespace
} // namespace app::widgets::ocr_options
