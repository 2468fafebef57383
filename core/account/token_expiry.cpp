#include "core/account/token_expiry.hpp"

#include "core/wire/value.hpp"

namespace core::account {
namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

} // namespace

std::optional<std::string> decode_base64url(std::string_view text) {
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int value = sextet(c);
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    if ((bits & ((1u << count) - 1)) != 0)
        return std::nullopt;
    return out;
}

std::optional<std::uint64_t> token_expiry(std::string_view token) {
    const auto first = token.find('.');
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string_view payload = token.substr(first + 1);
    payload = payload.substr(0, payload.find('.'));
    while (!payload.empty() && payload.back() == '=')
        payload.remove_suffix(1);
    const auto bytes = decode_base64url(payload);
    if (!bytes)
        return std::nullopt;
    const auto value = wire::parse(*bytes);
    if (!value)
        return std::nullopt;
    const wire::Value* exp = value->find("exp");
    if (!exp)
        return std::nullopt;
    if (const auto* number = std::get_if<std::uint64_t>(&exp->data()))
        return *number;
    if (const auto* number = std::get_if<std::int64_t>(&exp->data()); number && *number >= 0)
        return static_cast<std::uint64_t>(*number);
    return std::nullopt;
}

} // namespace core::account
