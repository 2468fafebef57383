// The format and pixel size of a picture to insert, from its header alone:
// PNG (the IHDR chunk) and JPEG (the first frame header). Nothing is decoded;
// other formats are told apart as unknown, and a size past the pixel cap is
// refused before anything is stored.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/error/core_error.hpp"

namespace core::document::presentation::image {

enum class Format : std::uint8_t { Png, Jpeg, Unknown };

// Width times height; a larger picture would not be drawn anyway.
inline constexpr std::uint64_t max_pixels = std::uint64_t{1} << 28;

Format format_of(std::span<const std::byte> bytes);

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The size the header declares, zero sides included; a Convert error whose
// text says what is wrong with the header.
Result<Size> read_size(std::span<const std::byte> bytes);

} // namespace core::document::presentation::image
