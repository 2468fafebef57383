/*
 * Checks how a requested font name, weight and slant become a face with font data. Bundled Noto
 * faces are the base; a catalog made with builtin_only knows just these, while the shared one also
 * offers the fonts installed on the machine. A name that can't be found leads to a face with
 * matching metrics or to a generic guess. Several tests compare sizes with files under
 * /usr/share/fonts, so they need those font packages.
 */
#include "core/fonts/font_catalog.hpp"

#include <filesystem>

#include <gtest/gtest.h>

namespace core::fonts {
namespace {

// sfnt files start with version 1.0 (TrueType outlines).
bool is_truetype(std::span<const std::byte> bytes) {
    // The size is tested first, so the four reads stay in bounds. The bytes 00 01 00 00 are
    // version 1.0 in big endian; fonts with CFF outlines start with OTTO and fail here.
    return bytes.size() > 12 && bytes[0] == std::byte{0} && bytes[1] == std::byte{1} && bytes[2] == std::byte{0} &&
           bytes[3] == std::byte{0};
}

// `family` is the number passed to bundled, and `name` the family it must report.
struct BundledCase {
    const char* label;
    int family;
    bool bold, italic;
    std::string_view name;
    const char* file;
};
// Bold is served by the SemiBold cut. The mono family has no italic file, so the upright one is
// given, and a number outside the known ones, such as 7, falls back to sans.
const BundledCase bundled_cases[] = {
    {"sans", 0, false, false, "Noto Sans", "NotoSans-Regular.ttf"},
    {"sans_bold", 0, true, false, "Noto Sans", "NotoSans-SemiBold.ttf"},
    {"sans_bold_italic", 0, true, true, "Noto Sans", "NotoSans-SemiBoldItalic.ttf"},
    {"serif_italic", 1, false, true, "Noto Serif", "NotoSerif-Italic.ttf"},
    {"mono_italic_is_upright", 2, false, true, "Noto Sans Mono", "NotoSansMono-Regular.ttf"},
    {"unknown_number_is_sans", 7, false, false, "Noto Sans", "NotoSans-Regular.ttf"},
};
class Bundled : public testing::TestWithParam<BundledCase> {};
TEST_P(Bundled, GivesTheLinkedNotoFile) {
    const auto& c = GetParam();
    BundledFace face = bundled(c.family, c.bold, c.italic);
    EXPECT_EQ(face.family, c.name);
    EXPECT_TRUE(is_truetype(face.bytes));
    // Equal size stands in for equal content: it tells the cuts apart without reading the
    // installed file.
    EXPECT_EQ(face.bytes.size(), std::filesystem::file_size(std::filesystem::path("/usr/share/fonts/truetype/noto") / c.file));
}
INSTANTIATE_TEST_SUITE_P(Fonts, Bundled, testing::ValuesIn(bundled_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FontCatalog, BuiltinFamiliesByNameAndSyntheticItalic) {
    auto catalog = FontCatalog::builtin_only();
    // The lower-case name shows that the lookup ignores case, while the answer carries the proper
    // spelling.
    Face serif = catalog.face("noto serif", false, true);
    EXPECT_EQ(serif.family, "Noto Serif");
    EXPECT_TRUE(serif.italic);
    EXPECT_FALSE(serif.synthetic_italic);
    Face mono = catalog.face("Noto Sans Mono", true, true);
    // Without an italic cut the upright data is returned with this flag set, so the slant is left
    // to whoever draws the text.
    EXPECT_TRUE(mono.synthetic_italic);
    // Bold and italic were both asked for, yet the synthetic slant does not show in the key.
    EXPECT_EQ(mono.key(), "Noto Sans Mono|1|0|0");
    // One copy of the bytes per face, shared by every answer.
    EXPECT_EQ(catalog.face("Noto Sans Mono", true, false).data, mono.data);
}

TEST(FontCatalog, UnknownNamesFallBackToTheGuessedGenericFace) {
    auto catalog = FontCatalog::builtin_only();
    // No system fonts are loaded here, so the family is judged by the name alone: Courier leads to
    // mono, Times to serif, and a missing name to sans.
    EXPECT_EQ(catalog.face("Courier New", false, false).family, "Noto Sans Mono");
    EXPECT_EQ(catalog.face("Times New Roman", false, false).family, "Noto Serif");
    EXPECT_EQ(catalog.face("Liberation Sans Narrow", false, false).family, "Noto Sans");
    EXPECT_EQ(catalog.face(std::nullopt, false, false).family, "Noto Sans");
}

TEST(FontCatalog, SystemFacesMatchFamilyWeightAndSlant) {
    const auto& catalog = FontCatalog::shared();
    Face bold = catalog.face("DejaVu Sans", true, false);
    // Stops the test if the font is missing, since the checks below would then describe a fallback
    // face.
    ASSERT_EQ(bold.family, "DejaVu Sans"); // fonts-dejavu-core is installed by setup
    EXPECT_TRUE(bold.bold);
    EXPECT_FALSE(bold.italic);
    EXPECT_TRUE(is_truetype(*bold.data));
    Face oblique = catalog.face("DejaVu Sans", false, true);
    // The oblique cut of DejaVu counts as a real italic, so nothing has to be synthesised.
    EXPECT_TRUE(oblique.italic);
    EXPECT_FALSE(oblique.synthetic_italic);
    EXPECT_NE(oblique.key(), bold.key());
}

// Documents name office fonts this machine lacks; faces with their metrics keep the line breaks.
TEST(FontCatalog, MissingOfficeFontsGetMetricCompatibleFaces) {
    const auto& catalog = FontCatalog::shared();
    struct Case {
        const char* asked;
        bool bold;
        const char* family;
    };
    // Calibri maps to Carlito, Cambria to Caladea, and Arial and Helvetica to Liberation Sans. The
    // two names with "Missing" have no such partner and show the last step: the word Serif picks
    // Noto Serif, otherwise Noto Sans is used.
    for (const auto& c : {Case{"Calibri", false, "Carlito"}, Case{"Calibri", true, "Carlito"},
                          Case{"Cambria", false, "Caladea"}, Case{"Arial", true, "Liberation Sans"},
                          Case{"Helvetica", false, "Liberation Sans"}, Case{"Times New Roman", false, "Liberation Serif"},
                          Case{"Courier New", false, "Liberation Mono"}, Case{"Segoe UI Missing", false, "Noto Sans"},
                          Case{"Georgia Missing Serif", false, "Noto Serif"}}) {
        Face face = catalog.face(c.asked, c.bold, false);
        EXPECT_EQ(face.family, c.family) << c.asked;
        // The substitute must keep the weight that was asked for, not just the family.
        EXPECT_EQ(face.bold, c.bold) << c.asked;
    }
}

TEST(FontCatalog, NormalWidthComesBeforeCondensedCuts) {
    const auto& catalog = FontCatalog::shared();
    for (const char* family : {"Noto Sans Georgian", "Noto Sans Hebrew"}) {
        Face face = catalog.face(family, false, false);
        ASSERT_EQ(face.family, family);
        std::string file = std::string("/usr/share/fonts/truetype/noto/") +
                           (std::string_view(family) == "Noto Sans Georgian" ? "NotoSansGeorgian" : "NotoSansHebrew") +
                           "-Regular.ttf";
        // The condensed cuts share the family name, so the file size is what shows that the
        // regular file was chosen.
        EXPECT_EQ(face.data->size(), std::filesystem::file_size(file)) << family;
    }
}

TEST(FontCatalog, CoveringFindsAFaceWithEveryCharacter) {
    const auto& catalog = FontCatalog::shared();
    // The strings are UTF-32, so one element is one code point, even for the emoji, which lies
    // beyond U+FFFF.
    for (std::u32string chars : {std::u32string(U"世界"), std::u32string(U"العربية"), std::u32string(U"שלום"),
                                 std::u32string(U"ქართ"), std::u32string(U"हिन्दी"), std::u32string(U"∨→"),
                                 std::u32string(U"😀")}) {
        auto face = catalog.covering(chars, Generic::Sans, false, false);
        ASSERT_TRUE(face) << chars.size();
        EXPECT_FALSE(face->family.empty());
    }
    EXPECT_FALSE(catalog.covering(U"\U000F0000", Generic::Sans, false, false)); // private use: no face
    // The bundled faces have no Chinese characters, so without system fonts the answer must be
    // empty rather than a face lacking the character.
    EXPECT_FALSE(FontCatalog::builtin_only().covering(U"世", Generic::Sans, false, false));
}

TEST(FontCatalog, FamiliesListBuiltinsFirstThenSortedWithoutRepeats) {
    auto families = FontCatalog::shared().families();
    // Guarantees that the fixed positions and the iterators at begin() + 3 below are valid, and
    // that at least one system family follows the three bundled ones.
    ASSERT_GE(families.size(), 4u);
    EXPECT_EQ(families[0], "Noto Sans");
    EXPECT_EQ(families[1], "Noto Serif");
    EXPECT_EQ(families[2], "Noto Sans Mono");
    // The first three keep their own order and are left out of the sort check; Noto Serif before
    // Noto Sans Mono would break it.
    EXPECT_TRUE(std::is_sorted(families.begin() + 3, families.end()));
    // Comparing neighbours is enough to find repeats, because the range has just been shown to be
    // sorted.
    EXPECT_EQ(std::adjacent_find(families.begin() + 3, families.end()), families.end());
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

} // namespace
} // namespace core::fonts
