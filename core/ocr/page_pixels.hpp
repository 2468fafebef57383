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

} // namespace core::ocr
