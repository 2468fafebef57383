/*
 * Runs the driver's paths command in a fixed environment and compares everything it prints.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/cli.hpp"

namespace {

std::string run(const std::string& command) {
    auto run = test_support::run_shell(command);
    EXPECT_EQ(run.status, 0);
    return run.out;
}

TEST(CliPaths, PrintsTheFourFolders) {
    // With the XDG variables unset, the data, config and cache folders follow from HOME, so the
    // settings of the machine running the test don't matter.
    const std::string output = run("env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME=/home/someone "
                                   "RAVILO_RESOURCES=/opt/res '" RAVILO_CLI_PATH "' paths");
    EXPECT_EQ(output, "data: /home/someone/.local/share/ravilo-rovidiz\n"
                      "config: /home/someone/.config/ravilo-rovidiz\n"
                      "cache: /home/someone/.cache/ravilo-rovidiz\n"
                      "resources: /opt/res\n");
}

} // namespace
