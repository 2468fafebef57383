// Turns the bytes of a text file into UTF-8 text with LF line breaks, and
// says how the file was stored (encoding, line ending, byte-order mark) so a
// save can reproduce it. Never fails: malformed input becomes U+FFFD and any
// byte sequence gets some encoding.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/text/encoding.hpp"

namespace core::text {

enum class LineEnding : std::uint8_t { Lf = 0, CrLf = 1, Cr = 2 };

// How a text file was stored, and is to be stored again.
struct FileEncoding {
    Encoding encoding = Encoding::utf8();
    LineEnding line_ending = LineEnding::Lf;
    bool bom = false;
    friend bool operator==(const FileEncoding&, const FileEncoding&) = default;
};

struct Decoded {
    std::string text;  // line breaks all LF
    Encoding encoding = Encoding::utf8();
    LineEnding line_ending = LineEnding::Lf;
    bool bom = false;  // a byte-order mark was found and removed

    FileEncoding file_encoding() const { return {encoding, line_ending, bom}; }
};

// The charset detector's guess for bytes that are not UTF-8; none when it
// has no guess or names an encoding outside the table. Replaceable for tests.
using Guesser = std::function<std::optional<Encoding>(std::span<const std::byte>)>;
// uchardet over all the bytes.
std::optional<Encoding> uchardet_guess(std::span<const std::byte> bytes);

// What of a text's bytes reads as UTF-8: its multi-byte sequences that are
// characters and the sequences that are none (each shown as one U+FFFD).
struct Utf8Census {
    std::size_t multibyte = 0;
    std::size_t malformed = 0;
    std::size_t first_malformed = 0; // byte offset, when malformed > 0
};
Utf8Census utf8_census(std::span<const std::byte> bytes);
// UTF-8 with a few faults: its characters far outnumber its malformed
// sequences. Legacy text has hardly any byte pairs UTF-8 reads as a character.
bool mostly_utf8(const Utf8Census& census);
// The 1-based line of a byte offset; LF, CRLF and a lone CR each end a line.
std::size_t line_of(std::span<const std::byte> bytes, std::size_t offset);

// Byte-order mark, UTF-16 sniffing, UTF-8 validity, UTF-8 but for a few
// malformed sequences (each U+FFFD), then the legacy detector.
Decoded decode(std::span<const std::byte> bytes, const Guesser& guess = uchardet_guess);
// In the encoding the user chose; only that encoding's own byte-order mark is skipped.
Decoded decode_with(std::span<const std::byte> bytes, Encoding encoding);
// Looks at the first 8192 bytes only.
bool is_binary(std::span<const std::byte> bytes);

// The steps of decode, exposed for their own tests.
// UTF-16 without byte-order mark in mostly Latin or Cyrillic text (first 8192 bytes).
std::optional<Encoding> sniff_utf16(std::span<const std::byte> bytes);
// The most plausible of windows-1251, KOI8-R, IBM866, windows-1252 and the guess.
Encoding detect_legacy(std::span<const std::byte> bytes, const Guesser& guess = uchardet_guess);
// The candidates detect_legacy tries, in order.
std::vector<Encoding> legacy_candidates(std::optional<Encoding> guess);
// Higher is more like real text.
float plausibility(std::string_view text);
// Counts the line endings and turns every CRLF and CR into LF.
Decoded finish(std::string text, Encoding encoding, bool bom);

} // namespace core::text
