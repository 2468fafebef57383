// What a centre built before its subsystem answers to a request for work.
#pragma once

#include <string_view>

#include "core/error/core_error.hpp"

namespace app::centres {

// CoreError::Config "not available in this build: " and the feature.
core::CoreError not_built(std::string_view feature);

} // namespace app::centres
