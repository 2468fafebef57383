// PNG pictures read through libpng with handlers of our own: a damaged file
// fails in this program's words, and libpng's own error and warning lines,
// which its default handlers print on standard error, never reach the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::picture {

struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha, 4 bytes a pixel, top row first
    bool alpha = false;             // the file has an alpha channel or a transparent colour
    std::int32_t x_dpi = 0;         // from the pHYs chunk; 0 when the file records none
    std::int32_t y_dpi = 0;
};

bool is_png(std::span<const std::byte> bytes);

// Every row decoded, with the file's end. A file libpng refuses, or one past
// `max_pixels`, is a Convert error whose text says why ("the file ends
// early"), without naming the file.
Result<PngPicture> read_png(std::span<const std::byte> bytes, std::uint64_t max_pixels);
// What read_png would answer, holding one row at a time instead of the picture.
Result<void> check_png(std::span<const std::byte> bytes, std::uint64_t max_pixels);

} // namespace core::picture
