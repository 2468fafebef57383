#include "core/fonts/font_catalog.hpp"

#include <filesystem>

#include <gtest/gtest.h>

namespace core::fonts {
namespace {

// sfnt files start with version 1.0 (TrueType outlines).
bool is_truetype(std::span<const std::byte> bytes) {
    return bytes.size() > 12 && bytes[0] == std::byte{0} && bytes[1] == std::byte{1} && bytes[2] == std::byte{0} &&
           bytes[3] == std::byte{0};
}

struct BundledCase {
    const char* label;
    int family;
    bool bold, italic;
    std::string_view name;
    const char* file;
};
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
    EXPECT_EQ(face.bytes.size(), std::filesystem::file_size(std::filesystem::path("/usr/share/fonts/truetype/noto") / c.file));
}
INSTANTIATE_TEST_SUITE_P(Fonts, Bundled, testing::ValuesIn(bundled_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FontCatalog, BuiltinFamiliesByNameAndSyntheticItalic) {
    auto catalog = FontCatalog::builtin_only();
    Face serif = catalog.face("noto serif", false, true);
    EXPECT_EQ(serif.family, "Noto Serif");
    EXPECT_TRUE(serif.italic);
    EXPECT_FALSE(serif.synthetic_italic);
    Face mono = catalog.face("Noto Sans Mono", true, true);
    EXPECT_TRUE(mono.synthetic_italic);
    EXPECT_EQ(mono.key(), "Noto Sans Mono|1|0|0");
    // One copy of the bytes per face, shared by every answer.
    EXPECT_EQ(catalog.face("Noto Sans Mono", true, false).data, mono.data);
}

TEST(FontCatalog, UnknownNamesFallBackToTheGuessedGenericFace) {
    auto catalog = FontCatalog::builtin_only();
    EXPECT_EQ(catalog.face("Courier New", false, false).family, "Noto Sans Mono");
    EXPECT_EQ(catalog.face("Times New Roman", false, false).family, "Noto Serif");
    EXPECT_EQ(catalog.face("Liberation Sans Narrow", false, false).family, "Noto Sans");
    EXPECT_EQ(catalog.face(std::nullopt, false, false).family, "Noto Sans");
}

TEST(FontCatalog, SystemFacesMatchFamilyWeightAndSlant) {
    const auto& catalog = FontCatalog::shared();
    Face bold = catalog.face("DejaVu Sans", true, false);
    ASSERT_EQ(bold.family, "DejaVu Sans"); // fonts-dejavu-core is installed by setup
    EXPECT_TRUE(bold.bold);
    EXPECT_FALSE(bold.italic);
    EXPECT_TRUE(is_truetype(*bold.data));
    Face oblique = catalog.face("DejaVu Sans", false, true);
    EXPECT_TRUE(oblique.italic);
    EXPECT_FALSE(oblique.synthetic_italic);
    EXPECT_NE(oblique.key(), bold.key());
}

TEST(FontCatalog, FamiliesListBuiltinsFirstThenSortedWithoutRepeats) {
    auto families = FontCatalog::shared().families();
    ASSERT_GE(families.size(), 4u);
    EXPECT_EQ(families[0], "Noto Sans");
    EXPECT_EQ(families[1], "Noto Serif");
    EXPECT_EQ(families[2], "Noto Sans Mono");
    EXPECT_TRUE(std::is_sorted(families.begin() + 3, families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin() + 3, families.end()), families.end());
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

} // namespace
} // namespace core::fonts
