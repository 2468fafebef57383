// PNG pictures read through libpng with handlers of our own: a damaged file
// fails in this program's words, and libpng's own error and warning lines,
// which its default handlers print on standard error, never reach the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error/core_error.hpp"
#include "core/picture/decoded_picture.hpp"

namespace core::picture {

bool is_png(std::span<const std::byte> bytes);

// Every row decoded, with the file's end. A file libpng refuses, or one past
// `max_pixels`, is a Convert error whose text says why ("the file ends
// early"), without naming the file.
Result<DecodedPicture> read_png(std::span<const std::byte> bytes, std::uint64_t max_pixels);
// What read_png would answer, holding one row at a time instead of the picture.
Result<void> check_png(std::span<const std::byte> bytes, std::uint64_t max_pixels);

} // namespace core::picture
