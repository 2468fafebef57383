// The reasons this module refuses an argument, as error codes of their own.
#pragma once

#include <system_error>

namespace app::system {

enum class DesktopError { EmptyPath = 1, NotWebAddress };
std::error_code make_error_code(DesktopError error);

} // namespace app::system

template <>
struct std::is_error_code_enum<app::system::DesktopError> : std::true_type {};
