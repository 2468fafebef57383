#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

struct Output {
    std::string text;
    int status;
};

Output run_cli(const std::string& arguments) {
    std::string command = std::string(RAVILO_CLI_PATH) + " " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    Output out{"", -1};
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        out.text += buffer;
    out.status = pclose(pipe.release());
    return out;
}

TEST(CliDocKind, PrintsTheDetectedKind) {
    std::random_device device;
    auto dir = std::filesystem::temp_directory_path() / ("ravilo-cli-doc-" + std::to_string(device()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "page.htm") << "<!doctype html><html></html>";
    std::ofstream(dir / "x.pdf") << "%PDF-1.4\n";

    EXPECT_EQ(run_cli("doc kind " + (dir / "page.htm").string()).text, "Word(Html)\n");
    EXPECT_EQ(run_cli("doc kind " + (dir / "x.pdf").string()).text, "Pdf\n");
    EXPECT_EQ(run_cli("doc kind " + (dir / "missing").string()).text, "Unknown\n");
    EXPECT_NE(run_cli("doc kind").status, 0);
    std::filesystem::remove_all(dir);
}

} // namespace
