#include "core/picture/picture.hpp"

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>

#include <fmt/format.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include "core/picture/jpeg_reader.hpp"
#include "core/picture/png_reader.hpp"

namespace core::picture {
namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const noexcept { stbi_image_free(pixels); }
};

// The decoder also reads PNM, PSD, HDR, PIC and TGA, which no picture from
// elsewhere needs and where its parsers are weakest: only the four formats
// a browser shows are let through, by their signatures.
bool shown_format(std::span<const std::byte> bytes) {
    auto starts = [&](std::string_view magic) {
        return bytes.size() >= magic.size()
               && std::equal(magic.begin(), magic.end(), bytes.begin(),
                             [](char a, std::byte b) { return static_cast<unsigned char>(a) == std::to_integer<unsigned char>(b); });
    };
    return starts("\x89PNG\r\n\x1a\n") || starts("\xff\xd8\xff") || starts("GIF87a") || starts("GIF89a") || starts("BM");
}

std::string reason() {
    const char* text = stbi_failure_reason();
    return text ? text : "unreadable picture";
}

} // namespace

Result<RgbaImage> decode(std::span<const std::byte> bytes, const Caps& caps) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return fail(CoreError::service("unreadable picture"));
    if (!shown_format(bytes))
        return fail(CoreError::service("not a PNG, JPEG, GIF or BMP picture"));
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return fail(CoreError::service(reason()));
    if (width <= 0 || height <= 0 || width > caps.max_side || height > caps.max_side)
        return fail(CoreError::service(fmt::format("the picture is {}×{}, larger than {} on a side", width, height,
                                                   caps.max_side)));
    // The system's stb is built with its assertions on, and a crafted JPEG's
    // Huffman table reaches one: PNG and JPEG go through the readers that fail
    // in words instead.
    if (is_png(bytes) || is_jpeg(bytes)) {
        const auto pixels = std::uint64_t(width) * std::uint64_t(height);
        auto read = is_png(bytes) ? read_png(bytes, pixels) : read_jpeg(bytes, pixels);
        if (!read) {
            const std::string* text = read.error().as_text();
            return fail(CoreError::service(text ? *text : read.error().text()));
        }
        if (read->width != std::uint32_t(width) || read->height != std::uint32_t(height))
            return fail(CoreError::service("unreadable picture"));
        RgbaImage image{width, height, std::move(read->rgba)};
        if (std::max(width, height) > caps.scaled_side)
            return scale_down(image, caps.scaled_side);
        return image;
    }
    const std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (!pixels)
        return fail(CoreError::service(reason()));
    RgbaImage image{width, height, {}};
    image.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
    if (std::max(width, height) > caps.scaled_side)
        return scale_down(image, caps.scaled_side);
    return image;
}

RgbaImage scale_down(const RgbaImage& image, int longest) {
    const int side = std::max(image.width, image.height);
    if (side <= longest || longest <= 0)
        return image;
    RgbaImage out;
    out.width = std::max(1, static_cast<int>(static_cast<long long>(image.width) * longest / side));
    out.height = std::max(1, static_cast<int>(static_cast<long long>(image.height) * longest / side));
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // Alpha channel 3, so transparent pixels lend no colour to their neighbours.
    stbir_resize_uint8_srgb(image.pixels.data(), image.width, image.height, 0, out.pixels.data(), out.width,
                            out.height, 0, 4, 3, 0);
    return out;
}

} // namespace core::picture
