// The character encodings text files and RTF code pages use, by their WHATWG
// names, with lossy and strict decoding and encoding that counts what it
// cannot hold. UTF-8 and UTF-16 are converted here; the legacy encodings go
// through ICU. Decoding never looks at byte-order marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core::text {

using Bytes = std::vector<std::byte>;

// What encoding a text could not hold.
struct EncodeReport {
    Bytes bytes;                   // unmappable characters written as "?"
    std::uint64_t unmappable = 0;  // how many characters became "?"
    char32_t first = 0;            // the first of them, when unmappable > 0
};

// A handle to one entry of the fixed encoding table: cheap to copy, compared
// by identity, valid for the life of the process.
class Encoding {
public:
    static Encoding utf8();
    static Encoding utf16le();
    static Encoding utf16be();
    static Encoding windows_1251();
    static Encoding windows_1252();
    static Encoding koi8_r();
    static Encoding ibm866();
    // Decodes every non-empty input to one U+FFFD; encodes as UTF-8.
    static Encoding replacement();

    // A WHATWG name or label ("cp1251", "latin1", "MAC-CYRILLIC"), ASCII case
    // and surrounding white space ignored; none for a label the table lacks.
    static std::optional<Encoding> for_label(std::string_view label);
    // Every encoding of the table, in table order.
    static std::vector<Encoding> all();

    // The WHATWG name: "UTF-8", "windows-1251", "KOI8-R", "IBM866", ...
    std::string_view name() const;
    bool is_utf8() const { return *this == utf8(); }
    bool is_utf16() const { return *this == utf16le() || *this == utf16be(); }

    // UTF-8 text; malformed or unassigned input becomes U+FFFD.
    std::string decode(std::span<const std::byte> bytes) const;
    // None at the first malformed or unassigned sequence.
    std::optional<std::string> decode_strict(std::span<const std::byte> bytes) const;
    // The UTF-8 text in this encoding, no byte-order mark; malformed UTF-8 in
    // the input counts as U+FFFD.
    EncodeReport encode(std::string_view text) const;

    friend bool operator==(Encoding, Encoding) = default;

private:
    explicit Encoding(std::uint8_t id) : m_id(id) {}
    std::uint8_t m_id;
};

} // namespace core::text
