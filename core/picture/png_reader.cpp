/*
 * Decodes a PNG held in memory to 8-bit RGBA, or finds out with a single row buffer whether it
 * would decode. Both entry points share read, which goes from signature to header, size check and
 * rows. libpng pulls its bytes through read_data from a Source that must outlive the handles. An
 * error jumps back to the setjmp of the step under way, which returns false, and the Source tells
 * whether missing data was the cause.
 */
#include "core/picture/png_reader.hpp"

#include <cstring>
#include <memory>

#include <png.h>

namespace core::picture {
namespace {

// What libpng is given to read, and how a read ended. Plain data only: a
// libpng failure leaves by longjmp, past every frame between the setjmp and
// it, so no frame there may own anything.
struct Source {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    bool ended_early = false;
};

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

void read_data(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // Comparing with what is left keeps at within size: with 100 bytes and at = 90, a request for
    // 12 fails as only 10 remain. png_error does not return, so the flag is set first.
    if (length > source->size - source->at) {
        source->ended_early = true;
        png_error(png, "the file ends early");
    }
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The header, and the transforms that make every row 8-bit RGBA.
bool read_header(png_structp png, png_infop info, DecodedPicture& picture) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    picture.width = width;
    picture.height = height;
    picture.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // A metre has 39.37 inches, so 11811 pixels per metre become 300 per inch. With any other unit
    // the resolution stays 0.
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        picture.x_dpi = static_cast<std::int32_t>(static_cast<double>(x) / 39.37 + 0.5);
        picture.y_dpi = static_cast<std::int32_t>(static_cast<double>(y) / 39.37 + 0.5);
    }
    // The transforms must precede png_read_update_info, which works out the row size they lead to.
    // Expanding turns palettes, low bit depths and tRNS into full channels; the 0xFF filler then
    // goes only to pixels still without alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // read sizes its buffer at 4 bytes a pixel, so any other row length is refused before a row is
    // written.
    return png_get_rowbytes(png, info) == std::size_t{width} * 4;
}

// Rows into `pixels`, or each into the one row `pixels` holds.
bool read_rows(png_structp png, png_infop info, std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
               bool whole) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Gives 7 passes for an interlaced file and 1 otherwise. Each pass adds pixels to the same
    // rows, so it starts again at row 0.
    const int passes = png_set_interlace_handling(png);
    const std::size_t stride = std::size_t{width} * 4;
    for (int pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < height; ++y)
            png_read_row(png, pixels + (whole ? stride * y : 0), nullptr);
    // Reads on to the closing chunk, so a file cut after its last row fails too.
    png_read_end(png, info);
    return true;
}

Result<DecodedPicture> read(std::span<const std::byte> bytes, std::uint64_t max_pixels, bool whole) {
    Source source{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    const auto refused = [&source](const char* why) {
        return fail(CoreError::convert(source.ended_early ? "the file ends early" : why));
    };
    // The check leaves source.at at 0, as libpng reads the signature again itself.
    if (!is_png(bytes))
        return refused("it is no PNG picture");
    ReadStruct handle;
    handle.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (handle.png)
        handle.info = png_create_info_struct(handle.png);
    if (!handle.info)
        return fail(CoreError::convert("out of memory reading a PNG picture"));
    png_set_read_fn(handle.png, &source, read_data);
    DecodedPicture picture;
    if (!read_header(handle.png, handle.info, picture))
        return refused("its data is damaged");
    // Stands before the allocation, so a header claiming a huge size reserves no pixel memory.
    TRY(check_size(picture.width, picture.height, max_pixels));
    const std::size_t stride = std::size_t{picture.width} * 4;
    std::vector<std::uint8_t> pixels(whole ? stride * picture.height : stride);
    if (!read_rows(handle.png, handle.info, pixels.data(), picture.width, picture.height, whole))
        return refused("its data is damaged");
    if (whole)
        picture.rgba = std::move(pixels);
    return picture;
}

} // namespace

bool is_png(std::span<const std::byte> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

Result<DecodedPicture> read_png(std::span<const std::byte> bytes, std::uint64_t max_pixels) {
    return read(bytes, max_pixels, true);
}

Result<void> check_png(std::span<const std::byte> bytes, std::uint64_t max_pixels) {
    TRY(read(bytes, max_pixels, false));
    return {};
}

} // namespace core::picture
