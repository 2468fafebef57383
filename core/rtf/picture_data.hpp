// The bytes and blip word an image is written with: PNG, JPEG and EMF as stored,
// WMF without the placeable header RTF has no room for,
// any other picture decoded and re-encoded as PNG when it is no larger than
// `max_reencoded_pixels`. Internal to the module.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/document/model.hpp"

namespace core::document::rtf {

inline constexpr std::uint64_t max_reencoded_pixels = 40'000'000;

struct PictureData {
    std::string format;  // "pngblip", "jpegblip", "emfblip" or "wmetafile8"
    SharedBytes bytes;
};

std::optional<PictureData> picture_data(const Image& image);

// A Windows metafile as a file holds it: RTF keeps the records alone, and
// the placeable header in front gives them the picture's size in twips
// (none when either is unknown, 0). One that has the header is kept as it is.
Bytes placeable_metafile(Bytes records, std::int64_t width, std::int64_t height);

// A metafile kept deflated behind a 34-byte Office Art header, as LibreOffice
// writes a drawing's fallback metafile under any blip word: the metafile and
// whether it is an enhanced one. None for any other bytes, or past the cap.
struct Metafile {
    Bytes bytes;
    bool enhanced = false;
};
std::optional<Metafile> office_art_metafile(std::span<const std::byte> blip);

} // namespace core::document::rtf
