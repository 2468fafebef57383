// A PDF through our PDFium binding: open, page sizes, the text of page 1, a
// small render of it, and the look at its one image that lets a scan be
// handed out at its own resolution (with that render when it is small).
#include <filesystem>

#include "core/pdf/pdf_engine.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "core/pdf/scan_page.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto bound = core::pdf::bind_pdfium(std::filesystem::path(RAVILO_PDFIUM_LIBRARY).parent_path());
    fuzz::require(bound.has_value(), "PDFium binds:", fuzz::error_text(bound));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace pdf = core::pdf;
    const auto file = fuzz::scratch_file("input.pdf", data, size);
    auto& engine = pdf::PdfEngine::shared();
    auto document = engine.open(file);
    if (!document)
        return 0;
    auto sizes = engine.page_sizes(*document);
    if (!sizes || sizes->empty())
        return 0;
    (void)engine.page_text(*document, 0);
    (void)engine.render(*document, 0, 0.25f);
    auto plain = pdf::plain_page_image({data, size}, std::nullopt, 0);
    if (plain && (*sizes)[0].width >= 1 && std::uint64_t{plain->width} * plain->height <= 4'000'000)
        (void)engine.render(*document, 0, static_cast<float>(plain->width) / (*sizes)[0].width);
    (void)engine.search(*document, "a");
    return 0;
}
