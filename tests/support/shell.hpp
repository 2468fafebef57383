// Test-only: runs fixed command lines built from temporary paths and gives
// what they printed with their status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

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

// Standard output only (errors are dropped); `status` gets the exit code.
inline std::string shell(const std::string& command, int* status = nullptr) {
    auto ran = run_shell(command + " 2>/dev/null");
    if (status)
        *status = ran.status;
    return std::move(ran.out);
}

// Runs `command` in `dir`; its exit code, and its standard output into
// `output` when given.
inline int run_in(const std::filesystem::path& dir, const std::string& command, std::string* output = nullptr) {
    auto ran = run_shell("cd '" + dir.string() + "' && " + command);
    if (output)
        *output = std::move(ran.out);
    return ran.status;
}

// True when `command` exits 0; everything it prints is dropped.
inline bool succeeds(const std::string& command) { return run_shell(command + " >/dev/null 2>&1").status == 0; }

} // namespace test_support
