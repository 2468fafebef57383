// A DOCX that LibreOffice wrote, converted to DOCX unchanged: every entry the
// writer does not replace comes out as it was stored, local header included.
#include <gtest/gtest.h>

#include "tests/support/cli.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// Conversion rewrites some entries of the package and must copy the others. The test doesn't list
// which are which; it tells them apart by comparing their data.
TEST(CliDocConvert, KeepsLibreOfficeEntriesItDoesNotRewriteByteForByte) {
    test_support::TempDir dir;
    test_support::write_file(dir / "in.html",
                             "<html><body><h1>Sarlavha</h1><p>Matn <b>qalin</b> va <i>kursiv</i>.</p>"
                             "<table><tr><td>A</td><td>B</td></tr></table></body></html>");
    ASSERT_TRUE(test_support::soffice_convert(dir.path(), dir / "in.html", "docx:MS Word 2007 XML", "docx"));
    const auto run = test_support::run_cli("doc convert '" + (dir / "in.docx").string() + "' '" +
                                           (dir / "out.docx").string() + "'");
    ASSERT_EQ(run.status, 0) << run.out;

    const auto source = test_support::read_file(dir / "in.docx");
    const auto copy = test_support::read_file(dir / "out.docx");
    const auto before = test_support::local_records(dir / "in.docx");
    const auto after = test_support::local_records(dir / "out.docx");
    ASSERT_GT(before.size(), 3u);
    std::size_t untouched = 0;
    for (const auto& [name, record] : before) {
        // Entries whose data differs were rewritten and are skipped. Where the data is equal the
        // whole local record must be equal too, so compressing the same data again or changing a
        // header field fails the test.
        if (test_support::entry_data(source, name) != test_support::entry_data(copy, name))
            continue;
        ++untouched;
        ASSERT_TRUE(after.contains(name)) << name;
        EXPECT_EQ(after.at(name), record) << name;
    }
    // At least three entries must have been compared, or the loop could pass by skipping
    // everything.
    EXPECT_GT(untouched, 2u);
}

} // namespace
