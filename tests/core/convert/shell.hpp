// The shared shell helper under the name these tests use.
#pragma once

#include "tests/support/shell.hpp"

inline std::string shell_output(const std::string& command) { return test_support::shell(command); }
