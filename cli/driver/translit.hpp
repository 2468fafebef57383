#pragma once

#include <string_view>

namespace cli::driver {

// Converts standard input to standard output from one script variant to
// another and returns the exit code; prints "error: ..." when there is no
// such conversion or the input cannot be read.
int translit(std::string_view from, std::string_view to);

} // namespace cli::driver
