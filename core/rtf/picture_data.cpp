#include "core/rtf/picture_data.hpp"

#include <leptonica/allheaders.h>

#include <cstdlib>
#include <algorithm>
#include <memory>
#include <span>

#include "core/document/image_probe.hpp"
#include "core/text/ascii.hpp"

namespace core::document::rtf {
namespace {

template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};
void destroy_pix(PIX* pix) { pixDestroy(&pix); }
using PixHandle = std::unique_ptr<PIX, CallFree<destroy_pix>>;
using Buffer = std::unique_ptr<l_uint8, CallFree<std::free>>;

// The decoded size is checked first, so a small file claiming a huge picture never reaches the decoder.
std::optional<SharedBytes> as_png(const SharedBytes& data) {
    auto extent = probe_image(data.span());
    if (!extent || std::uint64_t{extent->width} * extent->height > max_reencoded_pixels)
        return std::nullopt;
    PixHandle pix(pixReadMem(reinterpret_cast<const l_uint8*>(data.data()), data.size()));
    if (!pix)
        return std::nullopt;
    l_uint8* raw = nullptr;
    size_t size = 0;
    if (pixWriteMemPng(&raw, &size, pix.get(), 0.0f) != 0 || raw == nullptr)
        return std::nullopt;
    Buffer owned(raw);
    auto bytes = reinterpret_cast<const std::byte*>(raw);
    return SharedBytes(Bytes(bytes, bytes + size));
}

constexpr std::uint32_t placeable_key = 0x9AC6CDD7;
constexpr std::size_t placeable_size = 22;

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
    if (width < 1 || height < 1 || is_placeable(records))
        return records;
    // The bounds are 16-bit: a large picture is given in coarser units.
    std::int64_t inch = 1440;
    while ((width > 32767 || height > 32767) && inch > 1) {
        width /= 2;
        height /= 2;
        inch /= 2;
    }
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
    for (std::uint16_t word : words) {
        checksum ^= word;
        put(word);
    }
    put(checksum);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

std::optional<PictureData> picture_data(const Image& image) {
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
        if (is_placeable(data))
            data = data.subspan(placeable_size);
        return PictureData{"wmetafile8", SharedBytes(Bytes(data.begin(), data.end()))};
    }
    auto png = as_png(image.data);
    if (!png)
        return std::nullopt;
    return PictureData{"pngblip", std::move(*png)};
}

} // namespace core::document::rtf
