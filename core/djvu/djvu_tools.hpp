// DjVu files through the DjVuLibre programs: ddjvu renders and converts,
// djvused reads page sizes and text, djvutxt (when present) prints text.
// Programs run by absolute path; inputs are passed as absolute paths so no
// file name can be read as an option.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/pdf/pdf_engine.hpp"
#include "core/pdf/rgba_image.hpp"

namespace core::djvu {

struct DjvuPage {
    std::uint32_t width = 0;  // pixels, as stored (before the page's rotation)
    std::uint32_t height = 0; // pixels, as stored
    std::uint32_t dpi = 300;
    std::uint32_t rotation = 0; // quarter turns counter-clockwise that the page asks for, 0..3

    // The size as shown, after the rotation.
    std::uint32_t shown_width() const { return rotation % 2 ? height : width; }
    std::uint32_t shown_height() const { return rotation % 2 ? width : height; }
};

struct DjvuDocument {
    std::filesystem::path path;
    std::vector<DjvuPage> pages;

    // Points as shown (a quarter-turned page swaps width and height), in page order.
    std::vector<pdf::PageSize> page_sizes() const;
};

struct DjvuTools {
    std::filesystem::path ddjvu;
    std::filesystem::path djvused;
    std::optional<std::filesystem::path> djvutxt;

    // The configured folder, then PATH, then the two program folders; a folder
    // counts when it holds both ddjvu and djvused.
    static std::optional<DjvuTools> locate(const std::optional<std::filesystem::path>& configured_dir);
    // locate, or ToolMissing "DjVuLibre".
    static Result<DjvuTools> require(const std::optional<std::filesystem::path>& configured_dir);

    Result<DjvuDocument> open(const std::filesystem::path& path) const;
    // `scale` is device pixels per point.
    Result<pdf::RgbaImage> render(const DjvuDocument& document, std::uint32_t page, float scale) const;
    Result<std::string> page_text(const DjvuDocument& document, std::uint32_t page) const;
    // Writes straight to `output`; a failed or cancelled run removes what it left.
    Result<std::filesystem::path> to_pdf(const std::filesystem::path& input, const std::filesystem::path& output,
                                         const CancelToken& cancel) const;
};

// The "DjVu WxH, vNN, D dpi" lines of djvused's dump, in order; a
// "width=W height=H rotation=R" line of its size command before a page's dump
// gives that page's rotation.
std::vector<DjvuPage> parse_dump(std::string_view dump);

} // namespace core::djvu
