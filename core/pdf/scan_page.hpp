// A page that is nothing but one opaque picture covering it (a scan), asked for
// at the picture's own resolution, is handed out as the picture's decoded
// pixels instead of being rendered: they are the pixels the scanner made, and
// decoding them takes a fraction of a render's time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/pdf/pdfium_library.hpp"
#include "core/pdf/rgba_image.hpp"

namespace core::pdf {

struct PlainImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t stored_bytes = 0; // the stream's data before its filters
    friend bool operator==(const PlainImage&, const PlainImage&) = default;
};

// The one image the page's resources hold, when it is drawn exactly as stored:
// 8-bit DeviceGray or DeviceRGB, no decode array, no colour-key or stencil
// mask, no soft mask unless every one of its samples is opaque, no JPEG 2000,
// not optional content. None for anything else, and for bytes that do not
// read. `page` is zero-based; `password` opens an encrypted file.
std::optional<PlainImage> plain_page_image(std::span<const std::uint8_t> pdf, const std::optional<std::string>& password,
                                           std::uint32_t page);

// With the lock held: the picture of a page that holds nothing but a plain
// image exactly covering it at `width` x `height` pixels, unrotated and without
// annotations; none for any other page, which is then rendered as usual.
// `pdf` and `password` are the bytes the document was loaded from.
std::optional<RgbaImage> scan_pixels(const pdfium::Api& api, pdfium::Page page, std::span<const std::uint8_t> pdf,
                                     const std::optional<std::string>& password, std::uint32_t index,
                                     std::uint32_t width, std::uint32_t height);

} // namespace core::pdf
