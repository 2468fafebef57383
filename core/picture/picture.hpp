// Pictures that come from elsewhere (a user's avatar, an ad's image): their
// size is read from the header before anything is decoded, and the result is
// scaled down to what a small badge needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::picture {

// Straight-alpha RGBA, 4 bytes a pixel, top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

struct Caps {
    int max_side = 4096;    // either side beyond this is refused before decoding
    int scaled_side = 256;  // the longer side of the result at most
};

inline constexpr std::size_t max_picture_bytes = 5 * 1024 * 1024;

// PNG, JPEG, GIF (first frame) or BMP, told by content; CoreError::Service
// with the decoder's reason otherwise.
Result<RgbaImage> decode(std::span<const std::byte> bytes, const Caps& caps = {});

// Keeps the aspect; the longer side becomes `longest`.
RgbaImage scale_down(const RgbaImage& image, int longest);

} // namespace core::picture
