// The DOCX reader, then PDF export of what was read.
#include <filesystem>

#include "core/docx/docx.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/zip_mutator.hpp"

// libFuzzer calls this in place of its own mutations. Working at the level of the ZIP archive lets
// more inputs get past the container and reach the document reader.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
    return fuzz::mutate_zip(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the catalog and path are set up once per process and reused for each input.
    static const auto catalog = core::fonts::FontCatalog::builtin_only();
    static const auto target = fuzz::scratch() / "export.pdf";
    auto document = core::document::docx::read(fuzz::bytes(data, size));
    if (!document)
        return 0;
    (void)core::pdf_export::export_document(*document, catalog, target);
    // Clears the output between inputs; the error code overload does not throw if the export left
    // no file.
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    return 0;
}
