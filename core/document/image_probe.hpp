// Pixel size of a picture read from its header alone (PNG, JPEG, GIF, BMP,
// TIFF, WebP), without decoding it. Every read is bounds-checked: a truncated
// or hostile header gives none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace core::document {

struct PixelExtent {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PixelExtent&, const PixelExtent&) = default;
};

std::optional<PixelExtent> probe_image(std::span<const std::byte> data);

} // namespace core::document
