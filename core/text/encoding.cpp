/*
 * Converts bytes to UTF-8 text and back by looking up the table entry a handle points at and
 * switching on its codec. A handle carries just an index, so each conversion fetches its entry
 * first. The UTF-8, UTF-16 and replacement cases return from inside the switch, while the ICU case
 * breaks out of it to the shared call below. Lookup by label normalises the caller's string once
 * and then scans the table in order. Nothing here holds mutable state.
 */
#include "core/text/encoding.hpp"

#include "core/text/ascii.hpp"
#include "core/text/encoding_table.hpp"
#include "core/text/icu_converter.hpp"
#include "core/text/unicode_codecs.hpp"
#include "core/text/utf8.hpp"

namespace core::text {
namespace {

using table::Codec;

// The index is not checked: it stays in range because ids here come from the table's position
// constants or from loops bounded by the table's size.
const table::Entry& entry_of(std::uint8_t id) { return table::entries()[id]; }

// Borrows the bytes without copying, so the view must not outlive them.
std::string_view as_chars(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes as_bytes(std::string_view text) {
    auto data = reinterpret_cast<const std::byte*>(text.data());
    return Bytes(data, data + text.size());
}

// Brings a label to the form the table stores, so that lookup can compare exactly: " CP1251\n"
// becomes "cp1251". White space inside the label stays, and such a label matches nothing.
std::string normalised_label(std::string_view label) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    while (!label.empty() && space(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && space(label.back()))
        label.remove_suffix(1);
    return ascii_lower(label);
}

// Compares whole words, so "utf" does not match "utf-8". An empty `wanted` finds nothing as long
// as the labels are separated by single spaces.
bool has_label(std::string_view labels, std::string_view wanted) {
    while (!labels.empty()) {
        auto end = labels.find(' ');
        // For the last label `end` is npos and substr takes the whole remainder, so it is compared
        // before the loop breaks.
        if (labels.substr(0, end) == wanted)
            return true;
        if (end == std::string_view::npos)
            break;
        labels.remove_prefix(end + 1);
    }
    return false;
}

// UTF-8 can hold every character, hence the zero counts.
EncodeReport utf8_report(std::string_view text) { return {as_bytes(unicode::utf8_lossy(text)), 0, 0}; }

} // namespace

// These handles rely on the position constants agreeing with the row order of the table.
Encoding Encoding::utf8() { return Encoding(table::utf8); }
Encoding Encoding::utf16le() { return Encoding(table::utf16le); }
Encoding Encoding::utf16be() { return Encoding(table::utf16be); }
Encoding Encoding::windows_1251() { return Encoding(table::windows_1251); }
Encoding Encoding::windows_1252() { return Encoding(table::windows_1252); }
Encoding Encoding::koi8_r() { return Encoding(table::koi8_r); }
Encoding Encoding::ibm866() { return Encoding(table::ibm866); }
Encoding Encoding::replacement() { return Encoding(table::replacement); }

// The first row carrying the label wins, and the row's index becomes the handle: "latin1" gives
// index 7, windows-1252.
std::optional<Encoding> Encoding::for_label(std::string_view label) {
    std::string wanted = normalised_label(label);
    auto entries = table::entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (has_label(entries[i].labels, wanted))
            return Encoding(static_cast<std::uint8_t>(i));
    }
    return std::nullopt;
}

std::vector<Encoding> Encoding::all() {
    std::vector<Encoding> out;
    for (std::size_t i = 0; i < table::entries().size(); ++i)
        out.push_back(Encoding(static_cast<std::uint8_t>(i)));
    return out;
}

std::string_view Encoding::name() const { return entry_of(m_id).name; }

std::string Encoding::decode(std::span<const std::byte> bytes) const {
    const auto& entry = entry_of(m_id);
    switch (entry.codec) {
    case Codec::Utf8:
        return unicode::utf8_lossy(as_chars(bytes));
    case Codec::Utf16Le:
        return unicode::utf16_to_utf8(bytes, unicode::ByteOrder::Little);
    case Codec::Utf16Be:
        return unicode::utf16_to_utf8(bytes, unicode::ByteOrder::Big);
    case Codec::Replacement:
        // The three bytes are U+FFFD in UTF-8, given once however long the input is.
        return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    case Codec::Icu:
        break;
    }
    // Even with Replace the call can give none, for instance when the converter does not open;
    // that becomes an empty string here.
    return icu::decode(m_id, entry.icu_decoder, bytes, icu::Faults::Replace).value_or(std::string());
}

std::optional<std::string> Encoding::decode_strict(std::span<const std::byte> bytes) const {
    const auto& entry = entry_of(m_id);
    switch (entry.codec) {
    case Codec::Utf8:
        // Valid input is returned byte for byte, so checking comes first and no conversion is
        // needed.
        if (!utf8::is_valid(as_chars(bytes)))
            return std::nullopt;
        return std::string(as_chars(bytes));
    case Codec::Utf16Le:
        return unicode::utf16_to_utf8_strict(bytes, unicode::ByteOrder::Little);
    case Codec::Utf16Be:
        return unicode::utf16_to_utf8_strict(bytes, unicode::ByteOrder::Big);
    case Codec::Replacement:
        // Empty input holds nothing malformed, so it succeeds with an empty string.
        if (bytes.empty())
            return std::string();
        return std::nullopt;
    case Codec::Icu:
        break;
    }
    return icu::decode(m_id, entry.icu_decoder, bytes, icu::Faults::Stop);
}

EncodeReport Encoding::encode(std::string_view text) const {
    const auto& entry = entry_of(m_id);
    switch (entry.codec) {
    case Codec::Utf8:
    case Codec::Replacement:
        return utf8_report(text);
    case Codec::Utf16Le:
        return {unicode::utf8_to_utf16(text, unicode::ByteOrder::Little), 0, 0};
    case Codec::Utf16Be:
        return {unicode::utf8_to_utf16(text, unicode::ByteOrder::Big), 0, 0};
    case Codec::Icu:
        break;
    }
    return icu::encode(m_id, entry.icu_encoder, text);
}

} // namespace core::text
