#include "core/account/token_expiry.hpp"

#include "core/text/base64.hpp"
#include "core/wire/value.hpp"

namespace core::account {
std::optional<std::string> decode_base64url(std::string_view text) {
    auto bytes = text::base64::decode(text, text::base64::Alphabet::Url);
    if (!bytes)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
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
