#include "core/doc_translate/output_name.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace core::doc_translate {
namespace {

namespace fs = std::filesystem;

TEST(OutputName, LandsBesideTheSourceNamedAfterTheTarget) {
    EXPECT_EQ(default_output_name("/docs/report.docx", "kaa"), fs::path("/docs/report.kaa.docx"));
    EXPECT_EQ(default_output_name("/docs/old.DOC", "uz_cyrillic"), fs::path("/docs/old.uz_cyrillic.docx"));
    EXPECT_EQ(default_output_name("slides.ppt", "eng_Latn"), fs::path("slides.eng_Latn.pptx"));
    EXPECT_EQ(default_output_name("book.xls", "ru"), fs::path("book.ru.xlsx"));
    EXPECT_EQ(default_output_name("/docs/Report.xls", "en"), fs::path("/docs/Report.en.xlsx"));
    EXPECT_EQ(default_output_name("/docs/deck.pptx", "en"), fs::path("/docs/deck.en.pptx"));
    EXPECT_EQ(default_output_name("/docs/matn.odt", "kaa"), fs::path("/docs/matn.kaa.odt"));
    EXPECT_EQ(default_output_name("/docs/README", "kaa"), fs::path("/docs/README.kaa"));
}

TEST(OutputName, TwoReservationsNeverShareAPath) {
    std::string pattern = (fs::path(testing::TempDir()) / "ravilo-output-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const auto wanted = dir / "report.kaa.docx";
    const auto first = reserve_output(wanted).value();
    const auto second = reserve_output(wanted).value();
    EXPECT_EQ(first, wanted);
    EXPECT_EQ(second, dir / "report.kaa (2).docx");
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(reserve_output(dir / "missing" / "x.docx").error().kind(), ErrorKind::Io);
    fs::remove_all(dir);
}

} // namespace
} // namespace core::doc_translate
