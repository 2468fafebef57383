// JPEG pictures read through libjpeg with handlers of our own: a damaged or
// cut file fails in this program's words, and libjpeg's own lines ("Premature
// end of JPEG file"), which its default handlers print on standard error,
// never reach the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error/core_error.hpp"
#include "core/picture/decoded_picture.hpp"

namespace core::picture {

bool is_jpeg(std::span<const std::byte> bytes);

// Every row decoded as opaque RGBA (grey, YCbCr and CMYK files alike). A file
// libjpeg refuses or that ends before its last row, or one past
// `max_pixels`, is a Convert error whose text says why, without naming the file.
Result<DecodedPicture> read_jpeg(std::span<const std::byte> bytes, std::uint64_t max_pixels);
// What read_jpeg would answer, holding one row at a time instead of the picture.
Result<void> check_jpeg(std::span<const std::byte> bytes, std::uint64_t max_pixels);

} // namespace core::picture
