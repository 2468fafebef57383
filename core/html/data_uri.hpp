// Images carried inline as "data:image/...;base64," URIs, both ways, over a
// strict standard Base64 codec (RFC 4648 alphabet, canonical padding).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/document/model.hpp"

namespace core::document::html {

struct DataUri {
    Bytes bytes;
    std::string format;  // the media subtype: "png", "jpeg" (also for "jpg"), "svg+xml", ...
    friend bool operator==(const DataUri&, const DataUri&) = default;
};

// None unless the text is an image data URI with a well-formed Base64 payload;
// white space inside the payload is ignored.
std::optional<DataUri> parse_data_uri(std::string_view text);
// "data:image/<format>;base64,<bytes>"; "jpg" is written "jpeg", an empty type "png".
std::string data_uri(const Image& image);

std::string base64_encode(std::span<const std::byte> bytes);
// None for a character outside the alphabet, a length not a multiple of 4,
// misplaced padding or non-zero bits behind the last character.
std::optional<Bytes> base64_decode(std::string_view text);

} // namespace core::document::html
