#include "core/ocr/ocr_engine.hpp"

#include <fmt/format.h>

#include "core/ocr/searchable_pdf.hpp"

namespace core::ocr {
namespace {

// Where recognition comes from: already done, or done page by page.
using WordSource = std::function<Result<std::vector<OcrWord>>(std::uint32_t page, const pdf::RgbaImage& image)>;

Result<void> write_searchable(const OcrEngine& engine, pdf::PdfEngine& pdf_engine, const OcrInput& input,
                              std::uint32_t count, const WordSource& words_of, const std::filesystem::path& output,
                              const JobContext& context) {
    float scale = static_cast<float>(engine.options().dpi) / 72.0f;
    return write_searchable_file(output, count, [&](SearchablePdfFile& file) -> Result<void> {
        for (std::uint32_t page = 0; page < count; ++page) {
            TRY(context.cancel.check());
            context.report(page, count, fmt::format("{}/{}", page + 1, count));
            auto image = TRY(engine.page_image(pdf_engine, input, page));
            auto words = TRY(words_of(page, image));
            auto pixels = PagePixels::from(image);
            image = {};
            TRY(file.write(TRY(pdf_page(pixels, words, scale, file.next_object(), file.font()))));
        }
        context.report(count, count, fmt::format("{}/{}", count, count));
        return {};
    });
}

} // namespace

Result<void> OcrEngine::searchable_pdf_from(pdf::PdfEngine& engine, const OcrInput& input,
                                            std::span<const OcrPage> pages, const std::filesystem::path& output,
                                            const JobContext& context) const {
    // A page without its recognition stays in the file as an image-only page.
    WordSource recognised = [pages](std::uint32_t page, const pdf::RgbaImage&) -> Result<std::vector<OcrWord>> {
        if (page < pages.size())
            return pages[page].words;
        return std::vector<OcrWord>{};
    };
    return write_searchable(*this, engine, input, input.page_count(), recognised, output, context);
}

Result<void> OcrEngine::searchable_pdf(pdf::PdfEngine& engine, const std::filesystem::path& input_path,
                                       const std::filesystem::path& output, const JobContext& context) const {
    auto input = TRY(OcrInput::open(engine, input_path));
    WordSource recognise = [this](std::uint32_t, const pdf::RgbaImage& image) -> Result<std::vector<OcrWord>> {
        auto page = TRY(recognize(image));
        return std::move(page.words);
    };
    return write_searchable(*this, engine, input, input.page_count(), recognise, output, context);
}

} // namespace core::ocr
