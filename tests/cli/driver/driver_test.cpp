#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/cli.hpp"

namespace {

const std::filesystem::path commands = std::filesystem::path(RAVILO_CLI_PATH).parent_path() / "ravilo-cli-commands";

TEST(CliDriver, AnswersHelpWithTheCommandsOwnList) {
    const auto expected = test_support::run_shell("'" + commands.string() + "' help");
    ASSERT_EQ(expected.status, 0);
    ASSERT_NE(expected.out.find("  translit "), std::string::npos) << expected.out;
    for (const char* arguments : {"", "help", "--help", "-h"}) {
        const auto run = test_support::run_cli(arguments);
        EXPECT_EQ(run.status, 0) << arguments;
        EXPECT_EQ(run.out, expected.out) << arguments;
    }
}

TEST(CliDriver, HandsOtherCommandLinesOverWithTheirInputAndExitCode) {
    const auto unknown = test_support::run_cli("no-such-command --x");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "unknown command: no-such-command\n");
    const auto converted =
        test_support::run_shell("printf 'salom' | '" RAVILO_CLI_PATH "' translit uz_latin uz_cyrillic");
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.out, "салом");
}

// Starting quickly is the driver's reason to exist: it must not load what the commands need.
TEST(CliDriver, NeedsOnlyTheSystemsOwnLibraries) {
    const auto dynamic = test_support::run_shell("readelf -d '" RAVILO_CLI_PATH "'");
    ASSERT_EQ(dynamic.status, 0);
    std::set<std::string> needed;
    std::istringstream lines(dynamic.out);
    for (std::string line; std::getline(lines, line);)
        if (const auto open = line.find("Shared library: ["); open != std::string::npos)
            needed.insert(line.substr(open + 17, line.find(']', open) - open - 17));
    const std::set<std::string> allowed{"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"};
    EXPECT_FALSE(needed.empty());
    for (const auto& library : needed)
        EXPECT_TRUE(allowed.contains(library)) << library;
}

} // namespace
