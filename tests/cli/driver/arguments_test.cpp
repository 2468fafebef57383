// Numbers on the command line are read whole: anything else is refused with
// the argument's name, exit code 1 and no file written.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/cli.hpp"
#include "tests/support/cli_folder.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder holding a one-page PDF and a new workbook. In the command tables a name
// in braces stands for that file in the folder, so rows can be written without knowing where it
// is.
class CliArguments : public testing::Test, protected test_support::CliFolder {
protected:
    // Runs again before each test, so no test sees another's files. The inputs are made by the
    // program under test, so a failure here points at `doc pdf` or `xlsx new`, and a fatal one
    // keeps the test body from running. The doubled backslashes leave \n for the shell's printf to
    // turn into line ends.
    void SetUp() override {
        test_support::run_shell("printf '# One\\n\\nA page.\\n' > " + at("a.md"));
        const auto made = test_support::run_cli("doc pdf " + at("a.md") + " " + at("a.pdf"));
        ASSERT_EQ(made.status, 0) << made.out;
        ASSERT_EQ(test_support::run_cli("xlsx new " + at("b.xlsx")).status, 0);
    }


};

TEST_F(CliArguments, NumbersAreReadWholeOrRefusedByName) {
    // Most rows are near misses that a lenient parser would accept by stopping at the first odd
    // character: "90x" as 90, "1st" as 1, "1e3" as 1. No a.djvu is ever made, so that row also
    // shows that PAGE is checked before the document is opened. The message for the swapped
    // arguments stops at the opening quote because the folder's path follows.
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"pdf rotate {a.pdf} {r.pdf} banana", "error: DEGREES must be a whole number of degrees, not \"banana\"\n"},
        // The arguments swapped: the output's name is not read as 0 degrees.
        {"pdf rotate {a.pdf} 90 {r.pdf}", "error: DEGREES must be a whole number of degrees, not \""},
        {"pdf rotate {a.pdf} {r.pdf} 90x", "error: DEGREES must be a whole number of degrees, not \"90x\"\n"},
        {"pdf rotate {a.pdf} {r.pdf} ' 90'", "error: DEGREES must be a whole number of degrees, not \" 90\"\n"},
        {"pdf render {a.pdf} one {r.png}", "error: PAGE must be a page number from 1, not \"one\"\n"},
        {"pdf render {a.pdf} 0 {r.png}", "error: PAGE must be a page number from 1, not \"0\"\n"},
        {"pdf render {a.pdf} 1 {r.png} 2x", "error: SCALE must be a number, not \"2x\"\n"},
        {"pdf text {a.pdf} 1st", "error: PAGE must be a page number from 1, not \"1st\"\n"},
        {"djvu text {a.djvu} -1", "error: PAGE must be a page number from 1, not \"-1\"\n"},
        {"log show --lines ten --data {data}", "error: --lines must be a whole number, not \"ten\"\n"},
        {"log record session-ended --cap 1MB --data {data}", "error: --cap must be a whole number, not \"1MB\"\n"},
        {"log record crash-reports-sent 3x --data {data}", "error: N must be a whole number, not \"3x\"\n"},
        {"instance --timeout-ms 1e3 --data {data}", "error: --timeout-ms must be a whole number, not \"1e3\"\n"},
        {"account call a/b null --timeout 10s --base-url http://127.0.0.1:9",
         "error: --timeout must be a whole number of seconds from 1, not \"10s\"\n"},
        {"ocr {a.pdf} --lang eng --out {r.txt} --dpi 300dpi",
         "error: --dpi must be a whole number of dots per inch from 1, not \"300dpi\"\n"},
        {"xlsx insert {b.xlsx} Sheet1 columns B2 1", "error: conversion error: not a columns position and count: B2 1\n"},
        {"xlsx insert {b.xlsx} Sheet1 rows 2 1.5", "error: conversion error: not a rows position and count: 2 1.5\n"},
    };
    for (const auto& c : cases) {
        const auto run = test_support::run_cli(line(c.arguments));
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.out;
        // Only the start is compared, so further output may follow the message.
        EXPECT_TRUE(run.out.starts_with(c.message)) << c.arguments << "\n" << run.out;
        // Between them these are the output names used by the rows and the folder passed to
        // --data, so a refused command must not have created even its data folder.
        for (const char* written : {"r.pdf", "90", "r.png", "r.txt", "data"})
            EXPECT_FALSE(fs::exists(dir / written)) << c.arguments << " wrote " << written;
    }
    // The arguments in their order still rotate.
    const auto rotated = test_support::run_cli(line("pdf rotate {a.pdf} {r.pdf} -90"));
    // A minus sign belongs to a whole number, so -90 is accepted. The loop has already shown that
    // r.pdf does not exist, so finding it now proves this command wrote it.
    EXPECT_EQ(rotated.status, 0) << rotated.out;
    EXPECT_TRUE(fs::exists(dir / "r.pdf"));
}

TEST_F(CliArguments, AVerbAnswersHelpWithItsOwnUsageAndRunsNothing) {
    // Where a row ends in a line break, the usage must stop after that verb's own line. `pdf
    // rotate` is matched into the note that follows its line.
    const struct {
        const char* arguments;
        const char* usage;
    } cases[] = {
        {"pdf rotate --help", "usage: ravilo-cli pdf rotate IN OUT DEGREES [RANGES]\n  pages are 1-based"},
        {"pdf merge --help", "usage: ravilo-cli pdf merge OUT IN...\n"},
        {"xlsx set --help", "usage: ravilo-cli xlsx set FILE SHEET!RANGE TEXT...\n"},
        {"xlsx from-csv -h", "usage: ravilo-cli xlsx from-csv CSV OUT [SHEET-NAME]\n"},
        {"pptx edit --help", "usage: ravilo-cli pptx edit IN OUT --script EDITS.jsonl\n"},
        {"secret get --help", "usage: ravilo-cli secret get KEY\n"},
        {"doc convert --help", "usage: ravilo-cli doc convert IN OUT\n"},
        {"settings set --help", "usage: ravilo-cli settings set KEY VALUE [--file PATH]\n"},
        // No part of the usage names the word: the whole usage.
        {"models list --help", "usage: ravilo-cli models (list|import"},
    };
    // The command runs from inside the folder, so a verb that took "--help" for an output name
    // would leave a file where the check below looks. Standard error is thrown away, so the usage
    // has to come on standard output.
    for (const auto& c : cases) {
        const auto run = test_support::run_shell("cd '" + dir.path().string() + "' && '" RAVILO_CLI_PATH "' " +
                                                 c.arguments + " 2>/dev/null");
        EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.out;
        EXPECT_TRUE(run.out.starts_with(c.usage)) << c.arguments << "\n" << run.out;
        EXPECT_FALSE(fs::exists(dir / "--help")) << c.arguments;
    }
    // Without its inputs a merge is a usage error, before any file is looked at.
    const auto merge = test_support::run_cli(line("pdf merge {o.pdf}"));
    // Wrong usage exits with 2, unlike a bad value, which exits with 1, and a request for help,
    // which exits with 0.
    EXPECT_EQ(merge.status, 2) << merge.out;
    EXPECT_TRUE(merge.out.starts_with("usage: ravilo-cli pdf")) << merge.out;
    EXPECT_FALSE(fs::exists(dir / "o.pdf"));
}

// Each value is tried by two routes, `settings set` and a file written by hand, and both must give
// the same verdict.
TEST_F(CliArguments, ASettingWithChoicesTakesOnlyThoseWhereverItIsRead) {
    const struct {
        const char* key;
        const char* value;
        const char* expected; // empty: taken
    } cases[] = {
        {"ui_language", "xx", "invalid value: string \"xx\", expected one of \"uz\", \"kaa\", \"ru\", \"en\""},
        {"ui_language", "kaa", ""},
        {"ocr.variant", "bogus", "invalid value: string \"bogus\", expected one of \"best\", \"fast\""},
        {"ocr.variant", "fast", ""},
        {"translate.result_case", "cyrillic", "expected one of \"latin\", \"cyrill\""},
        {"ai.provider", "Anthropic", "expected one of \"anthropic\", \"openai_compatible\", \"local\""},
        // The ad centre trims the mode and takes it in any case.
        {"ads.free_mode", "' Sidebar '", ""},
        {"ads.free_mode", "banner", "expected one of \"none\", \"sidebar\", \"interstitial\""},
    };
    for (const auto& c : cases) {
        const std::string file = (dir / "settings.toml").string();
        // A file left by an earlier row would make the existence check below pass or fail for the
        // wrong reason.
        fs::remove(file);
        // The value goes into the shell command without added quotes, which is why the " Sidebar "
        // row carries its own to keep its spaces.
        const auto set = test_support::run_cli(fmt::format("settings set {} {} --file '{}'", c.key, c.value, file));
        const bool taken = std::string_view(c.expected).empty();
        EXPECT_EQ(set.status, taken ? 0 : 1) << c.key << " " << c.value << "\n" << set.out;
        // Searching for an empty text succeeds at position 0, so this line tests something only
        // when a refusal is expected.
        EXPECT_NE(set.out.find(c.expected), std::string::npos) << set.out;
        // A refused value must not leave a settings file behind.
        EXPECT_EQ(fs::exists(file), taken) << c.key << " " << c.value;
        // Written by hand, the value is refused by check and by every load.
        const auto dot = std::string_view(c.key).find('.');
        // A dotted key becomes a table and a name, so ocr.variant with fast gives "[ocr]" and then
        // variant = "fast"; ui_language has no dot and stays at the top level. The shell quotes
        // must not reach the file: "' Sidebar '" is 11 characters long and substr(1, 9) keeps the
        // 9 between them, spaces included.
        const std::string text = dot == std::string_view::npos
                                     ? fmt::format("{} = \"{}\"\n", c.key, c.value)
                                     : fmt::format("[{}]\n{} = {}\n", std::string_view(c.key).substr(0, dot),
                                                   std::string_view(c.key).substr(dot + 1),
                                                   c.value[0] == '\'' ? fmt::format("\"{}\"", std::string_view(c.value).substr(1, std::strlen(c.value) - 2))
                                                                      : fmt::format("\"{}\"", c.value));
        std::ofstream(dir / "hand.toml") << text;
        // `settings check` and `settings show` read the same file, so a value cannot pass one and
        // fail the other.
        const auto check = test_support::run_cli(line("settings check {hand.toml}"));
        EXPECT_EQ(check.status, taken ? 0 : 1) << text << check.out;
        EXPECT_NE(check.out.find(c.expected), std::string::npos) << check.out;
        const auto show = test_support::run_cli(line("settings show --file {hand.toml}"));
        EXPECT_EQ(show.status, taken ? 0 : 1) << text << show.out;
    }
}

// A count or a timeout of zero means nothing the program can do; it is
// refused by `settings set`, by `settings check` and by every load. Where
// zero means none or off, it is taken.
TEST_F(CliArguments, AZeroCountOrTimeoutIsRefusedWhereverItIsRead) {
    // A key belongs in the first group when zero would leave the program nothing to do, and in the
    // second when zero is a meaningful choice.
    const struct {
        const char* key;
        bool refused;
    } cases[] = {
        {"ocr.dpi", true},
        {"ai.max_tokens", true},
        {"offline.beam", true},
        {"offline.batch", true},
        {"translate.chunk_chars", true},
        {"translate.timeout_secs", true},
        {"account.login_timeout_secs", true},
        {"ads.interstitial_seconds", true},
        {"ads.sidebar_retry_secs", true},
        {"crash.log_lines", true},
        {"crash.retry_secs", true},
        {"notifications.poll_secs", true},
        {"analytics.heartbeat_minutes", true},
        {"updates.check_interval_hours", true},
        {"papers.poll_ms", true},
        {"papers.retry_poll_ms", true},
        {"papers.history_per_page", true},
        // Zero is a choice here: off, none or at once.
        {"offline.model_recheck_secs", false},
        {"offline.automation_divisor", false},
        {"ads.interstitial_daily_cap", false},
        {"ads.rotation_cap", false},
        {"panel.notifications", false},
        {"account.code_resend_secs", false},
        {"crash.max_pending", false},
    };
    // The zero is written without quotes and so is read as an integer; all the refused keys share
    // this one wording.
    const std::string refusal = "invalid value: integer `0`, expected a whole number from 1";
    for (const auto& c : cases) {
        const std::string file = (dir / "settings.toml").string();
        fs::remove(file);
        const auto set = test_support::run_cli(fmt::format("settings set {} 0 --file '{}'", c.key, file));
        EXPECT_EQ(set.status, c.refused ? 1 : 0) << c.key << "\n" << set.out;
        // Compared with the flag and not just searched for, so an accepted key must also be free
        // of the message.
        EXPECT_EQ(set.out.find(refusal) != std::string::npos, c.refused) << c.key << "\n" << set.out;
        EXPECT_EQ(fs::exists(file), !c.refused) << c.key;
        const std::string_view key = c.key;
        const auto dot = key.find('.');
        // Each key here has a dot, and a new row needs one too, because the split has no branch
        // for a top-level key: ocr.dpi gives "[ocr]" and then dpi = 0. The file is truncated so
        // that it holds only the current row's key.
        std::ofstream(dir / "hand.toml", std::ios::trunc)
            << fmt::format("[{}]\n{} = 0\n", key.substr(0, dot), key.substr(dot + 1));
        const auto check = test_support::run_cli(line("settings check {hand.toml}"));
        EXPECT_EQ(check.status, c.refused ? 1 : 0) << c.key << "\n" << check.out;
        EXPECT_EQ(check.out.find(refusal) != std::string::npos, c.refused) << c.key << "\n" << check.out;
        // Loading the settings just to show them must fail as well, so a zero written by hand
        // cannot slip past a user who never runs the check.
        const auto show = test_support::run_cli(line("settings show --file {hand.toml}"));
        EXPECT_EQ(show.status, c.refused ? 1 : 0) << c.key << "\n" << show.out;
    }
}

} // namespace
