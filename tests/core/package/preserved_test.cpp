/*
 * Checks which kinds of preserved content are reported for a package, judged from the names of its
 * parts. A table of name lists is zipped in memory and passed to the byte variant, then one test
 * writes real files to compare the file variant and the failures of both.
 */
#include "core/package/preserved.hpp"

#include <gtest/gtest.h>

#include "core/package/zip_package.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::preserved {
namespace {

using enum Preserved;

// Each part holds a single "x", so an expected kind can come only from the part's name, not from
// its content.
std::string zip_of(const std::vector<std::string>& names) {
    package::Package package;
    for (const auto& name : names)
        package.put(name, "x");
    return *std::move(package).finish();
}

// The label becomes part of the test name, so it must be unique and use only letters, digits and
// underscores.
struct PreservedCase {
    const char* label;
    std::vector<std::string> names;
    std::vector<Preserved> kinds;
};

// Kinds come back in a fixed order, not in that of the names: comments are listed first in the
// first row, yet Charts is expected first. Two pivot parts give one entry. A path that holds both
// a charts and an embeddings folder counts as Charts alone. Folders match at the top level as well
// as below word/.
const PreservedCase preserved_cases[] = {
    {"comments_and_charts_sorted", {"word/comments.xml", "word/charts/chart1.xml"}, {Charts, Comments}},
    {"pivot_once", {"xl/pivotTables/pivotTable1.xml", "xl/pivotCache/pivotCacheDefinition1.xml"}, {PivotTables}},
    {"macros_nested", {"word/vbaProject.bin"}, {Macros}},
    {"macros_top_level", {"vbaProject.bin"}, {Macros}},
    {"first_row_wins", {"word/charts/embeddings/x.bin"}, {Charts}},
    {"top_level_folder_matches", {"charts/chart1.xml", "activeX/a.xml"}, {Charts, Embedded}},
    {"plain_docx", {"[Content_Types].xml", "word/document.xml", "word/styles.xml"}, {}},
};

class PreservedParts : public testing::TestWithParam<PreservedCase> {};

TEST_P(PreservedParts, ListsKindsInOrderOnce) {
    auto kinds = preserved_parts(zip_of(GetParam().names));
    ASSERT_TRUE(kinds) << kinds.error().text();
    EXPECT_EQ(*kinds, GetParam().kinds);
}

INSTANTIATE_TEST_SUITE_P(Preserved, PreservedParts, testing::ValuesIn(preserved_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Preserved, FileVariantReadsTheDirectoryAndReportsFailures) {
    test_support::TempDir dir;
    test_support::write_file(dir / "a.docx", zip_of({"word/comments.xml"}));
    test_support::write_file(dir / "notes.txt", "just text");
    auto kinds = preserved_file(dir / "a.docx");
    ASSERT_TRUE(kinds) << kinds.error().text();
    EXPECT_EQ(*kinds, std::vector<Preserved>{Comments});

    // Bytes that are no zip give the same message prefix through either variant, whereas a file
    // that does not exist is told apart by the Io kind.
    auto text = preserved_file(dir / "notes.txt");
    ASSERT_FALSE(text);
    EXPECT_TRUE(text.error().as_text()->starts_with("broken package: ")) << text.error().text();
    auto bytes = preserved_parts("just text");
    ASSERT_FALSE(bytes);
    EXPECT_TRUE(bytes.error().as_text()->starts_with("broken package: "));

    auto missing = preserved_file(dir / "missing.docx");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
}

} // namespace
} // namespace core::document::preserved
