// Writes a PDF page by page from positioned glyphs, rules and pictures.
// Fonts are embedded as subsets (CID-keyed TrueType, Identity-H) with a
// ToUnicode map, so the text stays searchable and extractable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/typeset/page_model.hpp"
#include "core/typeset/shaped_text.hpp"

namespace core::pdf_export {

using typeset::Glyph;
using typeset::Rgb;
using typeset::ShapingFace;

// Coordinates are points from the top-left corner of the page.
class PdfBuilder {
public:
    PdfBuilder();
    ~PdfBuilder();
    PdfBuilder(const PdfBuilder&) = delete;
    PdfBuilder& operator=(const PdfBuilder&) = delete;

    // The same face gives the same font resource.
    int add_font(std::shared_ptr<const ShapingFace> face);
    // Decodes a picture (PNG, JPEG, GIF, TIFF, WebP, BMP); JPEG is embedded as is.
    Result<int> add_image(std::span<const std::byte> data);

    void begin_page(float width, float height);
    std::size_t page_count() const;

    // `glyphs` were shaped from `text`; their clusters index into it.
    void draw_glyphs(int font, float size, float x, float baseline, std::span<const Glyph> glyphs,
                     std::string_view text, Rgb color, bool slant);
    void fill_rect(float x, float y, float width, float height, Rgb color);
    void stroke_rect(float x, float y, float width, float height, float line_width, Rgb color);
    void line(float x1, float y1, float x2, float y2, float line_width, Rgb color);
    void draw_image(int image, float x, float y, float width, float height);
    // A clickable area opening an http, https or mailto address.
    void link(float x, float y, float width, float height, std::string uri);

    // Writes the file through a temporary sibling that is moved over the target.
    Result<void> save(const std::filesystem::path& path);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace core::pdf_export
