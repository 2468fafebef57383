/*
 * Checks how the output path is derived from the source path and the target code, and that writing
 * a copy takes a free name instead of replacing a file.
 */
#include "core/doc_translate/output_name.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace core::doc_translate {
namespace {

namespace fs = std::filesystem;

TEST(OutputName, LandsBesideTheSourceNamedAfterTheTarget) {
    EXPECT_EQ(default_output_name("/docs/report.docx", "kaa"), fs::path("/docs/report.kaa.docx"));
    // Old binary formats get the extension of their modern successor, whatever the letter case of
    // the original.
    EXPECT_EQ(default_output_name("/docs/old.DOC", "uz_cyrillic"), fs::path("/docs/old.uz_cyrillic.docx"));
    EXPECT_EQ(default_output_name("slides.ppt", "eng_Latn"), fs::path("slides.eng_Latn.pptx"));
    EXPECT_EQ(default_output_name("book.xls", "ru"), fs::path("book.ru.xlsx"));
    EXPECT_EQ(default_output_name("/docs/Report.xls", "en"), fs::path("/docs/Report.en.xlsx"));
    EXPECT_EQ(default_output_name("/docs/deck.pptx", "en"), fs::path("/docs/deck.en.pptx"));
    EXPECT_EQ(default_output_name("/docs/matn.odt", "kaa"), fs::path("/docs/matn.kaa.odt"));
    // With no extension to go before, the code is simply appended.
    EXPECT_EQ(default_output_name("/docs/README", "kaa"), fs::path("/docs/README.kaa"));
}

TEST(OutputName, TwoCopiesNeverShareAPath) {
    // `mkdtemp` writes the chosen name over the X's, so it needs a mutable string.
    std::string pattern = (fs::path(testing::TempDir()) / "ravilo-output-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const auto wanted = dir / "report.kaa.docx";
    const std::byte copy[] = {std::byte{'P'}, std::byte{'K'}};
    const auto first = write_copy(wanted, copy).value();
    const auto second = write_copy(wanted, copy).value();
    EXPECT_EQ(first, wanted);
    // The counter goes before the last extension, which keeps the file type.
    EXPECT_EQ(second, dir / "report.kaa (2).docx");
    EXPECT_EQ(fs::file_size(second), 2u);
    // A missing directory is reported as an error, not created.
    EXPECT_EQ(write_copy(dir / "missing" / "x.docx", copy).error().kind(), ErrorKind::Io);
    fs::remove_all(dir);
}

} // namespace
} // namespace core::doc_translate
