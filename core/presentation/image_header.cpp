/*
 * Recognises PNG and JPEG data by its first bytes and reads width and height from the header.
 * read_size picks the reader through format_of, then applies the pixel cap to whatever size came
 * back. The readers check lengths before they touch a field, since the byte helpers do not.
 */
#include "core/presentation/image_header.hpp"

#include <cstring>

#include <fmt/format.h>

namespace core::document::presentation::image {

namespace {

constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view jpeg_signature = "\xFF\xD8\xFF";

bool starts_with(std::span<const std::byte> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// No bounds check here or in be16 and be32: the caller must know the bytes exist.
std::uint32_t byte_at(std::span<const std::byte> bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }
std::uint32_t be16(std::span<const std::byte> bytes, std::size_t at) { return byte_at(bytes, at) << 8 | byte_at(bytes, at + 1); }
std::uint32_t be32(std::span<const std::byte> bytes, std::size_t at) { return be16(bytes, at) << 16 | be16(bytes, at + 2); }

CoreError header_error(std::string_view message) { return CoreError::convert(std::string(message)); }

Result<Size> png_size(std::span<const std::byte> bytes) {
    // Signature, chunk length, "IHDR", then width and height.
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return fail(header_error("the PNG data has no header chunk"));
    const std::uint32_t width = be32(bytes, 16);
    const std::uint32_t height = be32(bytes, 20);
    // PNG limits both sides to 2^31 - 1.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return fail(header_error("the PNG header gives an invalid size"));
    return Size{width, height};
}

// The range C0 to CF holds the frame headers except for C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic coding conditions).
bool is_frame_header(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

Result<Size> jpeg_size(std::span<const std::byte> bytes) {
    // Walk the marker segments up to the first frame header.
    std::size_t at = 2;
    while (at + 2 <= bytes.size()) {
        if (byte_at(bytes, at) != 0xFF) return fail(header_error("the JPEG data has a broken marker"));
        const std::uint32_t marker = byte_at(bytes, at + 1);
        // Extra FF bytes may pad a marker, so step one byte and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone, with no length field to skip by.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        // At the end of the image or the start of scan data no frame header can follow any more.
        if (marker == 0xD9 || marker == 0xDA || at + 4 > bytes.size()) break;
        const std::uint32_t length = be16(bytes, at + 2);
        if (length < 2) return fail(header_error("the JPEG data has a broken marker"));
        if (is_frame_header(marker)) {
            if (length < 7 || at + 9 > bytes.size()) break;
            // After the length and one precision byte the height comes first, then the width.
            return Size{be16(bytes, at + 7), be16(bytes, at + 5)};
        }
        // The length counts its own two bytes but not the marker: a length of 16 moves on by 18.
        at += 2 + length;
    }
    return fail(header_error("the JPEG data has no frame header"));
}

} // namespace

Format format_of(std::span<const std::byte> bytes) {
    if (starts_with(bytes, png_signature)) return Format::Png;
    if (starts_with(bytes, jpeg_signature)) return Format::Jpeg;
    return Format::Unknown;
}

Result<Size> read_size(std::span<const std::byte> bytes) {
    Size size;
    switch (format_of(bytes)) {
    case Format::Png: size = TRY(png_size(bytes)); break;
    case Format::Jpeg: size = TRY(jpeg_size(bytes)); break;
    case Format::Unknown: return fail(header_error("not a PNG or JPEG image"));
    }
    // Widened to 64 bits first, as 65536 by 65536 would wrap to 0. A picture of 16384 by 16384 is
    // exactly at the cap and passes.
    if (std::uint64_t{size.width} * size.height > max_pixels)
        return fail(header_error(fmt::format("{} by {} pixels is more than the {} allowed", size.width, size.height,
                                             max_pixels)));
    return size;
}

} // namespace core::document::presentation::image
