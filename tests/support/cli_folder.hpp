// Test-only: a fresh folder for command lines that name files in it.
#pragma once

#include <string>

#include "tests/support/temp_dir.hpp"

namespace test_support {

struct CliFolder {
    // The quoted path of NAME in the folder.
    std::string at(const std::string& name) const { return "'" + (dir / name).string() + "'"; }

    // The command line with each {NAME} replaced by the quoted path of NAME in the folder.
    std::string line(std::string arguments) const {
        for (std::size_t open = arguments.find('{'); open != std::string::npos; open = arguments.find('{', open)) {
            const std::size_t close = arguments.find('}', open);
            arguments.replace(open, close - open + 1, at(arguments.substr(open + 1, close - open - 1)));
        }
        return arguments;
    }

    TempDir dir;
};

} // namespace test_support
