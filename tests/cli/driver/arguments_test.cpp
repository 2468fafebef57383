// Numbers on the command line are read whole: anything else is refused with
// the argument's name, exit code 1 and no file written.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/cli.hpp"
#include "tests/support/cli_folder.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class CliArguments : public testing::Test, protected test_support::CliFolder {
protected:
    void SetUp() override {
        test_support::run_shell("printf '# One\\n\\nA page.\\n' > " + at("a.md"));
        const auto made = test_support::run_cli("doc pdf " + at("a.md") + " " + at("a.pdf"));
        ASSERT_EQ(made.status, 0) << made.out;
        ASSERT_EQ(test_support::run_cli("xlsx new " + at("b.xlsx")).status, 0);
    }


};

TEST_F(CliArguments, NumbersAreReadWholeOrRefusedByName) {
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
        EXPECT_TRUE(run.out.starts_with(c.message)) << c.arguments << "\n" << run.out;
        for (const char* written : {"r.pdf", "90", "r.png", "r.txt", "data"})
            EXPECT_FALSE(fs::exists(dir / written)) << c.arguments << " wrote " << written;
    }
    // The arguments in their order still rotate.
    const auto rotated = test_support::run_cli(line("pdf rotate {a.pdf} {r.pdf} -90"));
    EXPECT_EQ(rotated.status, 0) << rotated.out;
    EXPECT_TRUE(fs::exists(dir / "r.pdf"));
}

} // namespace
