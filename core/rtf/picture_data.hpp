// The bytes and blip word an image is written with: PNG, JPEG and EMF as stored,
// any other picture decoded and re-encoded as PNG when it is no larger than
// `max_reencoded_pixels`. Internal to the module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/document/model.hpp"

namespace core::document::rtf {

inline constexpr std::uint64_t max_reencoded_pixels = 40'000'000;

struct PictureData {
    std::string format;  // "pngblip", "jpegblip" or "emfblip"
    SharedBytes bytes;
};

std::optional<PictureData> picture_data(const Image& image);

} // namespace core::document::rtf
