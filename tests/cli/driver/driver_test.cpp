#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/transliterate/transliterate.hpp"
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

// Starting quickly is the driver's reason to exist: it must not load what the
// commands need. Converting scripts itself, it needs {fmt} and ICU's common
// library besides the system's own.
TEST(CliDriver, NeedsOnlyTheSystemsOwnLibrariesAndTheTransliterations) {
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
        EXPECT_TRUE(allowed.contains(library) || library.starts_with("libfmt.so.") || library.starts_with("libicuuc.so."))
            << library;
}

// Input past the first read buffer, from a file and from a pipe, converts whole.
TEST(CliDriver, ConvertsScriptsItself) {
    const auto folder = std::filesystem::temp_directory_path() / ("ravilo-driver-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string text;
    for (int i = 0; i < 100'000; ++i)
        text += "Shahar ko'chalari, O'zbekiston " + std::to_string(i) + "\n";
    std::ofstream(folder / "in.txt", std::ios::binary) << text;
    const std::string in = "'" + (folder / "in.txt").string() + "'";
    const auto from_file = test_support::run_shell("'" RAVILO_CLI_PATH "' translit uz_latin uz_cyrillic < " + in);
    const auto from_pipe = test_support::run_shell("cat " + in + " | '" RAVILO_CLI_PATH "' translit uz_latin uz_cyrillic");
    std::filesystem::remove_all(folder);
    const auto expected = core::transliterate::transliterate(text, "uz_latin", "uz_cyrillic");
    ASSERT_TRUE(expected);
    EXPECT_EQ(from_file.status, 0);
    EXPECT_TRUE(from_file.out == *expected) << from_file.out.size() << " bytes of " << expected->size();
    EXPECT_EQ(from_pipe.status, 0);
    EXPECT_TRUE(from_pipe.out == *expected) << from_pipe.out.size() << " bytes of " << expected->size();
}

} // namespace
