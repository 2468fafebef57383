// Data URIs, Base64 and the HTML style values, on the same text. A data URI
// that reads writes back to one that reads the same bytes, Base64 of any
// bytes decodes to them, and decoding refuses rather than guesses.
#include "core/document/data_uri.hpp"
#include "core/html/style_values.hpp"
#include "core/text/ascii.hpp"
#include "core/text/base64.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace html = core::document::html;
    const auto text = fuzz::text(data, size);

    if (auto uri = core::document::parse_data_uri(text)) {
        core::document::Image image;
        image.data = core::document::SharedBytes(uri->bytes);
        image.media_type = uri->format;
        auto again = core::document::parse_data_uri(core::document::data_uri(image));
        fuzz::require(again.has_value(), "a written data URI reads", core::document::data_uri(image));
        fuzz::require(again->bytes == uri->bytes, "a data URI keeps its bytes");
        auto format = core::text::ascii_lower(uri->format);
        format = format.empty() ? "png" : format == "jpg" ? "jpeg" : format;
        fuzz::require(again->format == format, "a data URI keeps its format", again->format);
    }

    const auto encoded = core::text::base64::encode(fuzz::bytes(data, size));
    const auto decoded = core::text::base64::decode(encoded);
    fuzz::require(decoded && decoded->size() == size && std::equal(decoded->begin(), decoded->end(), fuzz::bytes(data, size).begin()),
                  "Base64 decodes what it encoded");
    if (auto bytes = core::text::base64::decode(text))
        fuzz::require(core::text::base64::encode(*bytes) == text, "only the canonical Base64 of some bytes decodes");

    const auto declarations = html::parse_css(text);
    for (const auto& [property, value] : declarations) {
        (void)html::parse_color(value);
        (void)html::parse_signed_length(value);
        (void)html::font_family(value);
    }
    (void)html::has_page_break(declarations, "before");
    (void)html::parse_color(text);
    (void)html::parse_signed_length(text);
    (void)html::font_family(text);
    return 0;
}
