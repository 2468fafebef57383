// Leptonica images owned as RAII handles, made from the page's own pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <allheaders.h>

namespace core::ocr {

struct PixFree {
    void operator()(PIX* pix) const noexcept { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixFree>;

// 8 bits per pixel from one byte per pixel, rows top to bottom; null when leptonica cannot allocate.
PixPtr grey_pix(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> grey);
// 32 bits per pixel with 3 samples from three bytes per pixel.
PixPtr rgb_pix(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb);

} // namespace core::ocr
