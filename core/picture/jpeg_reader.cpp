/*
 * Decodes a JPEG held in memory to 4-byte pixels, or only runs the decoder over it to learn
 * whether it would decode. Both entry points share read, which installs the handlers, reads the
 * header, checks the size and only then allocates and reads the rows. A libjpeg error jumps back
 * to the setjmp of the step under way; running out of data is a mere warning there, so it is noted
 * in Failure and tested separately.
 */
#include "core/picture/jpeg_reader.hpp"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace core::picture {
namespace {

// How a read ended. libjpeg leaves a failure by longjmp, past every frame
// between the setjmp and it, so no frame there may own anything.
struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool ended_early = false;
};

// The cast relies on info->err pointing at manager, the first member of Failure; manager must stay
// first.
Failure& failure_of(j_common_ptr info) { return *reinterpret_cast<Failure*>(info->err); }

[[noreturn]] void on_error(j_common_ptr info) { std::longjmp(failure_of(info).jump, 1); }

// Warnings are kept quiet; the one that says the data ran out fails the read.
void on_message(j_common_ptr info, int level) {
    // libjpeg goes on after this warning with a made-up end marker, so without the flag a cut file
    // would pass as whole.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        failure_of(info).ended_early = true;
}

void on_output(j_common_ptr) {}

bool read_header(jpeg_decompress_struct& info, Failure& failure, std::span<const std::byte> bytes) {
    if (setjmp(failure.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg does not turn CMYK into RGB itself, so such files come out as four inks and read
    // converts them later; both choices give 4 bytes a pixel.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    return true;
}

// Rows into `pixels`, or each into the one row `pixels` holds.
bool read_rows(jpeg_decompress_struct& info, Failure& failure, std::uint8_t* pixels, bool whole) {
    // The jump target set in read_header ended with that call, so this step needs its own.
    if (setjmp(failure.jump))
        return false;
    jpeg_start_decompress(&info);
    if (info.output_components != 4)
        return false;
    const std::size_t stride = std::size_t{info.output_width} * 4;
    while (info.output_scanline < info.output_height && !failure.ended_early) {
        JSAMPROW row = pixels + (whole ? stride * info.output_scanline : 0);
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (!failure.ended_early)
        jpeg_finish_decompress(&info);
    return true;
}

// CMYK as RGB; a file with Adobe's marker stores its inks inverted.
void cmyk_to_rgba(std::vector<std::uint8_t>& pixels, bool inverted) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        // Gives the light an ink lets through, 255 where there is no ink. Uninverted C = 55 and K
        // = 155 give 200 and 100, so red becomes 200 * 100 / 255 = 78.
        const auto ink = [&](std::size_t k) { return inverted ? pixels[k] : 255 - pixels[k]; };
        const unsigned black = ink(i + 3);
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<std::uint8_t>(ink(i + c) * black / 255);
        pixels[i + 3] = 255;
    }
}

struct Decompress {
    jpeg_decompress_struct info{};
    ~Decompress() { jpeg_destroy_decompress(&info); }
};

} // namespace

bool is_jpeg(std::span<const std::byte> bytes) {
    return bytes.size() > 3 && bytes[0] == std::byte{0xFF} && bytes[1] == std::byte{0xD8} && bytes[2] == std::byte{0xFF};
}

namespace {

Result<DecodedPicture> read(std::span<const std::byte> bytes, std::uint64_t max_pixels, bool whole) {
    if (!is_jpeg(bytes))
        return fail(CoreError::convert("it is no JPEG picture"));
    Failure failure{};
    Decompress decompress;
    // Must come before jpeg_create_decompress, which can already report errors.
    decompress.info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = on_error;
    failure.manager.emit_message = on_message;
    failure.manager.output_message = on_output;
    const auto refused = [&failure] {
        return fail(CoreError::convert(failure.ended_early ? "the file ends early" : "its data is damaged"));
    };
    if (!read_header(decompress.info, failure, bytes))
        return refused();
    DecodedPicture picture;
    picture.width = decompress.info.image_width;
    picture.height = decompress.info.image_height;
    TRY(check_size(picture.width, picture.height, max_pixels));
    if (decompress.info.density_unit == 1 || decompress.info.density_unit == 2) {
        // Unit 1 is dots per inch, 2 dots per centimetre: 118 per centimetre is 299.72 per inch,
        // rounded to 300.
        const double per_inch = decompress.info.density_unit == 1 ? 1.0 : 2.54;
        picture.x_dpi = static_cast<std::int32_t>(decompress.info.X_density * per_inch + 0.5);
        picture.y_dpi = static_cast<std::int32_t>(decompress.info.Y_density * per_inch + 0.5);
    }
    picture.rgba.resize(std::size_t{picture.width} * (whole ? picture.height : 1) * 4);
    // read_rows also returns true when the data ran out, hence the second test.
    if (!read_rows(decompress.info, failure, picture.rgba.data(), whole) || failure.ended_early)
        return refused();
    if (!whole)
        picture.rgba.clear();
    else if (decompress.info.out_color_space == JCS_CMYK)
        cmyk_to_rgba(picture.rgba, decompress.info.saw_Adobe_marker);
    return picture;
}

} // namespace

Result<DecodedPicture> read_jpeg(std::span<const std::byte> bytes, std::uint64_t max_pixels) {
    return read(bytes, max_pixels, true);
}

Result<void> check_jpeg(std::span<const std::byte> bytes, std::uint64_t max_pixels) {
    TRY(read(bytes, max_pixels, false));
    return {};
}

} // namespace core::picture
