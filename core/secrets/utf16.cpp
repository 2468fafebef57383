/*
 * Chains two conversions in each direction between UTF-8 text and the UTF-16LE bytes of a
 * credential blob; when the first gives none, the second is not tried.
 */
#include "core/secrets/os_keychain.hpp"

#include "core/text/utf16.hpp"

namespace core::secrets {

std::optional<std::vector<std::byte>> utf8_to_utf16le(std::string_view text) {
    const auto wide = text::utf16::from_utf8_exact(text);
    if (!wide)
        return std::nullopt;
    return text::utf16::to_little_endian(*wide);
}

std::optional<std::string> utf16le_to_utf8(const std::vector<std::byte>& bytes) {
    const auto wide = text::utf16::from_little_endian(bytes);
    if (!wide)
        return std::nullopt;
    return text::utf16::to_utf8_exact(*wide);
}

} // namespace core::secrets
