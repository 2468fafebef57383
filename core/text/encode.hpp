// Text back into bytes in a file's encoding, with its line ending and
// byte-order mark, counting the characters the encoding cannot hold.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/decode.hpp"
#include "core/text/encoding.hpp"

namespace core::text {

// Characters an encoding cannot represent.
struct Unmappable {
    std::uint64_t count = 0;
    char32_t first = 0;  // the first of them, in text order

    // "{count} character(s) cannot be encoded, first: '{first}'"
    std::string text() const;
    friend bool operator==(const Unmappable&, const Unmappable&) = default;
};

struct Encoded {
    Bytes bytes;  // each unmappable character written as "?"
    std::optional<Unmappable> unmappable;
};

// `text` is UTF-8 with LF line breaks.
Encoded encode_reporting(std::string_view text, const FileEncoding& encoding);
// The bytes with their "?" replacements; the report is dropped.
Bytes encode(std::string_view text, const FileEncoding& encoding);
// Fails with the report when at least one character cannot be represented.
std::expected<Bytes, Unmappable> encode_checked(std::string_view text, const FileEncoding& encoding);

// The menu text of an encoding: "UTF-16 LE", "CP866", "Windows-1251", "KOI8-R", ...
std::string encoding_label(Encoding encoding);
// The status-bar text: the encoding's label, plus " BOM" for UTF-8 with one.
std::string label(const FileEncoding& encoding);

} // namespace core::text
