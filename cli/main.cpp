#include "cli/command.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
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
        // A message that could not be written where errors go ends the
        // command as failed, never by an abort.
        if (!std::ferror(stdout) && std::ferror(stderr))
            return 1;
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
    // "error: pdf error: ..." would say it twice: the file or page it names
    // tells what kind of error it is.
    const std::string* text = error.as_text();
    print_stderr("error: {}\n", text && error.is(core::ErrorKind::Pdf) ? *text : error.text());
    return 1;
}

bool help_asked = false;

namespace {

// "VERB --help": the verb the help is about, and its command.
std::string asked_command, asked_verb;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// One verb's part of a command's usage: the alternatives are split at " | "
// and at line ends, and the command's own name, an opening "(" and an
// unmatched closing ")" around them are dropped; the notes (lines indented by
// two) come after it. None when no part starts with the verb.
std::optional<std::string> verb_usage(std::string_view text) {
    std::string found, notes;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("  ") && line.size() > 2 && line[2] != ' ') {
            notes += fmt::format("\n{}", line);
            continue;
        }
        for (std::size_t from = 0; from <= line.size();) {
            const std::size_t bar = std::min(line.find(" |", from), line.size());
            std::string_view part = trimmed(line.substr(from, bar - from));
            from = bar + 2;
            if (part.starts_with(asked_command) && part.substr(asked_command.size()).starts_with(' '))
                part = trimmed(part.substr(asked_command.size()));
            if (part.starts_with('('))
                part.remove_prefix(1);
            if (part.ends_with(')') && std::count(part.begin(), part.end(), ')') > std::count(part.begin(), part.end(), '('))
                part.remove_suffix(1);
            if (found.empty() && part.starts_with(asked_verb) &&
                (part.size() == asked_verb.size() || part[asked_verb.size()] == ' '))
                found = fmt::format("{} {}", asked_command, part);
        }
    }
    if (found.empty())
        return std::nullopt;
    return found + notes;
}

} // namespace

int usage(std::string_view text) {
    // Asked for, the usage is the answer (the verb's own part where it was
    // asked of a verb); otherwise it tells what was wrong.
    if (help_asked) {
        const auto part = asked_verb.empty() ? std::nullopt : verb_usage(text);
        fmt::print("usage: ravilo-cli {}\n", part ? std::string_view(*part) : text);
        return 0;
    }
    print_stderr("usage: ravilo-cli {}\n", text);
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
    // An interrupted command leaves no half-written output behind.
    core::platform::remove_pending_on_signals();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h")
        return cli::run_to_stdout({"help", "", [](cli::Args) { return cli::print_help(); }}, {});
    // "CMD --help" and "CMD VERB --help" reach the command's own usage line,
    // which it prints for an argument it does not take; the verb is never run.
    cli::help_asked = (args.size() == 2 || args.size() == 3) && (args.back() == "--help" || args.back() == "-h");
    if (cli::help_asked && args.size() == 3) {
        cli::asked_command = args[0];
        cli::asked_verb = args[1];
        args.erase(args.begin() + 1);
    }
    for (const auto& c : cli::registry())
        if (c.name == args[0])
            return cli::run_to_stdout(c, cli::Args(args).subspan(1));
    cli::print_stderr("unknown command: {}\n", args[0]);
    return 2;
}
