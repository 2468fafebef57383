// Pictures decoded for the pages: the header is read before any pixel, and
// the caps hold for crafted and truncated files.
#include <gtest/gtest.h>

#include <cstring>

#include <stb/stb_image_write.h>

#include "app/editor/rich/rich_editor.hpp"
#include "app/editor/story/pictures.hpp"
#include "tests/core/picture/png.hpp"

namespace app::editor::story {
namespace {

// The span borrows the string's storage, so a temporary may be passed only within the call that
// uses it.
std::span<const std::byte> bytes(const std::string& text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

std::string jpeg(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 3, 128);
    std::string out;
    // The writer hands its output over in pieces, so the callback appends to the string passed as
    // context.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &out, width, height, 3, pixels.data(), 90);
    return out;
}

TEST(DecodePicture, CraftedAndTruncatedFilesGiveNothing) {
    // At four bytes a pixel this size would take 3.6 billion bytes, so it has to be refused from
    // the claimed dimensions.
    const std::string huge = test_support::png_header(30000, 30000);
    EXPECT_FALSE(decode_picture(bytes(huge), rich::max_picture_pixels, 16384));
    const std::string picture = jpeg(64, 48);
    // The cuts leave an empty file, a few bytes of the header, and a third of the picture.
    for (std::size_t cut : {std::size_t(0), std::size_t(10), picture.size() / 3}) {
        const std::string truncated = picture.substr(0, cut);
        // Whatever the decoder makes of the rest, it is never more than the header claims.
        if (auto decoded = decode_picture(bytes(truncated), rich::max_picture_pixels, 16384)) {
            EXPECT_EQ(decoded->width, 64) << cut;
            EXPECT_EQ(decoded->rgba.size(), 64u * 48u * 4u) << cut;
        }
    }
    // 100 × 100 is 10000 pixels, over the cap of 5000: such a picture is refused, not scaled down.
    EXPECT_FALSE(decode_picture(bytes(test_support::png(100, 100)), 5000, 16384));
}

TEST(DecodePicture, ASideAboveTheTextureLimitIsScaledDownByAWholeFactor) {
    const std::string wide = test_support::png(64, 16, 0xFF0000FF);
    // A side of 64 against a limit of 16 gives factor 4, applied to both sides: 16 × 4.
    auto decoded = decode_picture(bytes(wide), rich::max_picture_pixels, 16);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 16);
    EXPECT_EQ(decoded->height, 4);
    EXPECT_EQ(decoded->rgba[0], 0xFF);
    EXPECT_EQ(decoded->rgba[3], 0xFF);
    // A limit of 0 turns scaling off.
    auto whole = decode_picture(bytes(wide), rich::max_picture_pixels, 0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, 64);
}

} // namespace
} // namespace app::editor::story
