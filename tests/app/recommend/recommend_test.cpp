#include "app/recommend/recommend.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace app::recommend {
namespace {

using Codes = std::vector<std::string_view>;
using Models = std::vector<std::string>;

TEST(RecommendedOcr, RowsInOrderThenAlways) {
    struct Case {
        Codes codes;
        Models models;
    };
    const Case cases[] = {
        {{}, {"eng"}},
        {{"ru", "uz"}, {"rus", "uzb", "uzb_cyrl", "eng"}},
        {{"uz", "uz"}, {"uzb", "uzb_cyrl", "eng"}},
        {{"", "en"}, {"eng"}},
        {{"kaa"}, {"kaa_Latn", "kaa_cyrl", "eng"}},
        {{"tk", "tr"}, {"tur", "eng"}},
        {{"zh", "ja", "ko", "hi"}, {"chi_sim", "jpn", "kor", "hin", "eng"}},
        // Only the table's codes, exactly as written, are keys.
        {{"RU", "uz-Latn", "uz_UZ", "ru-RU", "Uz"}, {"eng"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recommended_ocr(c.codes), c.models) << (c.codes.empty() ? "(none)" : c.codes.front());
}

TEST(RecommendedOcr, BuiltInTableIsComplete) {
    auto table = parse_table(builtin_table());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->always, Models{"eng"});
    EXPECT_EQ(table->locales.size(), 23u);
    EXPECT_EQ(builtin_table().size(), 361u);
}

TEST(RecommendedOcr, TableThatDoesNotParseRecommendsNothing) {
    const char* broken[] = {
        "always = [\"eng\"]\n",                       // no locales
        "[locales]\nru = [\"rus\"]\n",                // no always
        "always = \"eng\"\n[locales]\n",              // wrong type
        "always = [\"eng\"]\n[locales]\nru = [1]\n",  // wrong item type
        "always = [\"eng\"\n",                        // syntax
    };
    const Codes ru{"ru"};
    for (const char* text : broken)
        EXPECT_TRUE(recommended_ocr(ru, text).empty()) << text;
    EXPECT_EQ(recommended_ocr(ru, "always = []\n[locales]\nru = [\"rus\", \"rus\"]\n"), Models{"rus"});
}

} // namespace
} // namespace app::recommend
