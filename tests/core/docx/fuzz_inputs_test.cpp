// Files the fuzz targets made that once broke the reader (fuzz-inputs/): each
// reads, and what was read is written and read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/docx/docx.hpp"
#include "docx_fixture.hpp"
#include "tests/support/files.hpp"

namespace core::document::docx {
namespace {

TEST(DocxFuzzInputs, ReadWriteAndReadAgain) {
    const auto folder = std::filesystem::path(RAVILO_SOURCE_DIR) / "tests/core/docx/fuzz-inputs";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto bytes = test_support::read_file(entry.path());
        const auto name = entry.path().filename().string();
        auto document = read(testing_fixture::as_bytes(bytes));
        ASSERT_TRUE(document) << name << ": " << document.error().text();
        auto written = write(*document);
        ASSERT_TRUE(written) << name << ": " << written.error().text();
        EXPECT_TRUE(read(*written)) << name;
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace core::document::docx
