// A page picture as the renderers hand it out: straight (not premultiplied)
// 8-bit RGBA, rows top to bottom without padding.
#pragma once

#include <cstdint>
#include <vector>

namespace core::pdf {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes
};

} // namespace core::pdf
