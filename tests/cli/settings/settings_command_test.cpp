// The settings commands of the driver, run as a user would run them.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "core/config/settings.hpp"
#include "tests/support/cli.hpp"

namespace {

namespace fs = std::filesystem;

using Outcome = test_support::CliRun;

Outcome run(const std::string& arguments, const std::string& environment = "") {
    return test_support::run_cli(arguments, environment);
}

class SettingsCommand : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cli-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string file_option() const { return fmt::format("--file '{}'", (m_dir / "settings.toml").string()); }

    fs::path m_dir;
};

TEST_F(SettingsCommand, SetThenShowChangesOnlyThatKey) {
    Outcome set = run("settings set ocr.dpi 200 " + file_option());
    ASSERT_EQ(set.status, 0) << set.out;
    Outcome show = run("settings show " + file_option());
    ASSERT_EQ(show.status, 0) << show.out;
    core::config::Settings expected = core::config::Settings::defaults();
    expected.ocr.dpi = 200;
    EXPECT_EQ(show.out, expected.to_toml());
}

TEST_F(SettingsCommand, WithoutAFileUsesTheUsersConfigurationFolder) {
    std::string folders = fmt::format("XDG_CONFIG_HOME='{0}/config' XDG_DATA_HOME='{0}/data' XDG_CACHE_HOME='{0}/cache'",
                                      m_dir.string());
    Outcome set = run("settings set ocr.dpi 200", folders);
    ASSERT_EQ(set.status, 0) << set.out;
    EXPECT_TRUE(fs::exists(m_dir / "config" / "ravilo-rovidiz" / "settings.toml"));
    Outcome show = run("settings show", folders);
    core::config::Settings expected = core::config::Settings::defaults();
    expected.ocr.dpi = 200;
    EXPECT_EQ(show.out, expected.to_toml());
}

TEST_F(SettingsCommand, CheckShowsTheCaretUnderTheWrongValue) {
    std::ofstream(m_dir / "bad.toml") << "[ocr]\ndpi = \"300\"\n";
    Outcome check = run(fmt::format("settings check '{}'", (m_dir / "bad.toml").string()));
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "TOML parse error at line 2, column 7\n  |\n2 | dpi = \"300\"\n  |       ^^^^^\n"
                         "invalid type: string \"300\", expected u32\nin `ocr.dpi`\n");
}

TEST_F(SettingsCommand, SetKeepsABrokenFileBesideTheNewOne) {
    const std::string broken = "[ocr]\ndpi = \"300\"\n";
    std::ofstream(m_dir / "settings.toml") << broken;
    Outcome set = run("settings set ui_language ru " + file_option());
    ASSERT_EQ(set.status, 0) << set.out;
    EXPECT_NE(set.out.find("The settings file was kept as "), std::string::npos) << set.out;
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(m_dir))
        if (entry.path().filename().string().starts_with("settings.toml.broken-"))
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream in(kept.front());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken);
    EXPECT_EQ(core::config::Settings::load_from(m_dir / "settings.toml")->ui_language, "ru");
}

TEST_F(SettingsCommand, SetRefusesAnUnknownKey) {
    Outcome set = run("settings set ocr.dpix 1 " + file_option());
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.out, "error: configuration error: unknown setting `ocr.dpix`\n\n");
    EXPECT_FALSE(fs::exists(m_dir / "settings.toml"));
}

} // namespace
