#include "core/secrets/os_keychain.hpp"

#include <utf8proc.h>

namespace core::secrets {
namespace {

void put_unit(std::vector<std::byte>& out, std::uint32_t unit) {
    out.push_back(static_cast<std::byte>(unit & 0xff));
    out.push_back(static_cast<std::byte>(unit >> 8));
}

} // namespace

std::optional<std::vector<std::byte>> utf8_to_utf16le(std::string_view text) {
    std::vector<std::byte> out;
    const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t code = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(at, left, &code);
        if (used <= 0 || code < 0)
            return std::nullopt;
        const auto scalar = static_cast<std::uint32_t>(code);
        if (scalar >= 0x10000) {
            put_unit(out, 0xD800 + ((scalar - 0x10000) >> 10));
            put_unit(out, 0xDC00 + ((scalar - 0x10000) & 0x3ff));
        } else {
            put_unit(out, scalar);
        }
        at += used;
        left -= used;
    }
    return out;
}

std::optional<std::string> utf16le_to_utf8(const std::vector<std::byte>& bytes) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::string text;
    const auto unit = [&](std::size_t i) {
        return std::to_integer<std::uint32_t>(bytes[2 * i]) | std::to_integer<std::uint32_t>(bytes[2 * i + 1]) << 8;
    };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t scalar = unit(i);
        if (scalar >= 0xDC00 && scalar <= 0xDFFF)
            return std::nullopt;
        if (scalar >= 0xD800 && scalar <= 0xDBFF) {
            if (i + 1 >= units || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF)
                return std::nullopt;
            scalar = 0x10000 + ((scalar - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        }
        utf8proc_uint8_t encoded[4];
        const utf8proc_ssize_t length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(scalar), encoded);
        text.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
    }
    return text;
}

} // namespace core::secrets
