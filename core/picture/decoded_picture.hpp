// A picture file's pixels as the file readers of this module give them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::picture {

struct DecodedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha, 4 bytes a pixel, top row first
    bool alpha = false;             // the file has an alpha channel or a transparent colour
    std::int32_t x_dpi = 0;         // the resolution the file records; 0 when none
    std::int32_t y_dpi = 0;
};

// A picture without pixels, or with more than `max_pixels`, is refused before it is decoded.
Result<void> check_size(std::uint32_t width, std::uint32_t height, std::uint64_t max_pixels);

} // namespace core::picture
