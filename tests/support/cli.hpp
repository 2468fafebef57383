// Test-only: runs ravilo-cli through the shell and gives its exit code with
// everything it printed, standard output and standard error together.
#pragma once

#include <string>

#include "tests/support/shell.hpp"

namespace test_support {

// `environment` is a list of NAME=value words set for the one run.
inline CliRun run_cli(const std::string& arguments, const std::string& environment = "") {
    return run_shell("env " + environment + " '" RAVILO_CLI_PATH "' " + arguments + " 2>&1");
}

} // namespace test_support
