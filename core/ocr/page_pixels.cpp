/*
 * Flattens RGBA page images onto white and packs them into tight grey and RGB buffers. The
 * converters trust width and height, so PagePixels::from compares them with the pixel data first
 * and returns an empty page on a mismatch.
 */
#include "core/ocr/page_pixels.hpp"

namespace core::ocr {
namespace {

std::uint8_t on_white(std::uint32_t value, std::uint32_t alpha) {
    // Adding 127 before the division rounds to nearest: black at alpha 128 gives (0 + 255 * 127 +
    // 127) / 255 = 127.
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

} // namespace

std::vector<std::uint8_t> to_grey(const pdf::RgbaImage& image) {
    std::vector<std::uint8_t> grey(std::size_t{image.width} * image.height);
    const auto* in = image.pixels.data();
    for (auto& out : grey) {
        std::uint32_t luma = (299u * in[0] + 587u * in[1] + 114u * in[2] + 500u) / 1000u;
        out = on_white(luma, in[3]);
        in += 4;
    }
    return grey;
}

std::vector<std::uint8_t> to_rgb(const pdf::RgbaImage& image) {
    std::vector<std::uint8_t> rgb(std::size_t{image.width} * image.height * 3);
    const auto* in = image.pixels.data();
    for (std::size_t i = 0; i < rgb.size(); i += 3, in += 4)
        for (std::size_t c = 0; c < 3; ++c)
            rgb[i + c] = on_white(in[c], in[3]);
    return rgb;
}

bool is_grey(const pdf::RgbaImage& image) {
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        if (image.pixels[i] != image.pixels[i + 1] || image.pixels[i] != image.pixels[i + 2])
            return false;
    return true;
}

PagePixels PagePixels::from(const pdf::RgbaImage& image) {
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
        return {};
    PagePixels page{image.width, image.height, to_grey(image), {}};
    // The raw colours are compared, before blending, so a single fully transparent red pixel is
    // enough to keep rgb.
    if (!ocr::is_grey(image))
        page.rgb = to_rgb(image);
    return page;
}

} // namespace core::ocr
