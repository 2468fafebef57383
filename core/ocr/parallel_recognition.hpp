// Recognition of a whole input on several cores: one engine per worker (an
// engine recognises one page at a time), pages handed out in order.
#pragma once

#include <vector>

#include "core/ocr/ocr_engine.hpp"

namespace core::ocr {

// Every page of `input`, in page order. `workers` 0 means one per core, never
// more than there are pages. Progress "done/n" after each page; the first
// failure or a cancel stops all workers.
Result<std::vector<OcrPage>> recognize_all(const OcrOptions& options, pdf::PdfEngine& engine, const OcrInput& input,
                                           unsigned workers, const JobContext& context);

} // namespace core::ocr
