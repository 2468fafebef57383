// Markdown read, written and read again: any text reads, and what the
// writer makes of it reads again.
#include "core/markdown/markdown.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace markdown = core::document::markdown;
    auto document = markdown::read(fuzz::text(data, size));
    (void)document.plain_text();
    std::string written = markdown::write(document);
    auto again = markdown::read(written);
    (void)markdown::write(again);
    return 0;
}
