/*
 * Answers questions about the open document by visiting the variant in PageSource, so callers need
 * not know which kind they hold. Text comes from the PDF engine or the DjVu programs according to
 * that kind. capped_scale stands apart and bounds the scale of a render by side length and pixel
 * count.
 */
#include "app/screens/viewer/page_source.hpp"

#include <algorithm>
#include <cmath>

#include "core/variant/overloaded.hpp"

namespace app::viewer {

std::size_t PageSource::page_count() const {
    return std::visit(core::Overloaded{
                          [](const PdfSource& pdf) -> std::size_t { return pdf.document.page_count; },
                          [](const DjvuSource& djvu) -> std::size_t { return djvu.document.pages.size(); },
                          [](const ImageSource&) -> std::size_t { return 1; },
                      },
                      value);
}

// The pointer leads into this PageSource, so it is valid only while the source lives and keeps
// holding the same PDF; other kinds give null.
const core::pdf::PdfDocument* PageSource::pdf() const {
    const auto* source = std::get_if<PdfSource>(&value);
    return source ? &source->document : nullptr;
}

core::Result<std::string> PageSource::page_text(const PdfAccess& pdf, std::size_t page) const {
    // Limits the index before narrowing it, since a plain cast would wrap a huge value round to a
    // low page.
    auto index = static_cast<std::uint32_t>(std::min<std::size_t>(page, UINT32_MAX));
    return std::visit(core::Overloaded{
                          [&](const PdfSource& source) -> core::Result<std::string> {
                              // The engine is asked for only in the PDF case, so other sources
                              // work without one.
                              auto engine = TRY(pdf());
                              return engine->page_text(source.document, index);
                          },
                          [&](const DjvuSource& source) -> core::Result<std::string> {
                              return source.tools.page_text(source.document, index);
                          },
                          [](const ImageSource&) -> core::Result<std::string> { return std::string(); },
                      },
                      value);
}

float capped_scale(Size page, float wanted, const RenderLimits& limits) {
    // The small floor keeps a zero-sized page from causing a division by zero.
    double width = std::max(static_cast<double>(page.width), 1e-3);
    double height = std::max(static_cast<double>(page.height), 1e-3);
    double side = static_cast<double>(limits.max_side) / std::max(width, height);
    // Pixels grow with the square of the scale, hence the root. With the default limits a 1000 by
    // 1000 page allows 8.192 by side and about 6.32 by area, so the area decides.
    double area = std::sqrt(static_cast<double>(limits.max_pixels) / (width * height));
    // A little under the bound, so rounding the pixel size up stays inside it.
    double cap = std::min(side, area) * 0.999;
    return static_cast<float>(std::min(static_cast<double>(wanted), cap));
}

} // namespace app::viewer
