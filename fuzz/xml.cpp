// The element-tree parser and the translation pipeline's event reader on one
// part: whatever parses is written back, and what is written parses again to
// the same markup; every event's byte range lies inside the part.
#include "core/doc_translate/events.hpp"
#include "core/package/xml.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace xml = core::document::xml;
    const auto input = fuzz::text(data, size);
    if (auto root = xml::parse(input)) {
        const auto written = xml::serialize(*root);
        auto again = xml::parse(written);
        fuzz::require(again.has_value(), "serialized markup parses");
        fuzz::require(xml::serialize(*again) == written, "serializing is stable");
    }
    (void)core::doc_translate::xml::read_events(input, [&](const core::doc_translate::xml::Event& event) {
        fuzz::require(event.range.start <= event.range.end && event.range.end <= size, "event range inside the part");
    });
    return 0;
}
