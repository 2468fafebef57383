/*
 * Writes a searchable PDF one page at a time, either with words recognised earlier or with
 * recognition run during the writing. Both entry points describe their way as a PageSource and
 * hand it to one shared loop, which asks for the resolution, renders the page, asks for the words
 * on that image, then builds and writes the page. The order matters: the words depend on the
 * rendered image, and the object numbers come from the file as its pages are written.
 */
#include "core/ocr/ocr_engine.hpp"

#include <fmt/format.h>

#include "core/ocr/searchable_pdf.hpp"

namespace core::ocr {
namespace {

// How one page goes into the file: the resolution to draw it at, and its words
// on the image drawn, already recognised or recognised then.
struct PageSource {
    std::function<std::uint32_t(std::uint32_t page)> dpi;
    std::function<Result<std::vector<OcrWord>>(std::uint32_t page, const pdf::RgbaImage& image)> words;
};

Result<void> write_searchable(const OcrEngine& engine, pdf::PdfEngine& pdf_engine, const OcrInput& input,
                              std::uint32_t count, const PageSource& source, const std::filesystem::path& output,
                              const JobContext& context) {
    return write_searchable_file(output, count, [&](SearchablePdfFile& file) -> Result<void> {
        for (std::uint32_t page = 0; page < count; ++page) {
            TRY(context.cancel.check());
            // The first number counts finished pages while the label is one-based: with three
            // pages the first report is 0 of 3 with "1/3", and the one after the loop is 3 of 3.
            context.report(page, count, fmt::format("{}/{}", page + 1, count));
            auto dpi = source.dpi(page);
            auto image = TRY(engine.page_image(pdf_engine, input, page, dpi));
            auto words = TRY(source.words(page, image));
            auto pixels = PagePixels::from(image);
            // Nothing below reads the image, so it is emptied before the page is built to hold
            // less memory.
            image = {};
            auto scale = static_cast<float>(dpi) / 72.0f;
            TRY(file.write(TRY(pdf_page(pixels, words, scale, file.next_object(), file.font()))));
        }
        context.report(count, count, fmt::format("{}/{}", count, count));
        return {};
    });
}

// The words moved onto `image` when it came out another size than the one
// they were recognised on.
std::vector<OcrWord> fitted(const OcrPage& page, const pdf::RgbaImage& image) {
    auto words = page.words;
    // A page with no recorded size cannot be scaled, and this test keeps the divisions below from
    // a zero divisor.
    if (page.image_width == 0 || page.image_height == 0 ||
        (page.image_width == image.width && page.image_height == image.height))
        return words;
    // For a page recognised at 1000 by 2000 and drawn at 500 by 1000 both factors are 0.5, so a
    // word at left 200 moves to 100.
    const float x = static_cast<float>(image.width) / static_cast<float>(page.image_width);
    const float y = static_cast<float>(image.height) / static_cast<float>(page.image_height);
    for (auto& word : words) {
        word.left *= x;
        word.width *= x;
        word.top *= y;
        word.height *= y;
    }
    return words;
}

} // namespace

Result<void> OcrEngine::searchable_pdf_from(pdf::PdfEngine& engine, const OcrInput& input,
                                            std::span<const OcrPage> pages, const std::filesystem::path& output,
                                            const JobContext& context) const {
    // A page without its recognition stays in the file as an image-only page.
    PageSource recognised{
        [this, pages](std::uint32_t page) {
            // Reusing the resolution of the earlier recognition keeps the words and the image in
            // step; a page without one is drawn at the engine's setting.
            return page < pages.size() && pages[page].dpi > 0 ? pages[page].dpi : m_options.dpi;
        },
        [pages](std::uint32_t page, const pdf::RgbaImage& image) -> Result<std::vector<OcrWord>> {
            if (page < pages.size())
                return fitted(pages[page], image);
            return std::vector<OcrWord>{};
        }};
    return write_searchable(*this, engine, input, input.page_count(), recognised, output, context);
}

Result<void> OcrEngine::searchable_pdf(pdf::PdfEngine& engine, const std::filesystem::path& input_path,
                                       const std::filesystem::path& output, const JobContext& context) const {
    auto input = TRY(OcrInput::open(engine, input_path));
    PageSource recognise{[this](std::uint32_t) { return m_options.dpi; },
                         [this](std::uint32_t, const pdf::RgbaImage& image) -> Result<std::vector<OcrWord>> {
                             // Recognition runs on the very image that is drawn, so these words
                             // need no fitting.
                             auto page = TRY(recognize(image));
                             return std::move(page.words);
                         }};
    return write_searchable(*this, engine, input, input.page_count(), recognise, output, context);
}

} // namespace core::ocr
