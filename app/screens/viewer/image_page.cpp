/*
 * Turns an image file into a page bitmap, with cheap checks before costly work. read_image_size
 * compares the extension with the format found in the header and yields the pixel size;
 * render_image calls it first, refuses oversized pictures, and only then decodes. The decoded size
 * is converted to points, the scale is capped by the limits, and resample fills the output buffer
 * tile by tile. Failures found here are returned as errors that name the path.
 */
#include "app/screens/viewer/image_page.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <allheaders.h>
#include <fmt/format.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
// Both defaults must be defined before the include to have an effect. The implementation macro
// above them puts the library's function bodies into this translation unit, so no other one may
// define it too.
#define STBIR_DEFAULT_FILTER_UPSAMPLE STBIR_FILTER_TRIANGLE
#define STBIR_DEFAULT_FILTER_DOWNSAMPLE STBIR_FILTER_TRIANGLE
#include <stb/stb_image_resize.h>

#include "core/pdf/image_file.hpp"
#include "core/text/ascii.hpp"

namespace app::viewer {
namespace {

// The common ground on which a file extension and a header format can be compared.
enum class Family { Png, Jpeg, Tiff, Bmp, Webp, Gif };

std::optional<Family> family_of_extension(const std::filesystem::path& path) {
    std::string extension = core::text::ascii_lower(path.extension().string());
    if (extension == ".png")
        return Family::Png;
    if (extension == ".jpg" || extension == ".jpeg")
        return Family::Jpeg;
    if (extension == ".tif" || extension == ".tiff")
        return Family::Tiff;
    if (extension == ".bmp")
        return Family::Bmp;
    if (extension == ".webp")
        return Family::Webp;
    if (extension == ".gif")
        return Family::Gif;
    return std::nullopt;
}

// Leptonica reports TIFF files by their compression; all the listed variants count as one family,
// because the extension does not tell them apart.
std::optional<Family> family_of_format(l_int32 format) {
    switch (format) {
    case IFF_PNG:
        return Family::Png;
    case IFF_JFIF_JPEG:
        return Family::Jpeg;
    case IFF_BMP:
        return Family::Bmp;
    case IFF_WEBP:
        return Family::Webp;
    case IFF_GIF:
        return Family::Gif;
    case IFF_TIFF:
    case IFF_TIFF_PACKBITS:
    case IFF_TIFF_RLE:
    case IFF_TIFF_G3:
    case IFF_TIFF_G4:
    case IFF_TIFF_LZW:
    case IFF_TIFF_ZIP:
    case IFF_TIFF_JPEG:
        return Family::Tiff;
    default:
        return std::nullopt;
    }
}

core::CoreError image_error(const std::filesystem::path& path, std::string_view reason) {
    return core::CoreError::convert(fmt::format("{}: {}", path.string(), reason));
}

// Rounds a side to whole pixels within 1 and the largest 32-bit value: 0.4 gives 1 and 2.5 gives
// 3. The negated comparison also sends NaN to 1, and the upper bound keeps the cast defined.
std::uint32_t saturated_side(double value) {
    if (!(value >= 1))
        return 1;
    return static_cast<std::uint32_t>(std::min(std::round(value), 4294967295.0));
}

// The input pixels [first, first + count) of one axis an output span reads:
// its own, and a margin wider than the triangle filter reaches.
struct Span {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// Works in input pixels. At scale 0.25 the margin is 4 + 2 = 6, so output 256 to 512 of a 4000
// pixel axis reads from 1024 - 6 = 1018 up to 2048 + 6 = 2054, a count of 1036. Clamping keeps the
// span inside the picture, and using from as the lower bound of to keeps the count from going
// negative.
Span input_span(std::uint32_t first, std::uint32_t count, double scale, std::uint32_t size) {
    double margin = std::ceil(std::max(1.0 / scale, 1.0)) + 2;
    double from = std::clamp(std::floor(first / scale - margin), 0.0, static_cast<double>(size));
    double to = std::clamp(std::ceil((first + count) / scale + margin), from, static_cast<double>(size));
    return {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from)};
}

// Straight alpha in, straight alpha out, as the texture upload expects. The
// resampler's weights cost input times output pixels per axis, so one call
// over a very wide or tall picture takes seconds; each tile of the output is
// resampled from the input span it reads instead.
bool resample(const core::pdf::RgbaImage& source, core::pdf::RgbaImage& out) {
    constexpr std::uint32_t tile = 256;
    // Each axis has its own scale, because the output sides were rounded separately and their
    // ratio may differ slightly from the source's.
    const float x_scale = static_cast<float>(out.width) / static_cast<float>(source.width);
    const float y_scale = static_cast<float>(out.height) / static_cast<float>(source.height);
    for (std::uint32_t y = 0; y < out.height; y += tile) {
        // The last tile takes what is left: 600 rows are done as 256, 256 and 88.
        const std::uint32_t rows = std::min(tile, out.height - y);
        const Span in_rows = input_span(y, rows, y_scale, source.height);
        for (std::uint32_t x = 0; x < out.width; x += tile) {
            const std::uint32_t columns = std::min(tile, out.width - x);
            const Span in_columns = input_span(x, columns, x_scale, source.width);
            // The offset is widened to size_t before multiplying, since a byte offset in a large
            // picture can exceed 32 bits.
            const auto* from = source.pixels.data() + (std::size_t{in_rows.first} * source.width + in_columns.first) * 4;
            auto* to = out.pixels.data() + (std::size_t{y} * out.width + x) * 4;
            // Output = input * scale - shift, in the tile's own coordinates.
            const auto x_shift = static_cast<float>(x - static_cast<double>(in_columns.first) * x_scale);
            // For output row 256 at scale 0.25 with in_rows.first 1018 the shift is 256 - 254.5 =
            // 1.5. Input row 1024 is row 6 of the span, and 6 * 0.25 - 1.5 = 0 is the tile's first
            // row. Without the shift, tiles would not meet at their seams.
            const auto y_shift = static_cast<float>(y - static_cast<double>(in_rows.first) * y_scale);
            // The strides are those of the whole images, so a tile is read and written in place.
            // Channel 3 is named as alpha with no flags set, which makes the resampler weight
            // colours by alpha and keeps hidden colours of transparent pixels from bleeding into
            // the edges.
            int done = stbir_resize_subpixel(from, static_cast<int>(in_columns.count), static_cast<int>(in_rows.count),
                                             static_cast<int>(source.width * 4), to, static_cast<int>(columns),
                                             static_cast<int>(rows), static_cast<int>(out.width * 4), STBIR_TYPE_UINT8,
                                             4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                             STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr, x_scale, y_scale,
                                             x_shift, y_shift);
            if (!done)
                return false;
        }
    }
    return true;
}

} // namespace

core::Result<PixelSize> read_image_size(const std::filesystem::path& path) {
    auto wanted = family_of_extension(path);
    if (!wanted)
        return core::fail(image_error(path, "the image format could not be determined from the file name"));
    l_int32 format = IFF_UNKNOWN;
    l_int32 width = 0, height = 0, bits = 0, samples = 0, colormap = 0;
    std::string name = path.string();
    if (pixReadHeader(name.c_str(), &format, &width, &height, &bits, &samples, &colormap) != 0)
        return core::fail(image_error(path, "the file is not a readable image"));
    // wanted holds a value here, so a header format outside the known families, which gives
    // nullopt, is refused as well.
    if (family_of_format(format) != wanted)
        return core::fail(image_error(path, "the file's content is not in the format of its extension"));
    // Checked while the sides are still signed; a negative one would turn into a huge number in
    // the casts below.
    if (width <= 0 || height <= 0)
        return core::fail(image_error(path, "the image has no pixels"));
    return PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

core::Result<core::pdf::RgbaImage> render_image(const std::filesystem::path& path, float scale,
                                                const RenderLimits& limits) {
    // Rejects NaN, infinity, zero and negative scales before the file is touched.
    if (!std::isfinite(scale) || scale <= 0)
        return core::fail(image_error(path, fmt::format("invalid render scale {}", scale)));
    auto size = TRY(read_image_size(path));
    // The product is taken in 64 bits so that it cannot wrap. A picture of 20000 by 5000 pixels
    // hits the limit exactly and is still accepted.
    if (std::uint64_t{size.width} * size.height > max_decoded_image_pixels)
        return core::fail(image_error(path, fmt::format("the image is too large ({}x{})", size.width, size.height)));
    auto decoded = TRY(core::pdf::read_image(path));
    const auto& source = decoded.pixels;
    // 1000 pixels make 750 points, so an uncapped scale of 2 gives 1500 output pixels. The sides
    // come from the decoded pixels, the same ones resample reads.
    Size page{static_cast<float>(source.width) * points_per_image_pixel,
              static_cast<float>(source.height) * points_per_image_pixel};
    float used = capped_scale(page, scale, limits);
    std::uint32_t width = saturated_side(static_cast<double>(page.width) * used);
    std::uint32_t height = saturated_side(static_cast<double>(page.height) * used);
    // resample takes its scales from these sides and writes four bytes per pixel, so the buffer
    // must have its full size beforehand.
    core::pdf::RgbaImage out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    if (!resample(source, out))
        return core::fail(image_error(path, "the image could not be resampled"));
    return out;
}

} // namespace app::viewer
