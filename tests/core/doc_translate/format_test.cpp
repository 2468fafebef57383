/*
 * Checks how file names map to document formats and how package parts are numbered, ordered and
 * named, using plain strings without touching the disk.
 */
#include "core/doc_translate/format.hpp"

#include <gtest/gtest.h>

namespace core::doc_translate::format {
namespace {

TEST(DocFormat, RecognisesPackageAndLegacyExtensions) {
    EXPECT_EQ(from_path("Hisobot.DOCX"), DocFormat::Word);
    EXPECT_EQ(from_path("deck.ppsm"), DocFormat::Presentation);
    EXPECT_EQ(from_path("jadval.xltx"), DocFormat::Spreadsheet);
    EXPECT_EQ(from_path("matn.ots"), DocFormat::Odf);
    // The two lookups do not overlap here: from_path refuses a legacy extension, and
    // from_legacy_path refuses a current one such as odt.
    EXPECT_EQ(from_path("eski.doc"), std::nullopt);
    EXPECT_EQ(from_path("README"), std::nullopt);
    EXPECT_EQ(from_extension(""), std::nullopt);
    EXPECT_EQ(from_legacy_path("eski.DOC"), DocFormat::Word);
    EXPECT_EQ(from_legacy_path("slides.pot"), DocFormat::Presentation);
    EXPECT_EQ(from_legacy_path("x.xlt"), DocFormat::Spreadsheet);
    EXPECT_EQ(from_legacy_path("x.odt"), std::nullopt);
    EXPECT_EQ(extension_of("a/b.TxT"), "txt");
    EXPECT_EQ(extension_of(".hidden"), std::nullopt);
}

TEST(PartPlans, NumbersAndOrdersTargets) {
    EXPECT_EQ(part_number("ppt/slides/slide12.xml"), 12u);
    EXPECT_EQ(part_number("word/header2.xml"), 2u);
    EXPECT_EQ(part_number("word/document.xml"), 0u);
    // A number too large to hold counts as 0, the same as a name without one.
    EXPECT_EQ(part_number("x99999999999999999999999.xml"), 0u);
    const std::vector<package::Relationship> relationships{
        {"r1", "slide", "ppt/slides/slide10.xml"}, {"r2", "slide", "ppt/slides/slide2.xml"},
        {"r3", "notesSlide", "ppt/notesSlides/notesSlide1.xml"}, {"r4", "slide", "ppt/slides/intro.xml"},
        {"r5", "slide", "ppt/slides/slide2.xml"}};
    // Order goes by number, not by text, which would put slide10 before slide2. "intro" has no
    // number, counts as 0 and comes first; the target shared by r2 and r5 appears once, and the
    // notesSlide is left out by its type.
    EXPECT_EQ(targets_of(relationships, "slide"),
              (std::vector<std::string>{"ppt/slides/intro.xml", "ppt/slides/slide2.xml", "ppt/slides/slide10.xml"}));
    // A sheet without a name is skipped and leaves no blank entry.
    EXPECT_EQ(sheet_names({{"Savdo"}, {std::nullopt}, {"Ma'lumot"}}), (std::vector<std::string>{"Savdo", "Ma'lumot"}));
}

} // namespace
} // namespace core::doc_translate::format
