/*
 * Feeds byte strings, built by the PNG helpers or written out by hand, to decode and checks the
 * picture or the error that comes back. Accepted files must end up as four bytes per pixel, shrunk
 * to fit 256 on the longer side. Refused ones must come back as a Service error instead of
 * stopping the test program.
 */
#include "core/picture/picture.hpp"

#include <gtest/gtest.h>

#include "tests/core/picture/png.hpp"

using namespace core;
using namespace core::picture;

namespace {

Result<RgbaImage> decode_text(const std::string& bytes, Caps caps = {}) {
    return decode(std::as_bytes(std::span(bytes.data(), bytes.size())), caps);
}

// Both sides shrink by one factor and a small picture is never enlarged. For 300 by 2 the factor
// is 256/300, so the height is 1.7, which must come out as 1, not 2.
TEST(Picture, DecodesAndScalesToTheBadgeSize) {
    struct Case {
        int width, height, scaled_width, scaled_height;
    };
    for (const Case c : {Case{40, 30, 40, 30}, Case{1024, 512, 256, 128}, Case{300, 2, 256, 1}, Case{256, 256, 256, 256}}) {
        const Result<RgbaImage> image = decode_text(test_support::png(c.width, c.height));
        ASSERT_TRUE(image) << image.error().text();
        EXPECT_EQ(image->width, c.scaled_width) << c.width;
        EXPECT_EQ(image->height, c.scaled_height) << c.width;
        ASSERT_EQ(image->pixels.size(), std::size_t(c.scaled_width) * c.scaled_height * 4);
        // The helper's default colour 0xFF2060C0 is stored lowest byte first, hence C0 60 20 FF.
        // The size assertion above keeps this four-byte read in range.
        EXPECT_EQ((std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.begin() + 4)),
                  (std::vector<std::uint8_t>{0xC0, 0x60, 0x20, 0xFF}));
    }
}

TEST(Picture, RefusesOversizedAndForeignBytesBeforeDecoding) {
    const std::vector<std::string> refused = {
        test_support::png_header(20000, 20000), test_support::png_header(4097, 1), "<html>not a picture</html>", "",
        test_support::png(64, 64).substr(0, 60),
        // formats the decoder knows but no picture from elsewhere is: a PGM
        // header with a 16-bit depth and no pixels crashed it
        std::string("P55 65 645\x1c"), "P6 1 1 255\n\xff\x00\x00", "8BPS\x00\x01", "#?RADIANCE\n",
        std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x18\x00\xff\x00\x00", 21),
    };
    for (const std::string& bytes : refused) {
        const Result<RgbaImage> image = decode_text(bytes);
        ASSERT_FALSE(image) << bytes.size();
        EXPECT_TRUE(image.error().is(ErrorKind::Service));
    }
    // The counterpart of the refused 4097 by 1 header: a side of exactly 4096 is still allowed.
    EXPECT_TRUE(decode_text(test_support::png(4096, 1)));
}

// A JPEG a fuzzer found whose Huffman codes trip an assertion in the system's
// stb, which is built with assertions on: it must fail in words, not abort.
TEST(Picture, ACraftedJpegFailsInWords) {
    // The data holds NUL bytes, so the length is passed; without it the string would end at the
    // first one.
    const std::string bytes(
        "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x09\x11\x01\x01\x0d\x0b\x0e\x09\x46\x12\x10\x13\x0f\x10\x10"
        "\x10\xff\xc0\x00\x0b\x08\x00\x01\x01\x28\x01\x01\x11\x00\xff\xc4\x00\x19\x00\x01\x01\x01\x00\x03"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x08\x00\x07\x01\x61\x93\xff\xda\x00\x08\x01\x01\x00"
        "\x00\x3f\x00\x03\xf2\xf3\xb1\xfa\xe3\x94\x7a\xcb\x49\x09\x11\x01\x01\x0d\x0b\x0e\x09\x46\x12\x10"
        "\x13\x0f\x10\x10\x10\xff\xc0\x00\x0b\x08\x00\x01\x01\x28\x01\x01\x11\x00\xff\xc4\x00\x19\x00\x01"
        "\x01\x01\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x08\x00\x07\x01\x61\x93\xff\xda\x00"
        "\x08\x01\x01\x00\x00\x3f\x00\x03\xf2\xf3\xb1\xfa\xe3\x94\x7a\x96\x91\x82\x25\x82\x25\x31\x66\x63"
        "\xa0\x01\x75\x24\xfd\xb1\xb1\xd0\x42\x4d\x00\xc4\xed\x0b\x00\x00\x8f\xff\xd9",
        187);
    const Result<RgbaImage> image = decode_text(bytes);
    // A decoded picture passes too; only a reported error has its kind checked.
    if (!image) {
        EXPECT_TRUE(image.error().is(ErrorKind::Service)) << image.error().text();
    }
}

} // namespace
