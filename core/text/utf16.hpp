// UTF-16 beside UTF-8: the wide strings of PDFium and the little-endian blobs
// of the secret store. The lenient forms turn malformed input into U+FFFD;
// the exact forms refuse it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core::text::utf16 {

std::u16string from_utf8(std::string_view text);
std::string to_utf8(std::u16string_view text);

// Absent when `text` is not valid UTF-8.
std::optional<std::u16string> from_utf8_exact(std::string_view text);
// Absent on a lone surrogate.
std::optional<std::string> to_utf8_exact(std::u16string_view text);

// Code units as little-endian byte pairs and back; absent for an odd count.
std::vector<std::byte> to_little_endian(std::u16string_view text);
std::optional<std::u16string> from_little_endian(std::span<const std::byte> bytes);

enum class ByteOrder : bool { Little, Big };
// Code units from byte pairs in `order`; a trailing odd byte is left out.
std::u16string units(std::span<const std::byte> bytes, ByteOrder order);

} // namespace core::text::utf16
