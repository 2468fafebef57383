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

// The environment holds shell assignments such as XDG_CONFIG_HOME='...' for this one run; the
// test's own environment is not altered.
Outcome run(const std::string& arguments, const std::string& environment = "") {
    return test_support::run_cli(arguments, environment);
}

// Gives each test an empty directory and removes it afterwards. The settings file in it does not
// exist until a test or the command creates it, so the tests also cover starting from nothing.
class SettingsCommand : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cli-settings-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the string's writable buffer.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Set only on success: after a failed mkdtemp the path stays empty and TearDown removes
        // nothing.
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
    // The expected text is the defaults with one field changed, so a set that disturbed another
    // key would show up in the comparison.
    core::config::Settings expected = core::config::Settings::defaults();
    expected.ocr.dpi = 200;
    EXPECT_EQ(show.out, expected.to_toml());
}

TEST_F(SettingsCommand, WithoutAFileUsesTheUsersConfigurationFolder) {
    // {0} puts the same directory into all three variables, which keeps the run away from the
    // settings of the person running the tests.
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

// Reads the bytes as they are, spaces and newlines included, so an equal result means an unchanged
// file. A file that cannot be opened reads as an empty string.
std::string read_back(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The report goes to standard error, names the file and the key, and calls a
// value that parses but does not fit what it is.
TEST_F(SettingsCommand, CheckShowsTheCaretUnderTheWrongValue) {
    const std::string bad = (m_dir / "bad.toml").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command starts.
    std::ofstream(bad) << "[ocr]\ndpi = \"300\"\n";
    Outcome check = run(fmt::format("settings check '{}'", bad));
    EXPECT_EQ(check.status, 1);
    // "dpi = " fills six columns, so the value starts at column 7, and the five carets cover "300"
    // together with its quotes.
    EXPECT_EQ(check.out, bad + ": invalid value at line 2, column 7\n  |\n2 | dpi = \"300\"\n  |       ^^^^^\n"
                               "invalid type: string \"300\", expected u32\nin `ocr.dpi`\n");
    // With standard error dropped nothing may remain, which shows that no part of the report goes
    // to standard output.
    Outcome quiet = test_support::run_shell(fmt::format("'" RAVILO_CLI_PATH "' settings check '{}' 2>/dev/null", bad));
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
}

// A settings file holding one value that does not load: an edit of another
// key is refused by file, key and value and leaves the file as it was, with
// nothing set aside; an edit of that very key mends it and keeps the others.
TEST_F(SettingsCommand, SetNeverReplacesTheUsersOtherSettings) {
    const std::string users = "# mine\nui_language = \"ru\"\n\n[offline]\nbeam = 0\n";
    const fs::path file = m_dir / "settings.toml";
    std::ofstream(file) << users;
    // Three ways to fail: a different key, a different key that is already in the file, and the
    // broken key itself with another wrong value. The message must name `offline.beam` in each.
    for (const char* edit : {"ocr.dpi 200", "ui_language uz", "offline.beam x"}) {
        Outcome set = run(fmt::format("settings set {} {}", edit, file_option()));
        EXPECT_NE(set.status, 0) << edit << "\n" << set.out;
        EXPECT_NE(set.out.find("`offline.beam`"), std::string::npos) << set.out;
        EXPECT_EQ(read_back(file), users) << edit;
    }
    Outcome refused = run("settings set ocr.dpi 200 " + file_option());
    // A file that does not load gives status 2, while an unknown key gives 1.
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find(file.string() + " does not load"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("integer `0`"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("ocr.dpi was not set"), std::string::npos) << refused.out;
    // Counts the directory's entries: settings.toml must be alone, with no backup or leftover
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << "a file was set aside";

    Outcome mended = run("settings set offline.beam 4 " + file_option());
    ASSERT_EQ(mended.status, 0) << mended.out;
    auto loaded = core::config::Settings::load_from(file);
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(loaded->ui_language, "ru");
    EXPECT_EQ(loaded->offline.beam, 4);
    // The same edit that was refused above now succeeds, as the file loads again.
    Outcome then = run("settings set ocr.dpi 200 " + file_option());
    ASSERT_EQ(then.status, 0) << then.out;
    loaded = core::config::Settings::load_from(file);
    EXPECT_EQ(loaded->ui_language, "ru");
    EXPECT_EQ(loaded->ocr.dpi, 200u);
}

TEST_F(SettingsCommand, SetRefusesAnUnknownKey) {
    Outcome set = run("settings set ocr.dpix 1 " + file_option());
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.out, "error: configuration error: unknown setting `ocr.dpix`\n\n");
    // A refused key must not leave behind a new file holding the defaults.
    EXPECT_FALSE(fs::exists(m_dir / "settings.toml"));
}

} // namespace
