#include "cli/command.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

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

} // namespace

CommandRegistrar::CommandRegistrar(Command command) { registry().push_back(command); }

int report(const core::CoreError& error) {
    fmt::print(stderr, "error: {}\n", error.text());
    return 1;
}

int usage(std::string_view text) {
    fmt::print(stderr, "usage: ravilo-cli {}\n", text);
    return 2;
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
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h")
        return cli::print_help();
    for (const auto& c : cli::registry())
        if (c.name == args[0])
            return c.run(cli::Args(args).subspan(1));
    fmt::print(stderr, "unknown command: {}\n", args[0]);
    return 2;
}
