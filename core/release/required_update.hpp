// Version gating: whether a release is newer than the running one, and which
// announced minimum forces an update.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core::release {

// True when both parse and the candidate is the higher version.
bool is_newer(std::string_view candidate, std::string_view running);

// The trimmed text of the highest minimum strictly above the running version;
// minimums come heartbeat first, manifest second, and of two equal ones the
// second wins. None when the running version or every minimum fails to parse,
// or no minimum is higher.
std::optional<std::string> required_update(std::string_view running, std::optional<std::string_view> heartbeat_min,
                                           std::optional<std::string_view> manifest_min);

} // namespace core::release
