// What the viewer draws pages from: an open PDF, a DjVu document with the
// DjVuLibre programs, or one image file. Copies are deep, so the render
// thread and each job hold their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "app/screens/viewer/layout.hpp"
#include "core/djvu/djvu_tools.hpp"
#include "core/error/core_error.hpp"
#include "core/pdf/pdf_engine.hpp"
#include "core/pdf/rgba_image.hpp"

namespace app::viewer {

// The process's PDF engine once PDFium is bound; callable from any thread.
using PdfAccess = std::function<core::Result<core::pdf::PdfEngine*>()>;

struct PdfSource {
    core::pdf::PdfDocument document;
};
struct DjvuSource {
    core::djvu::DjvuTools tools;
    core::djvu::DjvuDocument document;
};
struct ImageSource {
    std::filesystem::path path;
};

struct PageSource {
    std::variant<PdfSource, DjvuSource, ImageSource> value;

    std::size_t page_count() const;
    const core::pdf::PdfDocument* pdf() const;
    // An image has no text: the empty text.
    core::Result<std::string> page_text(const PdfAccess& pdf, std::size_t page) const;
};

// The largest texture a render may make, whatever the zoom: a side within
// the GL limit and the pixels within about 40 megapixels.
struct RenderLimits {
    std::uint32_t max_side = 8192;
    std::uint64_t max_pixels = 40'000'000;
};

// The scale at most `wanted` at which a `page` of points fits the limits.
float capped_scale(Size page, float wanted, const RenderLimits& limits);

} // namespace app::viewer
