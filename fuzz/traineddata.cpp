// The check a downloaded or imported OCR language file passes before use.
#include "core/downloads/traineddata.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)core::downloads::validate_traineddata(fuzz::scratch_file("input.traineddata", data, size));
    return 0;
}
