// The viewer's image page: the header read for the size and its cap, then
// the pixels decoded and resampled. The first byte picks the file's extension
// and the second the scale; a rendered picture has the size it says and
// stays within the limits.
#include <filesystem>
#include <string>

#include <allheaders.h>

#include "app/screens/viewer/image_page.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Leptonica reports every unreadable input on stderr, which slows the run.
    setMsgSeverity(L_SEVERITY_NONE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace viewer = app::viewer;
    static constexpr const char* extensions[] = {".png", ".jpg", ".tif", ".bmp", ".webp", ".gif"};
    if (size < 2)
        return 0;
    const auto path = fuzz::scratch_file(std::string("input") + extensions[data[0] % std::size(extensions)], data + 2, size - 2);
    const float scale = 0.05f + static_cast<float>(data[1]) / 32.0f;
    // Smaller than the screen's, so a large picture is resampled quickly.
    const viewer::RenderLimits limits{.max_side = 2048, .max_pixels = 1u << 20};
    auto header = viewer::read_image_size(path);
    // Larger pictures only have their header read: decoding and resampling
    // them under the sanitizers takes seconds, which a loaded machine turns
    // into false hangs. The viewer's tests render large ones.
    if (header && std::uint64_t{header->width} * header->height > (1u << 20)) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return 0;
    }
    auto image = viewer::render_image(path, scale, limits);
    if (image) {
        fuzz::require(header.has_value(), "a rendered picture had a readable header");
        fuzz::require(image->pixels.size() == std::size_t{image->width} * image->height * 4, "pixels match the size");
        fuzz::require(image->width <= limits.max_side && image->height <= limits.max_side &&
                          std::uint64_t{image->width} * image->height <= limits.max_pixels,
                      "the picture stays within the limits");
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
