/*
 * Holds the size limit that the picture readers apply between header and pixels.
 */
#include "core/picture/decoded_picture.hpp"

#include <fmt/format.h>

namespace core::picture {

Result<void> check_size(std::uint32_t width, std::uint32_t height, std::uint64_t max_pixels) {
    // Widened first: 65536 by 65536 would wrap to 0 in 32 bits.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > max_pixels)
        return fail(CoreError::convert(
            fmt::format("{} by {} pixels is more than the {} a picture may have", width, height, max_pixels)));
    return {};
}

} // namespace core::picture
