/*
 * Turns LF text back into the bytes of a file: line breaks first, then the encoding, with the
 * byte-order mark put in front. encode_reporting does the work; encode drops its report of
 * characters the encoding lacks, and encode_checked makes that report an error. The label
 * functions only name an encoding.
 */
#include "core/text/encode.hpp"

#include <fmt/format.h>

#include "core/text/unicode_codecs.hpp"
#include "core/text/utf8.hpp"

namespace core::text {
namespace {

// Expects LF breaks only, as finish leaves them. A CR already in the text is kept, so CRLF input
// would come out as CR CR LF.
std::string with_line_ending(std::string_view text, LineEnding ending) {
    if (ending == LineEnding::Lf)
        return std::string(text);
    std::string_view replacement = ending == LineEnding::CrLf ? "\r\n" : "\r";
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += replacement;
        else
            out += c;
    }
    return out;
}

// Encodings other than these three give no bytes, so a set bom flag has no effect on them.
Bytes bom_of(Encoding encoding) {
    auto bytes = [](std::initializer_list<unsigned char> values) {
        Bytes out;
        for (unsigned char v : values)
            out.push_back(static_cast<std::byte>(v));
        return out;
    };
    if (encoding == Encoding::utf8())
        return bytes({0xEF, 0xBB, 0xBF});
    if (encoding == Encoding::utf16le())
        return bytes({0xFF, 0xFE});
    if (encoding == Encoding::utf16be())
        return bytes({0xFE, 0xFF});
    return {};
}

} // namespace

std::string Unmappable::text() const {
    std::string character;
    utf8::append(character, first);
    return fmt::format("{} character(s) cannot be encoded, first: '{}'", count, character);
}

Encoded encode_reporting(std::string_view text, const FileEncoding& encoding) {
    // Line breaks are replaced while the text is still UTF-8, so that in UTF-16 each inserted
    // character becomes a whole two-byte unit.
    EncodeReport report = encoding.encoding.encode(with_line_ending(text, encoding.line_ending));
    Encoded out;
    if (encoding.bom)
        out.bytes = bom_of(encoding.encoding);
    out.bytes.insert(out.bytes.end(), report.bytes.begin(), report.bytes.end());
    if (report.unmappable > 0)
        out.unmappable = Unmappable{report.unmappable, report.first};
    return out;
}

Bytes encode(std::string_view text, const FileEncoding& encoding) {
    return std::move(encode_reporting(text, encoding).bytes);
}

// All or nothing: a single unmappable character withholds the bytes, so a caller cannot save a
// damaged text unawares.
std::expected<Bytes, Unmappable> encode_checked(std::string_view text, const FileEncoding& encoding) {
    Encoded encoded = encode_reporting(text, encoding);
    if (encoded.unmappable)
        return std::unexpected(*encoded.unmappable);
    return std::move(encoded.bytes);
}

std::string encoding_label(Encoding encoding) {
    if (encoding == Encoding::utf16le())
        return "UTF-16 LE";
    if (encoding == Encoding::utf16be())
        return "UTF-16 BE";
    if (encoding == Encoding::ibm866())
        return "CP866";
    std::string_view name = encoding.name();
    // Only the first letter changes: "windows-1251" becomes "Windows-1251".
    if (name.starts_with("windows-"))
        return "Windows-" + std::string(name.substr(8));
    return std::string(name);
}

std::string label(const FileEncoding& encoding) {
    std::string text = encoding_label(encoding.encoding);
    // The mark is shown for UTF-8 alone; a UTF-16 label reads the same with or without it.
    if (encoding.bom && encoding.encoding == Encoding::utf8())
        text += " BOM";
    return text;
}

} // namespace core::text
