/*
 * Converts pictures between the bytes a document holds and the bytes RTF holds. Going out,
 * `picture_data` picks a blip word from the media type and sends kinds it does not recognise
 * through `as_png`. Coming in, `placeable_metafile` puts a size header before bare records, and
 * `office_art_metafile` inflates a wrapped metafile and tells the two kinds apart. `is_placeable`
 * serves both directions, so a header is neither cut from bare records nor added twice. No state
 * is kept between calls, and a picture that cannot be handled comes back as an empty optional.
 */
#include "core/rtf/picture_data.hpp"

#include <leptonica/allheaders.h>
#include <zlib.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "core/document/image_probe.hpp"
#include "core/text/ascii.hpp"

namespace core::document::rtf {
namespace {

// Makes a free function into a stateless deleter type, so the handles below release their memory
// on every return path.
template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};
// `pixDestroy` wants the address of the pointer so it can null it; the by-value parameter gives it
// a local copy to clear.
void destroy_pix(PIX* pix) { pixDestroy(&pix); }
using PixHandle = std::unique_ptr<PIX, CallFree<destroy_pix>>;
using Buffer = std::unique_ptr<l_uint8, CallFree<std::free>>;

// The decoded size is checked first, so a small file claiming a huge picture never reaches the decoder.
std::optional<SharedBytes> as_png(const SharedBytes& data) {
    auto extent = probe_image(data.span());
    // Widening before the multiplication matters: 65536 x 65536 would wrap to 0 in 32 bits and
    // pass. Exactly 40,000,000 pixels, such as 8000 x 5000, is still accepted.
    if (!extent || std::uint64_t{extent->width} * extent->height > max_reencoded_pixels)
        return std::nullopt;
    PixHandle pix(pixReadMem(reinterpret_cast<const l_uint8*>(data.data()), data.size()));
    if (!pix)
        return std::nullopt;
    l_uint8* raw = nullptr;
    size_t size = 0;
    if (pixWriteMemPng(&raw, &size, pix.get(), 0.0f) != 0 || raw == nullptr)
        return std::nullopt;
    // Takes ownership before the copy below, so the encoder's buffer is freed even if that
    // allocation throws.
    Buffer owned(raw);
    auto bytes = reinterpret_cast<const std::byte*>(raw);
    return SharedBytes(Bytes(bytes, bytes + size));
}

constexpr std::uint32_t placeable_key = 0x9AC6CDD7;
constexpr std::size_t placeable_size = 22;

// A true result also promises at least 22 bytes, which lets `picture_data` cut the header off
// without a size check of its own. The key is read low byte first, so the data begins D7 CD C6 9A.
bool is_placeable(std::span<const std::byte> data) {
    if (data.size() < placeable_size)
        return false;
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < 4; ++i)
        key |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    return key == placeable_key;
}

} // namespace

Bytes placeable_metafile(Bytes records, std::int64_t width, std::int64_t height) {
    // Without a positive size there is nothing to put in the bounds, so the records go back bare.
    if (width < 1 || height < 1 || is_placeable(records))
        return records;
    // The bounds are 16-bit: a large picture is given in coarser units.
    std::int64_t inch = 1440;
    // Halving the units per inch along with both sides keeps the physical size: 40000 x 20000 at
    // 1440 becomes 20000 x 10000 at 720, still about 27.8 inches wide. The loop stops at 1 unit
    // per inch, so the clamp below must catch what is still too large, as well as a thin side
    // halved down to 0.
    while ((width > 32767 || height > 32767) && inch > 1) {
        width /= 2;
        height /= 2;
        inch /= 2;
    }
    // In order: the key's two halves, a zero handle, left and top at 0, right, bottom, units per
    // inch, and two reserved words. With the checksum that makes 11 words, the 22 bytes of
    // `placeable_size`.
    const std::uint16_t words[10] = {static_cast<std::uint16_t>(placeable_key & 0xFFFF), static_cast<std::uint16_t>(placeable_key >> 16),
                                     0, 0, 0, static_cast<std::uint16_t>(std::clamp<std::int64_t>(width, 1, 32767)),
                                     static_cast<std::uint16_t>(std::clamp<std::int64_t>(height, 1, 32767)), static_cast<std::uint16_t>(inch), 0, 0};
    std::uint16_t checksum = 0;
    Bytes out;
    out.reserve(placeable_size + records.size());
    auto put = [&](std::uint16_t word) {
        out.push_back(static_cast<std::byte>(word & 0xFF));
        out.push_back(static_cast<std::byte>(word >> 8));
    };
    // The checksum is the XOR of the ten words before it, so it can be written only after the
    // loop.
    for (std::uint16_t word : words) {
        checksum ^= word;
        put(word);
    }
    put(checksum);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

std::optional<PictureData> picture_data(const Image& image) {
    // Lowercasing first lets "PNG" and "png" take the same branch.
    std::string type = core::text::ascii_lower(image.media_type);
    if (type == "jpeg" || type == "jpg")
        return PictureData{"jpegblip", image.data};
    if (type == "png")
        return PictureData{"pngblip", image.data};
    // A metafile goes as it is: a word processor draws it at any size.
    if (type == "emf")
        return PictureData{"emfblip", image.data};
    if (type == "wmf") {
        auto data = image.data.span();
        // Records that are already bare are copied whole; otherwise the copy starts at byte 22.
        if (is_placeable(data))
            data = data.subspan(placeable_size);
        return PictureData{"wmetafile8", SharedBytes(Bytes(data.begin(), data.end()))};
    }
    auto png = as_png(image.data);
    if (!png)
        return std::nullopt;
    return PictureData{"pngblip", std::move(*png)};
}

namespace {

// Does no bounds check: the caller must make sure that `at + 4` bytes exist.
std::uint32_t le32(std::span<const std::byte> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::to_integer<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

constexpr std::size_t art_header = 34;
constexpr std::size_t max_metafile = 64u << 20;

} // namespace

std::optional<Metafile> office_art_metafile(std::span<const std::byte> blip) {
    // cbSize, rcBounds, ptSize, cbSave, then compression 0 (deflate), filter
    // 0xFE and the zlib stream; LibreOffice's own export leaves out cbSize's
    // first byte, which nothing here reads.
    std::size_t header = 0;
    // Tries the full header, then one a byte shorter. At most one can match, since byte 32 must be
    // 0 for the first and 0xFE for the second. 0x78 is the usual first byte of a zlib stream.
    for (std::size_t at : {art_header, art_header - 1}) {
        if (blip.size() > at && blip[at - 2] == std::byte{0} && blip[at - 1] == std::byte{0xFE} && blip[at] == std::byte{0x78})
            header = at;
    }
    if (header == 0)
        return std::nullopt;
    // The compressed length sits six bytes before the stream, at offset 28, or 27 in the shorter
    // form. It must be nonzero and fit in what follows the header, which keeps `avail_in` inside
    // the blip.
    const std::size_t saved = le32(blip, header - 6);
    if (saved == 0 || saved > blip.size() - header)
        return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    // Runs `inflateEnd` on every return from here on, the early ones included.
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> owned(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(blip.data() + header));
    stream.avail_in = static_cast<uInt>(saved);
    Bytes out;
    int status = Z_OK;
    while (status == Z_OK) {
        // A stream that ends exactly at the cap has already left the loop; one still unfinished
        // there is refused.
        if (out.size() >= max_metafile)
            return std::nullopt;
        const std::size_t had = out.size();
        // The buffer starts at 4096 bytes and doubles up to the cap, so `inflate` has free space
        // on every pass. The resize after the call trims it to the bytes really produced, which
        // makes `had` the right place to resume.
        out.resize(std::min(max_metafile, std::max<std::size_t>(had * 2, 4096)));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + had);
        stream.avail_out = static_cast<uInt>(out.size() - had);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - stream.avail_out);
        // No progress with no input left means the stream is cut short. Without this return the
        // loop would go round again with nothing to read.
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            return std::nullopt;
        if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    if (status != Z_STREAM_END)
        return std::nullopt;
    const std::span<const std::byte> meta(out);
    // An enhanced metafile's header record says " EMF" at 40; a Windows one
    // begins with its type (1 or 2) and a header nine words long, or with the
    // placeable key.
    if (meta.size() >= 44 && le32(meta, 0) == 1 && std::memcmp(meta.data() + 40, " EMF", 4) == 0)
        return Metafile{std::move(out), true};
    // Nine words are 18 bytes, hence the minimum size.
    const bool windows = meta.size() >= 18 && (meta[0] == std::byte{1} || meta[0] == std::byte{2}) && meta[1] == std::byte{0}
                         && meta[2] == std::byte{9} && meta[3] == std::byte{0};
    if (windows || is_placeable(out))
        return Metafile{std::move(out), false};
    return std::nullopt;
}

} // namespace core::document::rtf
