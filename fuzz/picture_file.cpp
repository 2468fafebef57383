// The PNG or JPEG reader (FUZZ_FORMAT picks which): every input decodes
// within its pixel budget or fails in words, and the checking pass answers
// as the decoding one does.
#include "core/picture/jpeg_reader.hpp"
#include "core/picture/png_reader.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

constexpr std::uint64_t max_pixels = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::bytes(data, size);
#if FUZZ_FORMAT == 1
    auto read = core::picture::read_png(bytes, max_pixels);
    const auto checked = core::picture::check_png(bytes, max_pixels);
#else
    auto read = core::picture::read_jpeg(bytes, max_pixels);
    const auto checked = core::picture::check_jpeg(bytes, max_pixels);
#endif
    fuzz::require(bool(read) == bool(checked), "the check answers as the read", fuzz::error_text(read));
    if (!read)
        return 0;
    const std::uint64_t pixels = std::uint64_t(read->width) * read->height;
    fuzz::require(pixels > 0 && pixels <= max_pixels, "a size within the budget");
    fuzz::require(read->rgba.size() == pixels * 4, "four bytes a pixel");
    return 0;
}
