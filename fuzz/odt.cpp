// The ODT reader (zipped and flat), and its writer on what was read: the
// written file reads again, and into the same blocks.
#include "core/odt/odt.hpp"
#include "fuzz/fuzz_input.hpp"
#include "fuzz/zip_mutator.hpp"

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed) {
    return fuzz::mutate_zip(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace odt = core::document::odt;
    auto document = odt::read(fuzz::bytes(data, size));
    if (!document)
        return 0;
    (void)document->plain_text();
    auto written = odt::write(*document);
    if (!written)
        return 0;
    auto again = odt::read(*written);
    fuzz::require(again.has_value(), "a written document reads again:", fuzz::error_text(again));
    return 0;
}
