/*
 * Decodes image files into RGBA bytes and encodes such bytes into files. PNG and JPEG data go to
 * the program's own readers, other data to Leptonica, and both ways end in a DecodedImage of four
 * bytes a pixel, row after row without gaps. Writing goes the opposite way: the bytes are packed
 * into Leptonica's 32-bit words, encoded in memory and handed over to replace the file.
 */
#include "core/pdf/image_file.hpp"

#include <memory>

#include <allheaders.h>
#include <fmt/format.h>

#include "core/disk/replace_file.hpp"
#include "core/pdf/loaded_document.hpp"
#include "core/picture/jpeg_reader.hpp"
#include "core/picture/png_reader.hpp"

namespace core::pdf {
namespace {

struct PixFree {
    // pixDestroy wants the address of a pointer, which it sets to null; the by-value parameter
    // provides one.
    void operator()(PIX* pix) const noexcept { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixFree>;

// 268,435,456 pixels, which take 1 GiB as RGBA; 16384x16384 just fits.
constexpr std::uint64_t max_pixels = 1ull << 28;

// Read by our own readers, a PNG or a JPEG fails in our words alone:
// through the picture library, libpng and libjpeg would print their own
// lines first.
Result<DecodedImage> decode_own(std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
    const auto data = std::as_bytes(bytes);
    // The caller has already found the data to be one of the two, so what is not PNG is JPEG here.
    auto read = picture::is_png(data) ? picture::read_png(data, max_pixels) : picture::read_jpeg(data, max_pixels);
    if (!read)
        return fail(CoreError::convert(
            fmt::format("{} is not a readable image: {}", path.string(), *read.error().as_text())));
    DecodedImage decoded;
    // The resolution is taken only as a pair; with one side missing, both keep their defaults.
    if (read->x_dpi > 0 && read->y_dpi > 0) {
        decoded.x_dpi = read->x_dpi;
        decoded.y_dpi = read->y_dpi;
    }
    decoded.pixels = {read->width, read->height, std::move(read->rgba)};
    return decoded;
}

} // namespace

bool is_jpeg(std::span<const std::uint8_t> bytes) {
    // The size is tested first, so the indexing stays in range; data of three bytes or fewer is
    // never a JPEG here.
    return bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

Result<DecodedImage> decode_image(std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
    if (picture::is_png(std::as_bytes(bytes)) || picture::is_jpeg(std::as_bytes(bytes)))
        return decode_own(bytes, path);
    PixPtr pix(pixReadMem(bytes.data(), bytes.size()));
    if (!pix)
        return fail(CoreError::convert(fmt::format("{} is not a readable image", path.string())));
    auto width = static_cast<std::uint32_t>(pixGetWidth(pix.get()));
    auto height = static_cast<std::uint32_t>(pixGetHeight(pix.get()));
    // One factor is widened to 64 bits before multiplying: in 32 bits, 65536x65536 would wrap to 0
    // and pass the limit.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > max_pixels)
        return fail(CoreError::convert(fmt::format("{} is too large ({}x{})", path.string(), width, height)));
    // Asked of the source image, before conversion: only a 32-bit image with four samples has a
    // meaningful low byte. For others the loop below writes 255, so they come out opaque, not
    // transparent.
    bool alpha = pixGetSpp(pix.get()) == 4 && pixGetDepth(pix.get()) == 32;
    DecodedImage decoded;
    if (pixGetXRes(pix.get()) > 0 && pixGetYRes(pix.get()) > 0) {
        decoded.x_dpi = pixGetXRes(pix.get());
        decoded.y_dpi = pixGetYRes(pix.get());
    }
    // The converted image is a separate result with its own owner; `pix` is still released on its
    // own.
    PixPtr rgba(pixConvertTo32(pix.get()));
    if (!rgba)
        return fail(CoreError::convert(fmt::format("{} has an unsupported pixel format", path.string())));
    decoded.pixels = {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    const l_uint32* data = pixGetData(rgba.get());
    // Rows are stepped by Leptonica's own line length in 32-bit words, while the output is packed
    // tightly.
    auto words_per_line = static_cast<std::size_t>(pixGetWpl(rgba.get()));
    auto* out = decoded.pixels.pixels.data();
    for (std::size_t y = 0; y < height; ++y) {
        const l_uint32* line = data + y * words_per_line;
        for (std::size_t x = 0; x < width; ++x, out += 4) {
            // Leptonica keeps red in the top byte of the word, so shifts give the right order on
            // any machine: 0x11223344 yields 0x11, 0x22, 0x33 and, with alpha, 0x44.
            l_uint32 word = line[x];
            out[0] = static_cast<std::uint8_t>(word >> 24);
            out[1] = static_cast<std::uint8_t>(word >> 16);
            out[2] = static_cast<std::uint8_t>(word >> 8);
            out[3] = alpha ? static_cast<std::uint8_t>(word) : 255;
        }
    }
    return decoded;
}

Result<DecodedImage> read_image(const std::filesystem::path& path) {
    auto bytes = TRY(read_file_bytes(path));
    return decode_image(bytes, path);
}

Result<void> write_image(const RgbaImage& image, ImageFormat format, const std::filesystem::path& path) {
    // The copy loop reads width * height * 4 bytes without further checks, so the buffer must
    // match exactly: 2x3 pixels need 24 bytes.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
        return fail(CoreError::convert("invalid image"));
    PixPtr pix(pixCreate(static_cast<l_int32>(image.width), static_cast<l_int32>(image.height), 32));
    if (!pix)
        return fail(CoreError::convert("cannot allocate the image"));
    // Tells the encoder whether the low byte counts: with three samples the alpha is left out, as
    // JPEG has none.
    pixSetSpp(pix.get(), format == ImageFormat::Jpeg ? 3 : 4);
    l_uint32* data = pixGetData(pix.get());
    auto words_per_line = static_cast<std::size_t>(pixGetWpl(pix.get()));
    const auto* in = image.pixels.data();
    for (std::size_t y = 0; y < image.height; ++y) {
        l_uint32* line = data + y * words_per_line;
        for (std::size_t x = 0; x < image.width; ++x, in += 4)
            line[x] = (l_uint32{in[0]} << 24) | (l_uint32{in[1]} << 16) | (l_uint32{in[2]} << 8) | in[3];
    }
    // Any format but PNG and JPEG is written as a TIFF with lossless ZIP compression.
    int kind = format == ImageFormat::Png ? IFF_PNG : format == ImageFormat::Jpeg ? IFF_JFIF_JPEG : IFF_TIFF_ZIP;
    // Encoded in memory, so that the file takes the old one's place only whole.
    l_uint8* encoded = nullptr;
    std::size_t size = 0;
    if (pixWriteMem(&encoded, &size, pix.get(), kind) != 0 || !encoded)
        return fail(CoreError::convert(fmt::format("cannot encode the image for {}", path.string())));
    // Leptonica allocated the buffer, so its own lept_free must release it; the owner lives until
    // replace_file has returned.
    const std::unique_ptr<l_uint8, decltype(&lept_free)> owned(encoded, &lept_free);
    return disk::replace_file(path, std::as_bytes(std::span(encoded, size)));
}

} // namespace core::pdf
