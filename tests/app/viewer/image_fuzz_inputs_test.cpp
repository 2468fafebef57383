// Pictures the fuzz target made that once hung the image page (fuzz-inputs/),
// and the shape behind them: a picture far wider than the rendered page, whose
// one-call resampling cost input times output pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/screens/viewer/image_page.hpp"
#include "core/pdf/image_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::viewer {
namespace {

void expect_within(const core::pdf::RgbaImage& image, const RenderLimits& limits) {
    EXPECT_EQ(image.pixels.size(), std::size_t{image.width} * image.height * 4);
    EXPECT_LE(image.width, limits.max_side);
    EXPECT_LE(image.height, limits.max_side);
    EXPECT_LE(std::uint64_t{image.width} * image.height, limits.max_pixels);
}

TEST(ImageFuzzInputs, EachRendersWithinTheLimits) {
    const auto folder = std::filesystem::path(RAVILO_SOURCE_DIR) / "tests/app/viewer/fuzz-inputs";
    // The fuzz target's limits and scale.
    const RenderLimits limits{.max_side = 2048, .max_pixels = 1u << 20};
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto image = render_image(entry.path(), 1.05f, limits);
        ASSERT_TRUE(image) << entry.path().filename() << ": " << image.error().text();
        expect_within(*image, limits);
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

TEST(ImageFuzzInputs, PicturesFarWiderOrTallerThanThePageRender) {
    test_support::TempDir dir;
    // As wide or tall as the decoders take; resampled in one call, each took
    // seconds, and ten times that under the sanitizers.
    for (auto [width, height] : {std::pair{1'000'000u, 1u}, std::pair{1u, 1'000'000u}}) {
        const auto path = dir / "long.tif";
        core::pdf::RgbaImage picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 200)};
        ASSERT_TRUE(core::pdf::write_image(picture, core::pdf::ImageFormat::Tiff, path));
        const RenderLimits limits;
        auto image = render_image(path, 1.0f, limits);
        ASSERT_TRUE(image) << image.error().text();
        expect_within(*image, limits);
        EXPECT_GT(std::max(image->width, image->height), limits.max_side - 16);
        EXPECT_EQ(image->pixels[0], 200);
    }
}

} // namespace
} // namespace app::viewer
