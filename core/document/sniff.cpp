#include "core/document/sniff.hpp"

#include <algorithm>
#include <optional>

#include "core/text/decode.hpp"
#include "core/text/utf16.hpp"

namespace core::document::sniff {
namespace {

using Utf16 = text::utf16::ByteOrder;

unsigned byte_at(std::span<const std::byte> bytes, std::size_t i) { return static_cast<unsigned>(bytes[i]); }

bool starts_with(std::span<const std::byte> bytes, std::initializer_list<unsigned> magic) {
    if (bytes.size() < magic.size())
        return false;
    std::size_t i = 0;
    for (unsigned b : magic) {
        if (byte_at(bytes, i++) != b)
            return false;
    }
    return true;
}

// Text in UTF-16 has its zero bytes on one side of the code units: ASCII-heavy
// text puts a zero in most units, and almost never on the other side.
std::optional<Utf16> utf16_order(std::span<const std::byte> bytes) {
    if (starts_with(bytes, {0xFF, 0xFE}))
        return Utf16::Little;
    if (starts_with(bytes, {0xFE, 0xFF}))
        return Utf16::Big;
    std::size_t units = bytes.size() / 2;
    if (units < 2)
        return std::nullopt;
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        even += byte_at(bytes, i) == 0;
        odd += byte_at(bytes, i + 1) == 0;
    }
    if (odd * 10 >= units * 4 && even * 20 <= units)
        return Utf16::Little;
    if (even * 10 >= units * 4 && odd * 20 <= units)
        return Utf16::Big;
    // Cyrillic puts 0x04 where Latin puts a zero; the decoder's own sniff
    // knows both.
    if (auto encoding = text::sniff_utf16(bytes))
        return *encoding == text::Encoding::utf16be() ? Utf16::Big : Utf16::Little;
    return std::nullopt;
}

} // namespace

bool is_binary(std::span<const std::byte> bytes, bool named_text) {
    bytes = bytes.first(std::min<std::size_t>(bytes.size(), 8192));
    if (bytes.empty() || starts_with(bytes, {0xEF, 0xBB, 0xBF}) || utf16_order(bytes))
        return false;
    std::size_t controls = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned b = byte_at(bytes, i);
        if (b == 0 && !named_text)
            return true;
        if (b < 32 && b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != 0x1B)
            ++controls;
    }
    return controls * 10 > bytes.size();
}

std::string decode_head(std::span<const std::byte> bytes) {
    if (auto order = utf16_order(bytes))
        return text::utf16::to_utf8(text::utf16::units(bytes, *order));
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace core::document::sniff
