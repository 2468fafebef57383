#include "core/account/random_token.hpp"

#include <vector>

#include "core/platform/platform.hpp"
#include "core/text/base64.hpp"

namespace core::account {

std::string base64url(std::span<const std::byte> bytes) { return text::base64::encode(bytes, text::base64::Alphabet::Url); }

std::string random_token(std::size_t n) {
    std::vector<std::byte> bytes(n);
    platform::os_random(bytes);
    return base64url(bytes);
}

} // namespace core::account
