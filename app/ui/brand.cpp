/*
 * Exposes two PNG images linked into the program as byte spans and decodes PNG bytes into window
 * icon pixels with stb_image.
 */
#include "app/ui/brand.hpp"

#include <climits>

#include <stb/stb_image.h>

extern "C" {
// Each _end symbol marks the address just past its image, so end minus begin is the size in bytes.
extern const unsigned char ravilo_brand_logo_64[], ravilo_brand_logo_64_end[];
extern const unsigned char ravilo_brand_icon_512[], ravilo_brand_icon_512_end[];
}

namespace app::brand {
namespace {

std::span<const std::byte> between(const unsigned char* begin, const unsigned char* end) {
    return {reinterpret_cast<const std::byte*>(begin), static_cast<std::size_t>(end - begin)};
}

} // namespace

std::span<const std::byte> mark_png() { return between(ravilo_brand_logo_64, ravilo_brand_logo_64_end); }
std::span<const std::byte> icon_png() { return between(ravilo_brand_icon_512, ravilo_brand_icon_512_end); }

platform::WindowIcon decode(std::span<const std::byte> png) {
    // stb_image takes the length as an int, so a larger span is refused before the cast.
    if (png.empty() || png.size() > INT_MAX) return {};
    int width = 0, height = 0, channels = 0;
    // The last argument asks for four channels whatever the PNG holds, which the width × height ×
    // 4 copy relies on.
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                  static_cast<int>(png.size()), &width, &height, &channels, 4);
    if (!pixels) return {};
    platform::WindowIcon icon{width, height, {}};
    icon.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return icon;
}

platform::WindowIcon app_icon() { return decode(icon_png()); }

} // namespace app::brand
