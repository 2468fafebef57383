// Decoding as the WHATWG Encoding Standard does it, for whole files: each
// maximal ill-formed subpart of UTF-8 becomes one U+FFFD (utf8::next gives
// one per byte), and UTF-16 comes as bytes in either order with a possible
// odd last byte. Internal to the module.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core::text::unicode {

enum class ByteOrder : bool { Little, Big };

// Malformed sequences become U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// Calls `emit` with every code point of the UTF-8 text; malformed input gives U+FFFD.
template <typename Emit>
void each_code_point(std::string_view text, Emit emit);

std::string utf16_to_utf8(std::span<const std::byte> bytes, ByteOrder order);
std::optional<std::string> utf16_to_utf8_strict(std::span<const std::byte> bytes, ByteOrder order);
std::vector<std::byte> utf8_to_utf16(std::string_view text, ByteOrder order);

// Decodes one code point at `i` and moves past it: a maximal ill-formed
// subpart gives U+FFFD and is skipped whole.
char32_t next_code_point(std::string_view text, std::size_t& i);

template <typename Emit>
void each_code_point(std::string_view text, Emit emit) {
    for (std::size_t i = 0; i < text.size();)
        emit(next_code_point(text, i));
}

} // namespace core::text::unicode
