#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/transliterate/transliterate.hpp"
#include "tests/support/cli.hpp"

namespace {

const std::filesystem::path commands = std::filesystem::path(RAVILO_CLI_PATH).parent_path() / "ravilo-cli-commands";

TEST(CliDriver, AnswersHelpWithTheCommandsOwnList) {
    const auto expected = test_support::run_shell("'" + commands.string() + "' help");
    ASSERT_EQ(expected.status, 0);
    ASSERT_NE(expected.out.find("  translit "), std::string::npos) << expected.out;
    for (const char* arguments : {"", "help", "--help", "-h"}) {
        const auto run = test_support::run_cli(arguments);
        // Without a command there is nothing done: the list comes, and the run fails.
        EXPECT_EQ(run.status, *arguments ? 0 : 1) << arguments;
        EXPECT_EQ(run.out, expected.out) << arguments;
    }
}

TEST(CliDriver, HandsOtherCommandLinesOverWithTheirInputAndExitCode) {
    const auto unknown = test_support::run_cli("no-such-command --x");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "unknown command: no-such-command\n");
    const auto converted =
        test_support::run_shell("printf 'salom' | '" RAVILO_CLI_PATH "' translit uz_latin uz_cyrillic");
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.out, "салом");
}

// Starting quickly is the driver's reason to exist: it must not load what the
// commands need. Converting scripts itself, it needs {fmt} and ICU's common
// library besides the system's own.
TEST(CliDriver, NeedsOnlyTheSystemsOwnLibrariesAndTheTransliterations) {
    const auto dynamic = test_support::run_shell("readelf -d '" RAVILO_CLI_PATH "'");
    ASSERT_EQ(dynamic.status, 0);
    std::set<std::string> needed;
    std::istringstream lines(dynamic.out);
    for (std::string line; std::getline(lines, line);)
        if (const auto open = line.find("Shared library: ["); open != std::string::npos)
            needed.insert(line.substr(open + 17, line.find(']', open) - open - 17));
    const std::set<std::string> allowed{"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"};
    EXPECT_FALSE(needed.empty());
    for (const auto& library : needed)
        EXPECT_TRUE(allowed.contains(library) || library.starts_with("libfmt.so.") || library.starts_with("libicuuc.so."))
            << library;
}

// The workbook and presentation commands run in a program of their own, so
// they never wait for the OCR, PDF, network, secret-store or font libraries
// to be loaded and bound.
TEST(CliDriver, OfficeCommandsLoadNoLibraryOfTheOtherCommands) {
    const auto office = std::filesystem::path(RAVILO_CLI_PATH).parent_path() / "ravilo-cli-office";
    const auto libraries = test_support::run_shell("ldd '" + office.string() + "'");
    ASSERT_EQ(libraries.status, 0);
    for (const char* heavy : {"libtesseract", "liblept", "libcurl", "libcrypto", "libssl", "libqpdf", "libsentencepiece",
                              "libsecret", "libglib", "libharfbuzz", "libfreetype", "libfontconfig", "libarchive", "libgomp"})
        EXPECT_EQ(libraries.out.find(heavy), std::string::npos) << heavy;
}

// Input past the first read buffer, from a file and from a pipe, converts whole.
std::string numbered_lines(std::string_view line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(line).append(std::to_string(i)).append("\n");
    return text;
}

std::string repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(piece);
    return text;
}

TEST(CliDriver, ConvertsScriptsItself) {
    struct Case {
        const char* label;
        const char* from;
        const char* to;
        std::string text;
    };
    const Case cases[] = {
        {"lines_over_blocks", "uz_latin", "uz_cyrillic", numbered_lines("Shahar ko'chalari, O'zbekiston ", 100'000)},
        {"two_steps_capital_groups", "uz_cyrillic", "uz_latin_new", numbered_lines("ШАҲАР шаҳар Ер ", 60'000)},
        // Its table reads "ye" at a line's start, so it converts the text whole.
        {"line_start_rule", "kaa_latin", "kaa_cyrillic", numbered_lines("ye\nYe ", 60'000)},
        {"line_longer_than_a_block", "uz_latin", "uz_cyrillic",
         numbered_lines("ye", 10) + std::string(3'000'000, 'e') + "SH\nSHAHAR\nyer"},
        // No line feed at all: cut after punctuation instead, whatever size the pipe reads.
        {"one_line_over_blocks", "uz_latin", "uz_cyrillic", repeated("Ye, ye. SHAHAR ko'chasi; ", 120'000)},
        {"one_line_capital_groups", "uz_cyrillic", "uz_latin", repeated("ШАҲАР,Ш.Ер (ЁШ) ", 150'000)},
        {"empty", "uz_latin", "uz_cyrillic", ""},
    };
    const auto folder = std::filesystem::temp_directory_path() / ("ravilo-driver-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const auto& c : cases) {
        std::ofstream(folder / "in.txt", std::ios::binary | std::ios::trunc) << c.text;
        const std::string in = "'" + (folder / "in.txt").string() + "'";
        const std::string command = fmt::format("'{}' translit {} {}", RAVILO_CLI_PATH, c.from, c.to);
        const auto from_file = test_support::run_shell(command + " < " + in);
        const auto from_pipe = test_support::run_shell("cat " + in + " | " + command);
        const auto expected = core::transliterate::transliterate(c.text, c.from, c.to);
        ASSERT_TRUE(expected) << c.label;
        for (const auto* run : {&from_file, &from_pipe}) {
            EXPECT_EQ(run->status, 0) << c.label;
            const auto differs = std::ranges::mismatch(run->out, *expected).in1 - run->out.begin();
            EXPECT_TRUE(run->out == *expected)
                << c.label << ": " << run->out.size() << " bytes of " << expected->size() << ", first difference at "
                << differs;
        }
    }
    std::filesystem::remove_all(folder);
}

// Output lost to a full disk is a failure, whichever command wrote it and
// however much: a line left to the exit's flush or pages that {fmt} throws on.
TEST(CliDriver, ReportsStandardOutputThatCannotBeWritten) {
    const auto folder = std::filesystem::temp_directory_path() / ("ravilo-driver-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string at = "'" + folder.string() + "/";
    ASSERT_EQ(test_support::run_cli("xlsx new " + at + "book.xlsx'").status, 0);
    ASSERT_EQ(test_support::run_cli("xlsx set " + at + "book.xlsx' Sheet1!A1 '=1+1'").status, 0);
    ASSERT_EQ(test_support::run_cli("pptx new " + at + "deck.pptx'").status, 0);
    ASSERT_EQ(test_support::run_cli("demo " + at + "sample.pdf'").status, 0);
    {
        std::ofstream long_text(folder / "long.md");
        for (int i = 0; i < 20'000; ++i)
            long_text << "Paragraph " << i << " of a long text.\n\n";
    }
    const char* const cases[] = {"help", "paths", "xlsx eval BOOK Sheet1!A1", "xlsx dump BOOK", "pptx dump DECK",
                                 "doc dump LONG", "doc kind LONG", "pdf text SAMPLE", "pdf info SAMPLE"};
    for (std::string arguments : cases) {
        for (const auto& [word, file] : {std::pair{"BOOK", "book.xlsx"}, {"DECK", "deck.pptx"}, {"LONG", "long.md"},
                                         {"SAMPLE", "sample.pdf"}})
            if (const auto found = arguments.find(word); found != std::string::npos)
                arguments.replace(found, std::string_view(word).size(), at + file + "'");
        const auto run = test_support::run_shell("'" RAVILO_CLI_PATH "' " + arguments + " 2>&1 >/dev/full");
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_EQ(run.out, "error: io error at standard output: No space left on device (os error 28)\n") << arguments;
    }
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// A standard error that cannot be written (full, or closed) changes nothing
// of how a command ends: each family of commands exits as it does when its
// messages are read, never by an abort.
TEST(CliDriver, EndsWithItsOwnStatusWhenStandardErrorCannotBeWritten) {
    const auto folder = std::filesystem::temp_directory_path() / ("ravilo-driver-stderr-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string at = "'" + folder.string() + "/";
    const std::string environment = fmt::format("env XDG_CONFIG_HOME={0}config' XDG_DATA_HOME={0}data' "
                                                "XDG_CACHE_HOME={0}cache' ",
                                                at);
    const char* const cases[] = {
        "", "frobnicate", "pdf info DIR/missing.pdf", "pdf", "pdf rotate DIR/missing.pdf DIR/o.pdf 90",
        "pdf text DIR/missing.pdf", "doc dump DIR/missing.docx", "convert DIR/missing.docx DIR/o.pdf",
        "ocr DIR/missing.png --lang eng --out DIR/o.txt", "djvu", "xlsx dump DIR/missing.xlsx",
        "pptx dump DIR/missing.pptx", "settings set ocr.dpix 1 --file DIR/s.toml", "settings check DIR/missing.toml",
        "models import DIR/missing", "packs", "translate-doc", "translate-text", "translit uz_latin nowhere",
        "account", "log", "secret", "instance --timeout-ms x", "demo DIR/a DIR/b", "paths extra", "device --data",
    };
    for (std::string arguments : cases) {
        for (std::size_t found; (found = arguments.find("DIR/")) != std::string::npos;)
            arguments.replace(found, 4, folder.string() + "/");
        const std::string line = environment + "'" RAVILO_CLI_PATH "' " + arguments + " </dev/null";
        const auto read = test_support::run_shell(line + " 2>/dev/null >/dev/null; echo $?");
        const auto full = test_support::run_shell(line + " 2>/dev/full >/dev/null; echo $?");
        const auto closed = test_support::run_shell(line + " 2>&- >/dev/null; echo $?");
        EXPECT_NE(read.out, "0\n") << arguments;
        EXPECT_EQ(full.out, read.out) << arguments;
        EXPECT_EQ(closed.out, read.out) << arguments;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
