/*
 * Reads a picture out of a base64 data URI and writes a picture back as one. Both directions spell
 * "jpg" as "jpeg", so the format name stays the same over a round trip.
 */
#include "core/document/data_uri.hpp"

#include "core/text/ascii.hpp"
#include "core/text/base64.hpp"
#include "core/text/utf8.hpp"

namespace core::document {
namespace {

// Steps by whole UTF-8 characters and copies each kept one as its full byte slice, so wrapped
// base64 reaches the decoder in one piece.
std::string without_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t c = core::text::utf8::next(text, i);
        if (!core::text::utf8::is_white_space(c))
            out.append(text.substr(start, i - start));
    }
    return out;
}

// A media type is a type, a subtype and parameters, all MIME tokens: no space,
// comma, quote or byte past ASCII, so one written back reads the same way.
bool is_media_type(std::string_view text) {
    constexpr std::string_view specials = "()<>@,:\\\"[]?";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || specials.find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace

std::optional<DataUri> parse_data_uri(std::string_view text) {
    std::string_view uri = core::text::utf8::trim_white_space(text);
    constexpr std::string_view scheme = "data:";
    constexpr std::string_view marker = ";base64,";
    if (!uri.starts_with(scheme))
        return std::nullopt;
    // The search starts behind the scheme, so the media type is what lies between the two,
    // parameters included.
    auto at = uri.find(marker, scheme.size());
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view media_type = uri.substr(scheme.size(), at - scheme.size());
    if (!media_type.starts_with("image/") || !is_media_type(media_type))
        return std::nullopt;
    // Drops the six characters of "image/", which the check above has proved present: "image/jpg"
    // gives "jpg", then "jpeg".
    std::string format(media_type.substr(6));
    if (format == "jpg")
        format = "jpeg";
    auto bytes = core::text::base64::decode(without_white_space(uri.substr(at + marker.size())));
    if (!bytes)
        return std::nullopt;
    return DataUri{std::move(*bytes), std::move(format)};
}

std::string data_uri(const Image& image) {
    std::string format = core::text::ascii_lower(image.media_type);
    if (format == "jpg")
        format = "jpeg";
    // Without a format name the URI would read "data:image/;base64,", so png stands in.
    if (format.empty())
        format = "png";
    return "data:image/" + format + ";base64," + core::text::base64::encode(image.data.span());
}

} // namespace core::document
