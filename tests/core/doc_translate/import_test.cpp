/*
 * Checks which paths are accepted as they are, which must first be imported from a legacy format,
 * and that the import produces a package that opens. The path rules run from a table without any
 * files. The import tests make their own legacy files with soffice, so they need LibreOffice
 * installed, and pass the converter's path to import_legacy.
 */
#include "core/doc_translate/import.hpp"

#include <gtest/gtest.h>

#include "core/convert/soffice.hpp"
#include "core/doc_translate/package.hpp"
#include "office_fixture.hpp"

namespace core::doc_translate {
namespace {

using format::DocFormat;

// In the table a supported path has either a format or the import flag, never both; an unsupported
// one has neither.
struct PathCase {
    const char* label;
    const char* path;
    bool supported;
    bool imported;
    std::optional<DocFormat> format;
};

// Labels become gtest names, so they must be unique and hold only letters, digits and underscores.
const PathCase path_cases[] = {
    {"upper_case_package", "/docs/report.DOCX", true, false, DocFormat::Word},
    {"legacy_word", "/docs/report.doc", true, true, std::nullopt},
    {"show", "deck.ppsx", true, false, DocFormat::Presentation},
    {"legacy_show", "deck.pps", true, true, std::nullopt},
    {"legacy_template", "book.xlt", true, true, std::nullopt},
    {"macro_book", "book.xlsm", true, false, DocFormat::Spreadsheet},
    {"odf_template", "matn.ots", true, false, DocFormat::Odf},
    {"text", "notes.txt", false, false, std::nullopt},
    {"no_extension", "README", false, false, std::nullopt},
};

class Paths : public testing::TestWithParam<PathCase> {};

TEST_P(Paths, AcceptPackagesAndImportLegacyFiles) {
    const auto& c = GetParam();
    EXPECT_EQ(supports(c.path), c.supported);
    EXPECT_EQ(needs_import(c.path), c.imported);
    // A legacy file is supported and yet has no format of its own until it is imported, so it gets
    // the same error as notes.txt, with the path quoted as given.
    const auto detected = detect_format(c.path);
    if (c.format) {
        ASSERT_TRUE(detected) << detected.error().text();
        EXPECT_EQ(*detected, *c.format);
    } else {
        ASSERT_FALSE(detected);
        EXPECT_EQ(detected.error().text(), std::string("conversion error: unsupported document format ") + c.path);
    }
}

INSTANTIATE_TEST_SUITE_P(Import, Paths, testing::ValuesIn(path_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Import, ConvertsLegacyFilesIntoANewFolder) {
    testing_fixture::TempDir dir;
    std::ofstream(dir.path() / "old.html") << "<html><body><p>Eski hujjat</p></body></html>";
    const auto doc = testing_fixture::soffice_to(dir, "old.html", "doc:MS Word 97", "doc");
    ASSERT_TRUE(doc);
    std::ofstream(dir.path() / "book.csv") << "1,2\n3,4\n";
    const auto xls = testing_fixture::soffice_to(dir, "book.csv", "xls:MS Excel 97", "xls");
    ASSERT_TRUE(xls);
    const auto converter = convert::find_soffice(std::nullopt);
    ASSERT_TRUE(converter);

    // Neither "new" nor "imports" exists yet, so the import has to create both levels.
    const auto folder = dir.path() / "new" / "imports";
    const auto imported = import_legacy(*converter, *doc, folder, JobContext::silent());
    ASSERT_TRUE(imported) << imported.error().text();
    // The result keeps the source's stem and takes the new extension: old.doc becomes old.docx.
    EXPECT_EQ(*imported, folder / "old.docx");
    const auto bytes = testing_fixture::read_file(*imported);
    const auto package = package::Package::open(bytes);
    ASSERT_TRUE(package) << package.error().text();
    EXPECT_TRUE(package->contains("word/document.xml"));

    EXPECT_EQ(deck_or_workbook(*xls), DocFormat::Spreadsheet);
    EXPECT_EQ(deck_or_workbook(*doc), std::nullopt);
    EXPECT_EQ(deck_or_workbook(*imported), std::nullopt);
    // The name has a workbook's extension but there is no such file, so the extension alone does
    // not give an answer.
    EXPECT_EQ(deck_or_workbook(dir.path() / "missing.xlsx"), std::nullopt);
}

TEST(Import, RefusesOtherFilesAndReportsAMissingConverter) {
    testing_fixture::TempDir dir;
    // notes.txt is never created, and the error is still about its format, so the name is checked
    // before the file is needed.
    const auto text = import_legacy("soffice", dir.path() / "notes.txt", dir.path(), JobContext::silent());
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "conversion error: unsupported document format " + (dir.path() / "notes.txt").string());

    // The extension passes the format check and the converter cannot be started, so the file's
    // contents do not matter here.
    std::ofstream(dir.path() / "old.doc") << "not really";
    const auto missing = import_legacy(dir.path() / "no-such-soffice", dir.path() / "old.doc", dir.path() / "out",
                                       JobContext::silent());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::ToolMissing) << missing.error().text();
}

} // namespace
} // namespace core::doc_translate
