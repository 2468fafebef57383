// Subcommands of the command-line driver. Each file defines one group and
// registers it with a static CommandRegistrar; the driver only dispatches.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/error/core_error.hpp"

namespace cli {

using Args = std::span<const std::string>;

struct Command {
    std::string_view name;    // first word on the command line, e.g. "settings"
    std::string_view summary; // one line for the help text
    int (*run)(Args args);    // args after the name; returns the exit code
};

struct CommandRegistrar {
    explicit CommandRegistrar(Command command);
};

// Binds PDFium from where the window looks for it as well.
core::Result<void> bind_pdfium();

// Writes to standard error without throwing: a closed or full stream there
// (2>/dev/full) must not change how a command ends, so a failed write is let go.
template <class... T>
void print_stderr(fmt::format_string<T...> format, T&&... args) {
    const std::string text = fmt::format(format, std::forward<T>(args)...);
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
}

// Prints "error: <text>" to stderr and returns exit code 1.
int report(const core::CoreError& error);
// Whether the command line is "CMD --help" (or -h).
extern bool help_asked;
// Prints a usage line to stderr and returns exit code 2; asked for with
// --help, to stdout, and returns 0.
int usage(std::string_view text);
// All of standard input, read in large blocks; empty on a read error.
std::string read_stdin();

} // namespace cli
