#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    EXPECT_EQ(::pclose(pipe), 0);
    return output;
}

TEST(CliPaths, PrintsTheFourFolders) {
    const std::string output = run("env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME=/home/someone "
                                   "RAVILO_RESOURCES=/opt/res '" RAVILO_CLI_PATH "' paths");
    EXPECT_EQ(output, "data: /home/someone/.local/share/ravilo-rovidiz\n"
                      "config: /home/someone/.config/ravilo-rovidiz\n"
                      "cache: /home/someone/.cache/ravilo-rovidiz\n"
                      "resources: /opt/res\n");
}

} // namespace
