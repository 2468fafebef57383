/*
 * Copies tightly packed page bytes into new Leptonica images, row by row because Leptonica pads
 * each row to whole 32-bit words. The caller must supply width * height bytes for grey and three
 * times as many for RGB, as the length is not checked.
 */
#include "core/ocr/pix.hpp"

namespace core::ocr {

PixPtr grey_pix(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> grey) {
    PixPtr pix(pixCreate(static_cast<l_int32>(width), static_cast<l_int32>(height), 8));
    if (!pix)
        return pix;
    auto words_per_line = static_cast<std::size_t>(pixGetWpl(pix.get()));
    for (std::size_t y = 0; y < height; ++y) {
        l_uint32* line = pixGetData(pix.get()) + y * words_per_line;
        const auto* in = grey.data() + y * width;
        // The macro places the byte by its position within the 32-bit word, which a plain copy
        // would get wrong on little-endian machines.
        for (std::size_t x = 0; x < width; ++x)
            SET_DATA_BYTE(line, x, in[x]);
    }
    return pix;
}

PixPtr rgb_pix(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb) {
    PixPtr pix(pixCreate(static_cast<l_int32>(width), static_cast<l_int32>(height), 32));
    if (!pix)
        return pix;
    pixSetSpp(pix.get(), 3);
    auto words_per_line = static_cast<std::size_t>(pixGetWpl(pix.get()));
    const auto* in = rgb.data();
    for (std::size_t y = 0; y < height; ++y) {
        l_uint32* line = pixGetData(pix.get()) + y * words_per_line;
        // Red goes in the top byte and the lowest stays 0: (255, 128, 0) becomes 0xFF800000.
        for (std::size_t x = 0; x < width; ++x, in += 3)
            line[x] = (l_uint32{in[0]} << 24) | (l_uint32{in[1]} << 16) | (l_uint32{in[2]} << 8);
    }
    return pix;
}

} // namespace core::ocr
