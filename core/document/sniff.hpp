// Byte-level judgements on the start of a file for kind detection: whether it
// looks binary, and its text decoded far enough to look for ASCII markup.
// Internal to the module.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace core::document::sniff {

// At most the first 8192 bytes count. BOM-led and UTF-16-looking input is
// text; otherwise a zero byte, or over a tenth of control bytes other than
// tab, LF, FF, CR and ESC, makes it binary. `named_text`: the file's name
// says text, and a zero byte counts as one more control byte.
bool is_binary(std::span<const std::byte> bytes, bool named_text = false);
// UTF-8 text of the sample: BOMs and UTF-16 (either order) decoded, other
// bytes passed through so ASCII markers stay findable.
std::string decode_head(std::span<const std::byte> bytes);

} // namespace core::document::sniff
