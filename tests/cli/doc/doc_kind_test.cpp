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

    EXPECT_EQ(run_cli("doc kind " + (dir / "page.htm").string()).out, "Word(Html)\n");
    EXPECT_EQ(run_cli("doc kind " + (dir / "x.pdf").string()).out, "Pdf\n");
    EXPECT_EQ(run_cli("doc kind " + (dir / "missing").string()).out, "Unknown\n");
    EXPECT_NE(run_cli("doc kind").status, 0);
    std::filesystem::remove_all(dir);
}

} // namespace
