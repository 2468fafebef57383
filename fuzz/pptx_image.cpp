// The header of a picture inserted into a slide: every input gives a size or
// an error, and a size is never past the pixel cap.
#include "core/presentation/image_header.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace image = core::document::presentation::image;
    const auto bytes = fuzz::bytes(data, size);
    auto read = image::read_size(bytes);
    if (!read)
        return 0;
    fuzz::require(image::format_of(bytes) != image::Format::Unknown, "a size only for PNG or JPEG");
    fuzz::require(std::uint64_t{read->width} * read->height <= image::max_pixels, "a size within the pixel cap");
    return 0;
}
