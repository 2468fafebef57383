/*
 * Writes small files, runs `doc kind` on them and compares the printed kind exactly, then checks
 * the failures: a missing file, a directory and no argument at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "tests/support/cli.hpp"

namespace {

using test_support::run_cli;

TEST(CliDocKind, PrintsTheDetectedKind) {
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() / ("ravilo-cli-doc-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "page.htm") << "<!doctype html><html></html>";
    std::ofstream(dir / "x.pdf") << "%PDF-1.4\n";

    // A .htm page counts as a Word kind, with the format in brackets.
    EXPECT_EQ(run_cli("doc kind " + (dir / "page.htm").string()).out, "Word(Html)\n");
    EXPECT_EQ(run_cli("doc kind " + (dir / "x.pdf").string()).out, "Pdf\n");
    // A path that names no file is an error, not a kind.
    for (const auto& path : {dir / "missing", dir}) {
        // The path must appear in the message, so the user can tell which argument failed.
        const auto run = run_cli("doc kind " + path.string());
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_THAT(run.out, testing::HasSubstr(path.string())) << path;
    }
    EXPECT_NE(run_cli("doc kind").status, 0);
    std::filesystem::remove_all(dir);
}

} // namespace
