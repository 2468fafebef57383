// Recognition of a whole input on several cores: one engine per worker (an
// engine recognises one page at a time, on its own thread), the pages rendered
// ahead of the workers on one more thread, since the PDF engine renders one
// page at a time anyway. Only a few pages more than there are workers are ever
// held, whatever the number of pages.
#pragma once

#include <functional>
#include <vector>

#include "core/ocr/ocr_engine.hpp"

namespace core::ocr {

// Called on a worker as each page is recognised: pages in any order, several
// at once, never more than twice the workers past the first unfinished one.
using RecognisedPage = std::function<Result<void>(std::uint32_t page, const PagePixels& pixels, OcrPage recognised)>;

// Every page of `input`. `workers` 0 means one per core, never more than there
// are pages. Progress "done/n" after each page; the first failure or a cancel
// stops all workers.
Result<void> recognize_each(const OcrOptions& options, pdf::PdfEngine& engine, const OcrInput& input, unsigned workers,
                            const JobContext& context, const RecognisedPage& on_page);

// Every page's recognition, in page order.
Result<std::vector<OcrPage>> recognize_all(const OcrOptions& options, pdf::PdfEngine& engine, const OcrInput& input,
                                           unsigned workers, const JobContext& context);

// Recognises every page and writes the searchable PDF as the pages come, as
// `OcrEngine::searchable_pdf` does on one core.
Result<void> searchable_pdf_all(const OcrOptions& options, pdf::PdfEngine& engine, const OcrInput& input,
                                unsigned workers, const std::filesystem::path& output, const JobContext& context);

} // namespace core::ocr
