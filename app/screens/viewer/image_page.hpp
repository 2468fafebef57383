// An image file shown as one page: its size read from the header alone, its
// pixels decoded in the format its extension names and resampled with a
// triangle filter. An image counts 0.75 point per pixel.
#pragma once

#include <cstdint>
#include <filesystem>

#include "app/screens/viewer/page_source.hpp"

namespace app::viewer {

inline constexpr float points_per_image_pixel = 0.75f;
// Larger images are refused before their pixels are decoded.
inline constexpr std::uint64_t max_decoded_image_pixels = 100'000'000;

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Convert errors read "PATH: reason".
core::Result<PixelSize> read_image_size(const std::filesystem::path& path);
// The picture at `scale` device pixels per point, within `limits`.
core::Result<core::pdf::RgbaImage> render_image(const std::filesystem::path& path, float scale,
                                                const RenderLimits& limits);

} // namespace app::viewer
