// Pixel conversions of page images for recognition and for the searchable
// PDF. Transparent pixels are laid on white, as a page would show them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/pdf/rgba_image.hpp"

namespace core::ocr {

// One luminance byte per pixel.
std::vector<std::uint8_t> to_grey(const pdf::RgbaImage& image);
// Three bytes per pixel.
std::vector<std::uint8_t> to_rgb(const pdf::RgbaImage& image);
// Every pixel has equal red, green and blue (alpha is not looked at).
bool is_grey(const pdf::RgbaImage& image);

// A page as recognition and the searchable PDF use it, a quarter of the RGBA
// size for a grey scan: luminance always, the colours only when the page has any.
struct PagePixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> grey; // to_grey
    std::vector<std::uint8_t> rgb;  // to_rgb; empty for a grey page

    // Refuses nothing; an image whose size disagrees with its pixels gives an empty page.
    static PagePixels from(const pdf::RgbaImage& image);
    bool is_grey() const { return rgb.empty(); }
    bool is_valid() const { return width != 0 && height != 0 && grey.size() == std::size_t{width} * height; }
};

} // namespace core::ocr
