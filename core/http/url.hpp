// The parts of a URL the client's rules look at: scheme, host and port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"

namespace core::http::detail {

struct Origin {
    std::string scheme; // lower case
    std::string host;   // lower case; IPv6 without brackets
    std::uint32_t port = 0;
    friend bool operator==(const Origin&, const Origin&) = default;
};

// Fails with Network for a URL that does not parse or is neither http nor https.
Result<Origin> origin_of(std::string_view url);

bool is_loopback_host(std::string_view host);

} // namespace core::http::detail
