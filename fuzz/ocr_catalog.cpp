// The OCR language catalog text (built in or fetched).
#include "core/tessdata/catalog.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto catalog = core::tessdata::CatalogFile::parse(fuzz::text(data, size));
    if (catalog) {
        for (const auto& entry : catalog->languages)
            (void)core::tessdata::variant_url(entry, "best");
    }
    return 0;
}
