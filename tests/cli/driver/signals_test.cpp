// A SIGINT or SIGTERM at the edges of a write, put there by a preloaded shim
// that raises it as the call returns: just after the temporary beside the
// output is created, the command ends interrupted with the old file whole and
// no temporary left; just after the temporary is renamed over the output, the
// work is done and the command ends with its success.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cli_folder.hpp"
#include "tests/support/shell.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_shell;

struct Edge {
    const char* label;
    const char* setup;   // makes the old file
    const char* command; // replaces it
    const char* file;
    const char* at;      // "create" or "rename"
    const char* signal;  // "INT" or "TERM"
    const char* status;  // the shell's $? after the command
};

constexpr const char* xlsx_new = "xlsx new {w.xlsx} --force";
constexpr const char* xlsx_set = "xlsx set {w.xlsx} Sheet1!A1 new";
constexpr const char* toml_new = "settings set ocr.dpi 200 --file {s.toml}";
constexpr const char* toml_set = "settings set ocr.dpi 150 --file {s.toml}";

const Edge edges[] = {
    {"workbook_created_int", xlsx_new, xlsx_set, "w.xlsx", "create", "INT", "130"},
    {"workbook_created_term", xlsx_new, xlsx_set, "w.xlsx", "create", "TERM", "143"},
    {"workbook_renamed_int", xlsx_new, xlsx_set, "w.xlsx", "rename", "INT", "0"},
    {"workbook_renamed_term", xlsx_new, xlsx_set, "w.xlsx", "rename", "TERM", "0"},
    {"settings_created_int", toml_new, toml_set, "s.toml", "create", "INT", "130"},
    {"settings_renamed_term", toml_new, toml_set, "s.toml", "rename", "TERM", "0"},
    {"pdf_created_term", "demo {a.pdf}", "pdf rotate {a.pdf} {a.pdf} 90", "a.pdf", "create", "TERM", "143"},
    {"pdf_renamed_int", "demo {a.pdf}", "pdf rotate {a.pdf} {a.pdf} 90", "a.pdf", "rename", "INT", "0"},
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".tmp"))
            found.push_back(entry.path().filename().string());
    return found;
}

class SignalEdges : public testing::TestWithParam<Edge>, protected test_support::CliFolder {
protected:
    std::string cli(const char* arguments) const { return "'" RAVILO_CLI_PATH "' " + line(arguments); }
};

TEST_P(SignalEdges, TheStatusSaysWhetherTheNewFileIsInPlace) {
    const auto& c = GetParam();
    const auto made = run_shell(cli(c.setup) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    const fs::path file = dir / c.file;
    const std::string old = contents(file);
    const auto ran = run_shell("env LD_PRELOAD='" RAVILO_SIGNAL_SHIM "' RAVILO_TEST_SIGNAL_AT=" + std::string(c.at) +
                               " RAVILO_TEST_SIGNAL=" + c.signal + " " + cli(c.command) + " >/dev/null 2>&1; echo $?");
    EXPECT_EQ(ran.out, std::string(c.status) + "\n");
    const bool done = std::string(c.status) == "0";
    EXPECT_EQ(contents(file) != old, done) << (done ? "the old file is still there" : "the old file was replaced");
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(CliDriver, SignalEdges, testing::ValuesIn(edges),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
