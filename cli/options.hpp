// The "--name value" options and plain words of a subcommand's arguments.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/command.hpp"

namespace cli {

// What a command line's reading ends in: the value, or the exit code after
// the refusal was printed.
template <class T>
using Parsed = std::expected<T, int>;

// A number read whole, every character of it, as std::from_chars reads T
// (decimal digits, a leading "-" where T is signed, a fraction or exponent
// where it is floating); none for anything else and for a value outside T.
template <class T>
std::optional<T> parse_whole(std::string_view text) {
    T parsed{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return parsed;
}

// Prints "error: NAME must be WHAT, not "TEXT"" to stderr and returns exit code 1.
inline int refuse_argument(std::string_view name, std::string_view what, std::string_view text) {
    print_stderr("error: {} must be {}, not \"{}\"\n", name, what, text);
    return 1;
}

// The argument called `name` as a number of type T, or its refusal.
template <class T>
Parsed<T> number_argument(std::string_view name, std::string_view what, std::string_view text) {
    if (auto parsed = parse_whole<T>(text))
        return *parsed;
    return std::unexpected(refuse_argument(name, what, text));
}

struct Options {
    std::vector<std::string> words;
    std::map<std::string, std::string, std::less<>> values;

    // None when an option in `known` lacks its value or an unknown option appears.
    static std::optional<Options> parse(Args args, std::initializer_list<std::string_view> known) {
        Options options;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (!arg.starts_with("--")) {
                options.words.push_back(arg);
                continue;
            }
            if (std::find(known.begin(), known.end(), arg) == known.end() || i + 1 == args.size())
                return std::nullopt;
            options.values[arg] = args[++i];
        }
        return options;
    }

    std::optional<std::string> value(std::string_view name) const {
        auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }

    // The option as a whole number; `fallback` when absent, refused when not one.
    Parsed<std::uint64_t> number(std::string_view name, std::uint64_t fallback) const {
        auto text = value(name);
        return text ? number_argument<std::uint64_t>(name, "a whole number", *text) : fallback;
    }
};

} // namespace cli
