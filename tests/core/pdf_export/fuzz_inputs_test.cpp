// DOCX files the fuzz targets made that once hung or broke PDF export
// (fuzz-inputs/): each is read and exported.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "core/docx/docx.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/support/files.hpp"

namespace core::pdf_export {
namespace {

TEST(PdfExportFuzzInputs, ReadAndExport) {
    const auto folder = std::filesystem::path(RAVILO_SOURCE_DIR) / "tests/core/pdf_export/fuzz-inputs";
    auto dir = platform::TempDir::create("pdf-fuzz-");
    ASSERT_TRUE(dir);
    // Counts the inputs, so that an empty folder fails at the end instead of passing with nothing
    // tested.
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto bytes = test_support::read_file(entry.path());
        const auto name = entry.path().filename().string();
        auto document = document::docx::read(std::as_bytes(std::span(bytes)));
        // A file that cannot be read ends the whole test here, because the document is
        // dereferenced next. A failed export below is only recorded, and the loop goes on to the
        // remaining files.
        ASSERT_TRUE(document) << name << ": " << document.error().text();
        // All inputs share one target, so an export must also replace the PDF left by the one
        // before.
        auto exported = export_document(*document, fonts::FontCatalog::builtin_only(), dir->path() / "out.pdf");
        EXPECT_TRUE(exported) << name << ": " << exported.error().text();
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace core::pdf_export
