/*
 * Finds an image's pixel size from its header bytes, without decoding the picture. `probe_image`
 * picks the format by its leading bytes and hands a shared `Reader` to that format's function,
 * which checks that the bytes exist before reading them. Unknown formats, truncated headers and
 * zero sides all give none.
 */
#include "core/document/image_probe.hpp"

#include <cstdlib>
#include <cstring>

namespace core::document {
namespace {

// The number readers do no bounds check of their own, so `has` must cover the bytes first.
class Reader {
public:
    explicit Reader(std::span<const std::byte> data) : m_data(data) {}

    // Compares with what is left after `at`, because `at + n` could overflow with offsets taken
    // from the data.
    bool has(std::size_t at, std::size_t n) const { return at <= m_data.size() && n <= m_data.size() - at; }
    std::uint32_t u8(std::size_t at) const { return static_cast<std::uint8_t>(m_data[at]); }
    std::uint32_t le16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    std::uint32_t be16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
    std::uint32_t le24(std::size_t at) const { return le16(at) | u8(at + 2) << 16; }
    std::uint32_t le32(std::size_t at) const { return le16(at) | le16(at + 2) << 16; }
    std::uint32_t be32(std::size_t at) const { return be16(at) << 16 | be16(at + 2); }
    // The length comes from `strlen`, so a magic with a zero byte in it cannot be tested here; the
    // TIFF checks compare that byte separately.
    bool starts(std::size_t at, const char* magic) const {
        std::size_t n = std::strlen(magic);
        return has(at, n) && std::memcmp(m_data.data() + at, magic, n) == 0;
    }

private:
    std::span<const std::byte> m_data;
};

std::optional<PixelExtent> extent(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return std::nullopt;
    return PixelExtent{width, height};
}

std::optional<PixelExtent> png(const Reader& r) {
    // 24 bytes reach just past the two 4-byte sides at 16 and 20.
    if (!r.has(0, 24) || !r.starts(12, "IHDR"))
        return std::nullopt;
    return extent(r.be32(16), r.be32(20));
}

std::optional<PixelExtent> gif(const Reader& r) {
    if (!r.has(0, 10))
        return std::nullopt;
    return extent(r.le16(6), r.le16(8));
}

std::optional<PixelExtent> bmp(const Reader& r) {
    if (!r.has(14, 4))
        return std::nullopt;
    if (r.le32(14) == 12) {  // OS/2 core header: 16-bit sides
        if (!r.has(18, 4))
            return std::nullopt;
        return extent(r.le16(18), r.le16(20));
    }
    if (!r.has(18, 8))
        return std::nullopt;
    auto height = static_cast<std::int32_t>(r.le32(22));  // negative: top-down rows
    auto width = static_cast<std::int32_t>(r.le32(18));
    // INT32_MIN has no positive counterpart, so `std::abs` would overflow on it. Other negative
    // heights lose their sign: -600 gives 600.
    if (width <= 0 || height == INT32_MIN)
        return std::nullopt;
    return extent(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(std::abs(height)));
}

// The three markers left out lie in the same range but do not start a frame.
bool is_start_of_frame(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PixelExtent> jpeg(const Reader& r) {
    // Starts behind the two-byte start-of-image marker and goes from segment to segment until a
    // frame header gives the size.
    std::size_t i = 2;
    while (r.has(i, 2)) {
        if (r.u8(i) != 0xFF)
            return std::nullopt;
        std::uint32_t marker = r.u8(i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            i += 2;
            continue;
        }
        // At the end of the image or the start of the scan data, no frame header has been found,
        // and the search stops.
        if (marker == 0xD9 || marker == 0xDA || !r.has(i + 2, 2))
            return std::nullopt;
        if (is_start_of_frame(marker)) {
            if (!r.has(i + 5, 4))
                return std::nullopt;
            // Height comes before width, after the marker, the length and one byte of precision.
            return extent(r.be16(i + 7), r.be16(i + 5));
        }
        std::uint32_t length = r.be16(i + 2);
        if (length < 2)
            return std::nullopt;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
        // followed by one at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<PixelExtent> webp(const Reader& r) {
    // Each side uses the low 14 bits; the top two hold a scaling hint and are masked off.
    if (r.starts(12, "VP8 ") && r.has(26, 4) && r.u8(23) == 0x9D && r.u8(24) == 0x01 && r.u8(25) == 0x2A)
        return extent(r.le16(26) & 0x3FFF, r.le16(28) & 0x3FFF);
    if (r.starts(12, "VP8L") && r.has(21, 4) && r.u8(20) == 0x2F) {
        // Both sides are stored less one in 14 bits each, width lowest: 100 by 50 is stored as 99
        // and 49.
        std::uint32_t bits = r.le32(21);
        return extent((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (r.starts(12, "VP8X") && r.has(24, 6))
        return extent(r.le24(24) + 1, r.le24(27) + 1);
    return std::nullopt;
}

// One walk serves both byte orders, through the two lambdas.
std::optional<PixelExtent> tiff(const Reader& r, bool little) {
    auto u16 = [&](std::size_t at) { return little ? r.le16(at) : r.be16(at); };
    auto u32 = [&](std::size_t at) { return little ? r.le32(at) : r.be32(at); };
    if (!r.has(4, 4))
        return std::nullopt;
    std::size_t ifd = u32(4);
    if (!r.has(ifd, 2))
        return std::nullopt;
    std::uint32_t count = u16(ifd);
    std::uint32_t width = 0, height = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        // Entries are 12 bytes each and follow the 2-byte count.
        std::size_t entry = ifd + 2 + std::size_t(k) * 12;
        // A directory that is cut short still counts if both sides came before the cut.
        if (!r.has(entry, 12))
            break;
        std::uint32_t tag = u16(entry), type = u16(entry + 2);
        // The type decides how the value is read: in big-endian files a 16-bit value sits in the
        // first two of the four bytes, so reading all four would be wrong. Other types give 0,
        // which `extent` refuses.
        std::uint32_t value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
        if (tag == 256)
            width = value;
        else if (tag == 257)
            height = value;
    }
    return extent(width, height);
}

} // namespace

// The first signature that matches decides: if its function finds no size, no other format is
// tried.
std::optional<PixelExtent> probe_image(std::span<const std::byte> data) {
    Reader r(data);
    if (r.starts(0, "\x89PNG\r\n\x1a\n"))
        return png(r);
    if (r.starts(0, "GIF87a") || r.starts(0, "GIF89a"))
        return gif(r);
    if (r.starts(0, "BM"))
        return bmp(r);
    if (r.starts(0, "\xFF\xD8\xFF"))
        return jpeg(r);
    if (r.starts(0, "RIFF") && r.starts(8, "WEBP"))
        return webp(r);
    if (r.starts(0, "II*") && r.has(3, 1) && r.u8(3) == 0)
        return tiff(r, true);
    if (r.starts(0, "MM") && r.has(2, 2) && r.u8(2) == 0 && r.u8(3) == 0x2A)
        return tiff(r, false);
    return std::nullopt;
}

} // namespace core::document
