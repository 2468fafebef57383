// Test-only: runs ravilo-cli through the shell and gives its exit code with
// everything it printed, standard output and standard error together.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

struct CliRun {
    int status = -1; // exit code; -1 when the program did not exit normally
    std::string out;
};

// `command` is a whole shell line; the caller quotes what it puts in it.
inline CliRun run_shell(const std::string& command) {
    CliRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// `environment` is a list of NAME=value words set for the one run.
inline CliRun run_cli(const std::string& arguments, const std::string& environment = "") {
    return run_shell("env " + environment + " '" RAVILO_CLI_PATH "' " + arguments + " 2>&1");
}

} // namespace test_support
