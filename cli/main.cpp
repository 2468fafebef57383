#include "cli/command.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/platform/pending.hpp"

namespace cli {
namespace {

std::vector<Command>& registry() {
    static std::vector<Command> commands;
    return commands;
}

int print_help() {
    auto commands = registry();
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    fmt::print("usage: ravilo-cli <command> [arguments]\n\ncommands:\n");
    for (const auto& c : commands)
        fmt::print("  {:<16} {}\n", c.name, c.summary);
    return 0;
}

// Output a command could not write is a failure, not a success: whether the
// write that failed threw ({fmt} does) or was left to the exit's flush.
int run_to_stdout(const Command& command, Args args) {
    int code = 0;
    try {
        code = command.run(args);
    } catch (const std::system_error& e) {
        if (!std::ferror(stdout))
            throw;
        return report(core::CoreError::io("standard output", std::error_code(e.code().value(), std::system_category())));
    }
    const int error = std::fflush(stdout) != 0 ? errno : std::ferror(stdout) ? EIO : 0;
    if (error != 0 && code == 0)
        return report(core::CoreError::io("standard output", std::error_code(error, std::system_category())));
    return code;
}

} // namespace

CommandRegistrar::CommandRegistrar(Command command) { registry().push_back(command); }

int report(const core::CoreError& error) {
    fmt::print(stderr, "error: {}\n", error.text());
    return 1;
}

bool help_asked = false;

int usage(std::string_view text) {
    // Asked for, the usage is the answer; otherwise it tells what was wrong.
    fmt::print(help_asked ? stdout : stderr, "usage: ravilo-cli {}\n", text);
    return help_asked ? 0 : 2;
}

std::string read_stdin() {
    // Block reads: a stream iterator over std::cin goes through synchronised
    // stdio one character at a time.
    std::string input;
    constexpr std::size_t block = 1 << 20;
    std::size_t filled = 0;
    for (;;) {
        input.resize(filled + block);
        const std::size_t got = std::fread(input.data() + filled, 1, block, stdin);
        filled += got;
        if (got < block)
            break;
    }
    input.resize(std::ferror(stdin) ? 0 : filled);
    return input;
}

} // namespace cli

int main(int argc, char** argv) {
    // An interrupted command leaves no half-written output behind.
    core::platform::remove_pending_on_signals();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h")
        return cli::run_to_stdout({"help", "", [](cli::Args) { return cli::print_help(); }}, {});
    // "CMD --help" reaches the command's own usage line, which it prints for
    // an argument it does not take.
    cli::help_asked = args.size() == 2 && (args[1] == "--help" || args[1] == "-h");
    for (const auto& c : cli::registry())
        if (c.name == args[0])
            return cli::run_to_stdout(c, cli::Args(args).subspan(1));
    fmt::print(stderr, "unknown command: {}\n", args[0]);
    return 2;
}
