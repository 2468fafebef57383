// Recognition of page images with Tesseract: one lazily created instance per
// engine for a fixed language list, used by one caller at a time. Inputs are
// image files or PDFs, whose pages the PDF engine renders at the engine's dpi.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/ocr/ocr_types.hpp"
#include "core/ocr/page_pixels.hpp"
#include "core/pdf/pdf_engine.hpp"
#include "core/pdf/rgba_image.hpp"

namespace core::ocr {

struct OcrOptions {
    std::filesystem::path tessdata;
    std::vector<std::string> languages; // Tesseract codes in the user's order, e.g. uzb, uzb_cyrl, eng
    std::uint32_t dpi = 300;
    std::uint32_t psm = 3;
};

class OcrInput {
public:
    struct Image {
        std::filesystem::path path;
    };
    struct Pdf {
        pdf::PdfDocument document;
    };

    // An image by extension (the file is not read yet), else a PDF opened without a password.
    static Result<OcrInput> open(pdf::PdfEngine& engine, const std::filesystem::path& path);
    // Whether the extension names an image format, ASCII case ignored.
    static bool is_image(const std::filesystem::path& path);

    std::uint32_t page_count() const;
    const std::variant<Image, Pdf>& value() const { return m_value; }

private:
    explicit OcrInput(std::variant<Image, Pdf> value) : m_value(std::move(value)) {}
    std::variant<Image, Pdf> m_value;
};

// Called with each page index and its recognition as soon as the page is done.
using PageCallback = std::function<void(std::uint32_t page, OcrPage result)>;

class OcrEngine {
public:
    // Checks the options; loads nothing yet.
    static Result<OcrEngine> create(OcrOptions options);
    OcrEngine(OcrEngine&&) noexcept;
    OcrEngine& operator=(OcrEngine&&) noexcept;
    ~OcrEngine();

    const OcrOptions& options() const { return m_options; }

    // Loads Tesseract now rather than with the first page.
    Result<void> start() const;
    // Safe from any thread; recognitions on one engine run one at a time, each
    // on the calling thread alone.
    Result<OcrPage> recognize(const pdf::RgbaImage& image) const;
    Result<OcrPage> recognize(const PagePixels& page) const;
    Result<pdf::RgbaImage> page_image(pdf::PdfEngine& engine, const OcrInput& input, std::uint32_t page) const;
    // A PDF page drawn at `dpi` rather than the engine's; an image file as it is.
    Result<pdf::RgbaImage> page_image(pdf::PdfEngine& engine, const OcrInput& input, std::uint32_t page,
                                      std::uint32_t dpi) const;
    Result<OcrPage> recognize_page(pdf::PdfEngine& engine, const OcrInput& input, std::uint32_t page) const;
    Result<std::vector<OcrPage>> recognize_pdf(pdf::PdfEngine& engine, const std::filesystem::path& path,
                                               const JobContext& context) const;
    // The listed pages in list order; progress "k/n" before each.
    Result<void> recognize_pages(pdf::PdfEngine& engine, const OcrInput& input, std::span<const std::uint32_t> pages,
                                 const JobContext& context, const PageCallback& on_page) const;

    // A searchable PDF from pages already recognised, each page drawn at the
    // resolution it was recognised at; nothing is at `output` until it is whole.
    Result<void> searchable_pdf_from(pdf::PdfEngine& engine, const OcrInput& input, std::span<const OcrPage> pages,
                                     const std::filesystem::path& output, const JobContext& context) const;
    // Recognises every page of the input and writes the searchable PDF.
    Result<void> searchable_pdf(pdf::PdfEngine& engine, const std::filesystem::path& input,
                                const std::filesystem::path& output, const JobContext& context) const;

private:
    struct Instance;
    OcrEngine(OcrOptions options, std::unique_ptr<Instance> instance);
    Result<void> start_locked() const;
    OcrOptions m_options;
    std::unique_ptr<Instance> m_instance;
};

// Any displayable failure as an Ocr error.
CoreError ocr_error(std::string_view text);

} // namespace core::ocr
