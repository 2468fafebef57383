// The "--name value" options and plain words of a subcommand's arguments.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.hpp"

namespace cli {

// A whole decimal number, or none.
inline std::optional<std::uint64_t> parse_number(std::string_view text) {
    std::uint64_t parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return parsed;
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

    // The option as a number; `fallback` when absent, none when not a number.
    std::optional<std::uint64_t> number(std::string_view name, std::uint64_t fallback) const {
        auto text = value(name);
        return text ? parse_number(*text) : fallback;
    }
};

} // namespace cli
