/*
 * Checks that pixel sizes are read from the leading bytes of image files, using real files from a
 * command-line converter and one header built by hand.
 */
#include "core/document/image_probe.hpp"

#include <gtest/gtest.h>

#include "core/document/model.hpp"
#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document {
namespace {

using test_support::TempDir;

std::vector<std::byte> bytes_of(const std::string& text) {
    auto data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

TEST(ImageProbe, ReadsSizesOfEveryFormatAndSurvivesTruncation) {
    TempDir dir;
    for (const char* extension : {"png", "jpg", "gif", "bmp", "tif", "webp"}) {
        auto file = dir / (std::string("f.") + extension);
        // This needs ImageMagick's convert with support for each format; without it the test fails
        // and is not skipped.
        ASSERT_TRUE(test_support::succeeds("convert -size 37x11 xc:red " + file.string())) << extension;
        auto bytes = bytes_of(test_support::read_file(file));
        EXPECT_EQ(probe_image(bytes), (PixelExtent{37, 11})) << extension;

        auto image = Image::from_data(Bytes(bytes), extension);
        // Each pixel counts as 0.75 of the image's unit, so 37 by 11 becomes 27.75 by 8.25.
        EXPECT_FLOAT_EQ(image.width, 27.75f) << extension;
        EXPECT_FLOAT_EQ(image.height, 8.25f) << extension;

        for (std::size_t cut = 0; cut < std::min<std::size_t>(bytes.size(), 64); ++cut)
            (void)probe_image(std::span(bytes).first(cut));  // must stay within bounds
    }
}

TEST(ImageProbe, BmpWithTopDownRowsHasPositiveHeight) {
    std::string bmp(26, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The header claims 40 bytes but only its first 12 are present, which is enough as the height
    // ends at byte 25.
    bmp[14] = 40;
    bmp[18] = 5;  // width 5
    // FD FF FF FF, lowest byte first, is -3; the sign tells the row order and must not reach the
    // size.
    bmp[22] = static_cast<char>(0xFD);  // height -3
    bmp[23] = bmp[24] = bmp[25] = static_cast<char>(0xFF);
    EXPECT_EQ(probe_image(bytes_of(bmp)), (PixelExtent{5, 3}));
}

} // namespace
} // namespace core::document
