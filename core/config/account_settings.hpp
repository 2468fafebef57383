// [account]: where the service is reached, its web pages ("{locale}" is
// replaced by the interface language before opening) and sign-in timings.
#pragma once

#include <cstdint>
#include <string>

#include "core/config/record.hpp"

namespace core::config {

struct AccountSettings {
    std::string api_base_url;
    std::string login_page;
    std::string manage_page;
    std::string contact_page;
    std::string deletion_page;
    std::string api_page;
    std::string password_help_page;
    std::uint64_t code_resend_secs = 0;
    std::uint64_t login_timeout_secs = 0;
    std::uint64_t timeout_secs = 0;
    friend bool operator==(const AccountSettings&, const AccountSettings&) = default;
};

} // namespace core::config

CONFIG_RECORD(AccountSettings);
