// A picture from elsewhere: every input decodes within the caps or fails.
#include "core/picture/picture.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = core::picture::decode(fuzz::bytes(data, size), {.max_side = 512, .scaled_side = 64});
    if (!image)
        return 0;
    fuzz::require(image->width > 0 && image->height > 0 && image->width <= 64 && image->height <= 64,
                  "a size within the scaled cap");
    fuzz::require(image->pixels.size() == static_cast<std::size_t>(image->width) * image->height * 4,
                  "four bytes a pixel");
    return 0;
}
