#include "core/picture/jpeg_reader.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/core/picture/png.hpp"

using namespace core;
using namespace core::picture;

namespace {

std::span<const std::byte> bytes_of(const std::string& text) { return std::as_bytes(std::span(text.data(), text.size())); }

TEST(JpegReader, ReadsEveryRowAsOpaqueRgba) {
    const std::string file = test_support::jpeg(40, 30, 0x2060C0);
    auto read = read_jpeg(bytes_of(file), 10000);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->width, 40u);
    EXPECT_EQ(read->height, 30u);
    ASSERT_EQ(read->rgba.size(), 40u * 30 * 4);
    // Lossy, but close to the colour written, and opaque.
    EXPECT_LE(std::abs(read->rgba[0] - 0xC0), 4);
    EXPECT_LE(std::abs(read->rgba[1] - 0x60), 4);
    EXPECT_LE(std::abs(read->rgba[2] - 0x20), 4);
    EXPECT_EQ(read->rgba[3], 0xFF);
}

// A file that libjpeg refuses, or that ends before its last row, fails in
// our words, and libjpeg's own lines ("Premature end of JPEG file") never
// reach standard error.
TEST(JpegReader, RefusesACutOrDamagedFileQuietly) {
    const std::string whole = test_support::jpeg(64, 64, 0x808080);
    const struct {
        const char* label;
        std::string bytes;
        const char* why;
        std::uint64_t most = 1 << 20;
    } cases[] = {
        {"cut_in_the_header", whole.substr(0, 40), "the file ends early"},
        {"cut_in_the_pixels", whole.substr(0, whole.size() / 2), "the file ends early"},
        {"no_jpeg", "GIF89a and more bytes", "it is no JPEG picture"},
        {"too_many_pixels", whole, "64 by 64 pixels is more than the 4000 a picture may have", 4000},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        auto read = read_jpeg(bytes_of(c.bytes), c.most);
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(read) << c.label;
        EXPECT_EQ(read.error().text(), std::string("conversion error: ") + c.why) << c.label;
        EXPECT_EQ(printed, "") << c.label;
    }
}

} // namespace
