#pragma once

#include <string_view>

namespace cli::driver {

// What `ravilo-cli-commands help` prints, captured when the program is built.
extern const std::string_view help_text;

} // namespace cli::driver
