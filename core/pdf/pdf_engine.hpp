// The process's PDF engine over PDFium: opens documents (with an optional
// password) into a cache of at most four, and renders, extracts and searches
// their pages. Every call is serialised on the one PDFium lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/pdf/rgba_image.hpp"

namespace core::pdf {

// Copyable description of an open PDF; the engine finds the loaded document
// again by path and password.
// Whether a page picture of this size may be made: larger ones fit no
// texture and could exhaust memory (a side past 32768, or 50 M pixels).
bool render_size_allowed(double width, double height);

struct PdfDocument {
    std::filesystem::path path;
    std::optional<std::string> password;
    std::uint32_t page_count = 0;
};

struct PageSize {
    float width = 0;  // points
    float height = 0; // points
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// Points; x from the page's left edge, y from its top edge downwards, on the unrotated page.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct SearchHit {
    std::uint32_t page = 0;  // zero-based
    std::vector<Rect> rects; // every segment of every match, in PDFium's order
};

class PdfEngine {
public:
    // The one engine; it works once bind_pdfium has succeeded.
    static PdfEngine& shared();

    Result<PdfDocument> open(const std::filesystem::path& path, std::optional<std::string> password = std::nullopt);
    Result<std::vector<PageSize>> page_sizes(const PdfDocument& document);
    // `scale` is device pixels per point.
    Result<RgbaImage> render(const PdfDocument& document, std::uint32_t page, float scale);
    // Lines end in "\n".
    Result<std::string> page_text(const PdfDocument& document, std::uint32_t page);
    // Case-insensitive, across word boundaries; an empty or blank query finds nothing.
    Result<std::vector<SearchHit>> search(const PdfDocument& document, std::string_view query);

private:
    PdfEngine() = default;
};

} // namespace core::pdf
