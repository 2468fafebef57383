#include "core/pdf_export/pdf_export.hpp"

#include <algorithm>
#include <deque>
#include <string_view>

#include "core/pdf_export/pdf_painter.hpp"
#include "core/typeset/picture_room.hpp"
#include "core/typeset/typesetter.hpp"

namespace core::pdf_export {

namespace {

// Pictures named as a format the painter reads whose bytes are not one take
// no room on the page (as an EMF takes none) and are never drawn.
std::size_t unreadable_rasters(const document::Document& document) {
    static constexpr std::string_view rasters[] = {"png", "jpeg", "jpg", "gif", "bmp", "tiff", "tif", "webp"};
    return static_cast<std::size_t>(std::ranges::count_if(document.images, [](const document::Image& image) {
        return !image.data.empty() && std::ranges::find(rasters, image.media_type) != std::end(rasters) &&
               !typeset::takes_room(image);
    }));
}

} // namespace

Result<ExportReport> export_document(const document::Document& document, const fonts::FontCatalog& catalog,
                                     const std::filesystem::path& target, const CancelToken& cancel) {
    // One builder per pass; the last pass's is written.
    std::deque<PdfBuilder> builders;
    std::deque<PdfPainter> painters;
    ExportReport report;
    TRY(typeset::typeset(
        document, catalog,
        [&](std::size_t) -> typeset::PageSink& {
            if (!builders.empty()) {
                painters.pop_front();
                builders.pop_front();
            }
            builders.emplace_back();
            return painters.emplace_back(document, builders.back());
        },
        cancel, nullptr, nullptr, &report.missing_characters, typeset::SectionPages::Each));
    TRY(builders.back().save(target));
    report.undecoded_pictures = painters.back().undecoded() + unreadable_rasters(document);
    return report;
}

} // namespace core::pdf_export
