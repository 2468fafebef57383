// Images carried inline as "data:image/...;base64," URIs, both ways, over a
// strict standard Base64 codec (core/text/base64).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/document/model.hpp"

namespace core::document {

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

} // namespace core::document
