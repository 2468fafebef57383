// Image files in and out (PNG, JPEG, TIFF, GIF, WebP, BMP, PNM) over Leptonica.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/error/core_error.hpp"
#include "core/pdf/rgba_image.hpp"

namespace core::pdf {

struct DecodedImage {
    RgbaImage pixels;
    double x_dpi = 96; // the file's resolution, 96 when it records none
    double y_dpi = 96;
};

enum class ImageFormat : std::uint8_t { Png, Jpeg, Tiff };

bool is_jpeg(std::span<const std::uint8_t> bytes);
// `path` only names the file in errors; unreadable data is a Convert error.
Result<DecodedImage> decode_image(std::span<const std::uint8_t> bytes, const std::filesystem::path& path);
Result<DecodedImage> read_image(const std::filesystem::path& path);
// JPEG drops the alpha channel; the others keep it.
Result<void> write_image(const RgbaImage& image, ImageFormat format, const std::filesystem::path& path);

} // namespace core::pdf
