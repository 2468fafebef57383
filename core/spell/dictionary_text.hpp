// Turns the bytes of a Hunspell affix or word-list file into UTF-8 text: the
// pair's encoding comes from the affix file's SET line, read by the labels of
// the WHATWG Encoding Standard. Never fails; what cannot be decoded becomes U+FFFD.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "core/text/encoding.hpp"

namespace core::spell {

// The encoding the affix file declares; UTF-8 when it declares none or one
// the table lacks.
text::Encoding affix_encoding(std::span<const std::byte> aff);
// Drops the encoding's own byte-order mark, decodes, turns CR LF into LF.
std::string decode(std::span<const std::byte> bytes, text::Encoding encoding);

} // namespace core::spell
