#include "core/rtf/picture_data.hpp"

#include <leptonica/allheaders.h>

#include <cstdlib>
#include <memory>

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

} // namespace

std::optional<PictureData> picture_data(const Image& image) {
    std::string type = core::text::ascii_lower(image.media_type);
    if (type == "jpeg" || type == "jpg")
        return PictureData{"jpegblip", image.data};
    if (type == "png")
        return PictureData{"pngblip", image.data};
    // A metafile goes as it is: a word processor draws it at any size.
    if (type == "emf")
        return PictureData{"emfblip", image.data};
    auto png = as_png(image.data);
    if (!png)
        return std::nullopt;
    return PictureData{"pngblip", std::move(*png)};
}

} // namespace core::document::rtf
