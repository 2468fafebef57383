/*
 * Converts between images and inline data URIs, with the Base64 codec written out here. Parsing
 * peels the text from the outside in: scheme, media type, then the payload, which loses its white
 * space before the strict decoder sees it. Any failed step yields no value, never a partial image.
 */
#include "core/html/data_uri.hpp"

#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::document::html {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for everything outside the alphabet, '=' included, which is how padding in the middle
// of a text gets rejected.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::string without_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // next() moves i past one whole character, so multi-byte white space is dropped as a unit and
    // other characters are copied intact.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t c = core::text::utf8::next(text, i);
        if (!core::text::utf8::is_white_space(c))
            out.append(text.substr(start, i - start));
    }
    return out;
}

} // namespace

std::string base64_encode(std::span<const std::byte> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 3; ++k)
            chunk = (chunk << 8) | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        // A group of n bytes gives n + 1 letters, the rest being '='. The single byte 0x4D becomes
        // the chunk 0x4D0000, whose first sextets are 19 and 16: "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? alphabet[(chunk >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

std::optional<Bytes> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // At most two characters count as padding; a third '=' stays in the data and fails in
    // sextet().
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        int value = sextet(text[i]);
        if (value < 0)
            return std::nullopt;
        // Old bits may shift out at the top: only the lowest `count` bits are still unread, at
        // most 12 at this point.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::byte>((bits >> count) & 0xFF));
        }
    }
    // One padding character leaves 2 spare bits, two leave 4; they must be zero.
    if ((bits & ((1u << count) - 1)) != 0)
        return std::nullopt;
    if ((padding == 1 && count != 2) || (padding == 2 && count != 4) || (padding == 0 && count != 0))
        return std::nullopt;
    return out;
}

std::optional<DataUri> parse_data_uri(std::string_view text) {
    std::string_view uri = core::text::utf8::trim_white_space(text);
    constexpr std::string_view scheme = "data:";
    constexpr std::string_view marker = ";base64,";
    if (!uri.starts_with(scheme))
        return std::nullopt;
    auto at = uri.find(marker, scheme.size());
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view media_type = uri.substr(scheme.size(), at - scheme.size());
    if (!media_type.starts_with("image/"))
        return std::nullopt;
    std::string format(media_type.substr(6));
    if (format == "jpg")
        format = "jpeg";
    // White space has to go first, because the decoder's length check counts every character.
    auto bytes = base64_decode(without_white_space(uri.substr(at + marker.size())));
    if (!bytes)
        return std::nullopt;
    return DataUri{std::move(*bytes), std::move(format)};
}

std::string data_uri(const Image& image) {
    // Spelled as parse_data_uri reports it, so "JPG" and "jpg" both become "jpeg".
    std::string format = core::text::ascii_lower(image.media_type);
    if (format == "jpg")
        format = "jpeg";
    if (format.empty())
        format = "png";
    return "data:image/" + format + ";base64," + base64_encode(image.data.span());
}

} // namespace core::document::html
