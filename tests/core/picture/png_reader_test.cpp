/*
 * Runs read_png and check_png over the same in-memory files, so that the full reader and the check
 * agree on what they accept and on the error they give. Good files come from the PNG helper, and
 * the bad ones are cut or altered copies of one such file. Both calls take a pixel limit as their
 * second argument.
 */
#include "core/picture/png_reader.hpp"

#include <gtest/gtest.h>

#include "tests/core/picture/png.hpp"

using namespace core;
using namespace core::picture;

namespace {

// The span only borrows the string, which has to outlive every use of it.
std::span<const std::byte> bytes_of(const std::string& text) { return std::as_bytes(std::span(text.data(), text.size())); }

// One byte of the pixel data flipped: the chunk's check sum no longer matches.
std::string damaged(std::string png) {
    // The four letters of the chunk type are followed by its data, so +6 is the third data byte.
    // XOR with a non-zero value is certain to change it.
    png[png.find("IDAT") + 6] ^= 0x55;
    return png;
}

TEST(PngReader, ReadsEveryRowAsRgba) {
    const std::string file = test_support::png(3, 2, 0x80112233);
    auto read = read_png(bytes_of(file), 1000);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->width, 3u);
    EXPECT_EQ(read->height, 2u);
    EXPECT_TRUE(read->alpha);
    ASSERT_EQ(read->rgba.size(), 3u * 2 * 4);
    EXPECT_EQ((std::vector<std::uint8_t>(read->rgba.begin(), read->rgba.begin() + 4)),
              (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0x80}));
    EXPECT_TRUE(check_png(bytes_of(file), 1000));
}

// A file that libpng refuses fails in our words, and libpng's own lines
// ("libpng error: ...") never reach standard error.
TEST(PngReader, RefusesADamagedFileQuietly) {
    const std::string whole = test_support::png(64, 64);
    // The first cut leaves 20 bytes, which ends inside the header chunk. The third removes just
    // the 12-byte end chunk, so a file with all its pixels is still refused. 64 by 64 is 4096
    // pixels, over that case's limit of 4000 but far below the default of 1 << 20.
    const struct {
        const char* label;
        std::string bytes;
        const char* why;
        std::uint64_t most = 1 << 20;
    } cases[] = {
        {"cut_in_the_header", whole.substr(0, 20), "the file ends early"},
        {"cut_in_the_pixels", whole.substr(0, whole.find("IDAT") + 20), "the file ends early"},
        {"cut_before_the_end", whole.substr(0, whole.size() - 12), "the file ends early"},
        {"damaged_pixels", damaged(whole), "its data is damaged"},
        {"no_png", "GIF89a and more bytes", "it is no PNG picture"},
        {"too_many_pixels", whole, "64 by 64 pixels is more than the 4000 a picture may have", 4000},
    };
    for (const auto& c : cases) {
        // Capture ends before the first assertion, because a failing ASSERT leaves the test at
        // once and would keep standard error captured.
        testing::internal::CaptureStderr();
        auto read = read_png(bytes_of(c.bytes), c.most);
        auto checked = check_png(bytes_of(c.bytes), c.most);
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(read) << c.label;
        EXPECT_EQ(read.error().text(), std::string("conversion error: ") + c.why) << c.label;
        ASSERT_FALSE(checked) << c.label;
        EXPECT_EQ(checked.error(), read.error()) << c.label;
        EXPECT_EQ(printed, "") << c.label;
    }
}

} // namespace
