#include "core/text/base64.hpp"

namespace core::text::base64 {
namespace {

constexpr std::string_view standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet(char c, Alphabet alphabet) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == (alphabet == Alphabet::Standard ? '+' : '-'))
        return 62;
    if (c == (alphabet == Alphabet::Standard ? '/' : '_'))
        return 63;
    return -1;
}

} // namespace

std::string encode(std::span<const std::byte> bytes, Alphabet alphabet) {
    const auto& letters = alphabet == Alphabet::Standard ? standard : url;
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 3; ++k)
            chunk = (chunk << 8) | (k < n ? std::to_integer<std::uint32_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k <= n; ++k)
            out += letters[(chunk >> (18 - 6 * k)) & 0x3F];
        if (alphabet == Alphabet::Standard)
            out.append(3 - n, '=');
    }
    return out;
}

std::optional<std::vector<std::byte>> decode(std::string_view text, Alphabet alphabet) {
    std::size_t padding = 0;
    if (alphabet == Alphabet::Standard) {
        if (text.size() % 4 != 0)
            return std::nullopt;
        while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
            ++padding;
    } else if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::vector<std::byte> out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        int value = sextet(text[i], alphabet);
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::byte>((bits >> count) & 0xFF));
        }
    }
    // The bits behind the last byte must be zero, as an encoder leaves them.
    if ((bits & ((1u << count) - 1)) != 0)
        return std::nullopt;
    if (alphabet == Alphabet::Standard && ((padding == 1 && count != 2) || (padding == 2 && count != 4) || (padding == 0 && count != 0)))
        return std::nullopt;
    return out;
}

} // namespace core::text::base64
