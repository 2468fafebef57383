// Byte-level pieces of the ZIP format shared by the archive reader and writer
// (internal to the module). Field offsets follow PKWARE's APPNOTE.TXT §4.3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core::document::package::zip_format {

// Names the ZIP signatures, fixed record sizes, flag bits and method numbers, and moves
// little-endian integers in and out of byte strings. The fixed-width readers narrow what read_le
// assembles; put_le appends to a string while write_le overwrites bytes already in it. find_extra
// walks an extra field with read16 and checks its own bounds, and no helper keeps state.
inline constexpr std::uint32_t local_signature = 0x04034b50;
inline constexpr std::uint32_t central_signature = 0x02014b50;
inline constexpr std::uint32_t end_signature = 0x06054b50;
inline constexpr std::uint32_t zip64_end_signature = 0x06064b50;
inline constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
inline constexpr std::uint32_t descriptor_signature = 0x08074b50;
inline constexpr std::uint16_t zip64_extra_id = 0x0001;

inline constexpr std::size_t local_header_size = 30;
inline constexpr std::size_t central_header_size = 46;
inline constexpr std::size_t end_record_size = 22;
inline constexpr std::size_t zip64_locator_size = 20;
inline constexpr std::size_t zip64_end_size = 56;

inline constexpr std::uint16_t flag_encrypted = 1u << 0;
inline constexpr std::uint16_t flag_descriptor = 1u << 3;
inline constexpr std::uint16_t flag_utf8 = 1u << 11;

inline constexpr std::uint16_t method_stored = 0;
inline constexpr std::uint16_t method_deflated = 8;

// Little-endian reads; the caller checks `at + width <= bytes.size()` first.
inline std::uint64_t read_le(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    // Runs from the highest byte down, so each shift makes room for the next lower one: 50 4B 03
    // 04 grows as 0x04, 0x0403, 0x04034B, 0x04034B50.
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}
inline std::uint16_t read16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(read_le(bytes, at, 2));
}
inline std::uint32_t read32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read_le(bytes, at, 4));
}
inline std::uint64_t read64(std::string_view bytes, std::size_t at) { return read_le(bytes, at, 8); }

inline void put_le(std::string& out, std::uint64_t value, std::size_t width) {
    // Bits above `width` bytes are dropped silently, so the caller must check the range first:
    // 0x10005 written with width 2 becomes 05 00.
    for (std::size_t i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
inline void write_le(std::string& out, std::size_t at, std::uint64_t value, std::size_t width) {
    // The string is not grown, so `at + width` must lie within it.
    for (std::size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The extra field block with the given id inside `extra` (its data only),
// or npos.
struct ExtraBlock {
    std::size_t offset = std::string_view::npos; // of the data, within `extra`
    std::size_t size = 0;
};
inline ExtraBlock find_extra(std::string_view extra, std::uint16_t id) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto block_id = read16(extra, at);
        const std::size_t size = read16(extra, at + 2);
        // A block claiming more data than remains ends the search before its id is compared, so a
        // returned range always lies inside `extra`.
        if (at + 4 + size > extra.size())
            break;
        if (block_id == id)
            return {at + 4, size};
        at += 4 + size;
    }
    return {};
}

} // namespace core::document::package::zip_format
