#include "core/account/random_token.hpp"

#include <vector>

#include "core/platform/platform.hpp"

namespace core::account {

std::string base64url(std::span<const std::byte> bytes) {
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int held = 0;
    for (std::byte b : bytes) {
        bits = (bits << 8) | std::to_integer<std::uint32_t>(b);
        held += 8;
        while (held >= 6) {
            held -= 6;
            text += alphabet[(bits >> held) & 0x3f];
        }
    }
    if (held > 0)
        text += alphabet[(bits << (6 - held)) & 0x3f];
    return text;
}

std::string random_token(std::size_t n) {
    std::vector<std::byte> bytes(n);
    platform::os_random(bytes);
    return base64url(bytes);
}

} // namespace core::account
