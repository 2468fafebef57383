// The element-tree parser and the translation pipeline's event reader on one
// part: whatever parses is written back, and what is written parses again to
// the same markup; every event's byte range lies inside the part. Scanning
// the part in pieces finds what scanning it whole finds, or fails alike.
#include "core/doc_translate/events.hpp"
#include "core/doc_translate/scan.hpp"
#include "core/package/xml.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

void scan_in_pieces_as_whole(std::string_view input) {
    namespace scan = core::doc_translate::scan;
    namespace locate = core::doc_translate::locate;
    static const locate::Section body{locate::Section::Body{}};
    const scan::MakeLocator make = [] { return std::make_unique<locate::FixedLocator>(body, false); };
    const auto whole = scan::scan(input, scan::word_vocabulary(), *make());
    // Pieces of one byte cut before every child.
    const auto pieces = scan::scan_in_pieces(input, scan::word_vocabulary(), make, locate::word_tables(), 1);
    fuzz::require(whole.has_value() == pieces.has_value(), "pieces fail as the whole part does");
    if (whole)
        fuzz::require(*whole == *pieces, "pieces find what the whole part has");
    else
        fuzz::require(whole.error().text() == pieces.error().text(), "pieces fail with the whole part's error");
}

} // namespace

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
    scan_in_pieces_as_whole(input);
    return 0;
}
