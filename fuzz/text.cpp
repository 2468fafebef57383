// Text files: decoding with the real charset detector, decoding in the
// encoding the first byte picks, plain-text documents read, written and read
// again, and delimited rows. Decoded text is valid UTF-8 with LF breaks only,
// and text an encoding holds comes back from its own bytes.
#include "core/plain_text/delimited.hpp"
#include "core/plain_text/plain_text.hpp"
#include "core/text/decode.hpp"
#include "core/text/encode.hpp"
#include "core/text/utf8.hpp"
#include "fuzz/fuzz_input.hpp"

#include <algorithm>

namespace {

namespace text = core::text;

void require_clean(const text::Decoded& decoded, const char* what) {
    fuzz::require(text::utf8::is_valid(decoded.text), what, "gave invalid UTF-8");
    fuzz::require(decoded.text.find('\r') == std::string::npos, what, "left a CR");
}

// Bytes of a text that needed no replacement decode to the same text again.
void require_round_trip(const text::Decoded& decoded) {
    if (decoded.text.find("\xEF\xBF\xBD") != std::string::npos)
        return;
    const auto encoded = text::encode_checked(decoded.text, decoded.file_encoding());
    if (!encoded)
        return;
    const auto again = text::decode_with(*encoded, decoded.encoding);
    fuzz::require(again.text == decoded.text, "text comes back from its own bytes", decoded.encoding.name());
}

bool has_controls(std::string_view text) {
    return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n'; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto bytes = fuzz::bytes(data + 1, size - 1);

    const auto decoded = text::decode(bytes);
    require_clean(decoded, "decode");
    require_round_trip(decoded);

    const auto encodings = text::Encoding::all();
    const auto chosen = text::decode_with(bytes, encodings[data[0] % encodings.size()]);
    require_clean(chosen, "decode_with");
    (void)text::encode_reporting(chosen.text, chosen.file_encoding());

    const auto document = core::document::text::read(bytes);
    const auto written = core::document::text::write(document);
    const auto again = core::document::text::read(written);
    // Only a file whose encoding needs no guessing is sure to be read the same
    // way again: one with a mark, or UTF-8 without the control bytes that
    // make text look like UTF-16. U+FFFC is the model's own atom character.
    const bool certain = decoded.bom || (decoded.encoding.is_utf8() && !has_controls(decoded.text));
    if (certain && decoded.text.find("\xEF\xBF\xBD") == std::string::npos &&
        decoded.text.find("\xEF\xBF\xBC") == std::string::npos)
        fuzz::require(core::document::text::plain_text(again) == core::document::text::plain_text(document),
                      "a plain-text file reads the same after a write");

    static constexpr char delimiters[] = {',', '\t', ';'};
    (void)core::document::delimited::rows(decoded.text, delimiters[data[0] % 3], data[0]);
    return 0;
}
