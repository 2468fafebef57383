// Conversion between the formats of Format: office files through LibreOffice,
// PDF pages to text (their text layer, or recognition where it is unusable)
// or to page images, images to PDF, text or other image formats.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/convert/format.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/pdf/pdf_engine.hpp"
#include "core/pdf/rgba_image.hpp"

namespace core::convert {

// Text recognition of one page picture, as the OCR engine offers it.
class Recognizer {
public:
    virtual ~Recognizer() = default;
    virtual Result<std::string> recognize(const pdf::RgbaImage& page, const CancelToken& cancel) = 0;
};

struct Converter {
    std::optional<std::filesystem::path> soffice;
    pdf::PdfEngine* engine = &pdf::PdfEngine::shared();
    std::shared_ptr<Recognizer> ocr;

    // The targets offered for a source format, in Format's order.
    std::vector<Format> targets(Format source) const;
    // True for PDF to text or DOCX unless every page has a usable text layer, and for image to text or DOCX.
    Result<bool> needs_ocr(const std::filesystem::path& source, Format target) const;
    // Writes the output (a folder of page images for a PDF to an image format) and returns its path.
    Result<std::filesystem::path> convert(const std::filesystem::path& source, Format target,
                                          const std::filesystem::path& output, const JobContext& context) const;
};

} // namespace core::convert
