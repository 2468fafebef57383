// What a command does with the files it is given: an input that is no file,
// or no file of its kind, is refused by name with exit code 1; an output
// that names an input never destroys it; a save through a link reaches the
// file it names; an interrupted command leaves no partial file.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cli.hpp"
#include "tests/support/cli_folder.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_cli;
using test_support::run_shell;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class CliFiles : public testing::Test, protected test_support::CliFolder {
protected:
    void SetUp() override {
        const auto must = [](const std::string& line) {
            const auto run = run_shell(line + " 2>&1");
            ASSERT_EQ(run.status, 0) << line << "\n" << run.out;
        };
        must("printf '# One\\n\\nA page.\\n' > " + at("a.md"));
        must(cli("doc pdf {a.md} {a.pdf}"));
        must(cli("doc convert {a.md} {x.docx}"));
        must(cli("pdf render {a.pdf} 1 {p.png} 0.2"));
        must(cli("xlsx new {b.xlsx}"));
        must(cli("pptx new {deck.pptx}"));
        must("printf 'a,b\\n1,2\\n' > " + at("s.csv"));
        must("printf '%s' '{\\rtf1{\\pard\\b Heading about the subject\\par}{\\pard Body' > " + at("half.rtf"));
        must("cp " + at("x.docx") + " " + at("x.pptx"));
        must("cp " + at("deck.pptx") + " " + at("deck.xlsx"));
        must("cp " + at("b.xlsx") + " " + at("w.docx"));
        must("mkdir " + at("d.png") + " " + at("d.docx") + " " + at("DIR"));
        must(": > " + at("e.docx"));
        must("convert -size 300x200 xc:white -depth 8 " + at("page.pgm") + " && c44 " + at("page.pgm") + " " + at("a.djvu"));
    }

    std::string cli(const std::string& arguments) const { return "'" RAVILO_CLI_PATH "' " + line(arguments); }

    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file() || entry.is_symlink())
                files[fs::relative(entry.path(), dir.path()).string()] = entry.is_regular_file() ? contents(entry.path()) : "";
        return files;
    }

};

TEST_F(CliFiles, RefusalsNameTheFileAndTouchNothing) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        // A folder, a device or an empty file where a file is read.
        {"ocr {d.png} --lang eng --out {o.txt}", "d.png: Is a directory"},
        {"pdf images {o.pdf} {d.png}", "d.png: Is a directory"},
        {"translate-doc {d.docx} --out {o.docx} --from uz_latin --to uz_cyrillic", "d.docx: Is a directory"},
        {"xlsx from-csv /dev/zero {z.xlsx}", "/dev/zero is not a regular file"},
        {"xlsx from-csv {DIR} {z.xlsx}", "DIR: Is a directory"},
        {"xlsx paste {b.xlsx} A1 {DIR}", "DIR: Is a directory"},
        {"pptx edit {deck.pptx} {o.pptx} --script {DIR}", "DIR: Is a directory"},
        {"doc kind {nope.docx}", "nope.docx: No such file"},
        {"doc kind {DIR}", "DIR: Is a directory"},
        {"doc dump {nope.docx}", "nope.docx: No such file"},
        {"convert {e.docx} {e.pdf}", "e.docx is empty"},
        {"instance {nope.docx} --data {data}", "nope.docx: No such file"},
        {"settings show --file {nope.toml}", "nope.toml: No such file"},
        // A file of another kind under this kind's name.
        {"pptx dump {x.pptx}", "not a presentation: its main part is <document>"},
        {"pptx issues {x.pptx}", "not a presentation"},
        {"pptx resave {x.pptx} {o.pptx}", "not a presentation"},
        {"xlsx dump {deck.xlsx}", "deck.xlsx: not a workbook: its main part is <presentation>"},
        {"xlsx eval {deck.xlsx}", "not a workbook"},
        {"translate-doc {w.docx} --out {o.docx} --from uz_latin --to uz_cyrillic",
         "not a document package: its main part is <workbook>"},
        {"doc dump {half.rtf}", "half.rtf: the file is cut short"},
        // An output that is the input.
        {"pdf render {a.pdf} 1 {a.pdf}", "a.pdf is the input"},
        {"doc pdf {x.docx} {x.docx}", "x.docx is the input"},
        {"xlsx to-csv {b.xlsx} Sheet1 {b.xlsx}", "b.xlsx is the input"},
        {"xlsx from-csv {s.csv} {s.csv}", "s.csv is the input"},
        {"pdf images {p.png} {p.png}", "p.png is the input"},
        {"djvu render {a.djvu} 1 {a.djvu}", "a.djvu is the input"},
        {"djvu topdf {a.djvu} {a.djvu}", "a.djvu is the input"},
        {"ocr {p.png} --lang eng --out {p.png}", "the output must end in .txt, .pdf or .docx"},
        // A new file over an existing one.
        {"xlsx new {b.xlsx}", "b.xlsx exists; give --force"},
        {"pptx new {deck.pptx}", "deck.pptx exists; give --force"},
        {"demo {x.docx}", "x.docx exists and is not a PDF"},
        // Ranges and pages as the usage gives them.
        {"pdf delete {a.pdf} {o.pdf} ''", "RANGES must be page ranges like 1-3,5, not \"\""},
        {"pdf rotate {a.pdf} {o.pdf} 90 ''", "RANGES must be page ranges like 1-3,5, not \"\""},
        {"pdf delete {a.pdf} {o.pdf} '1 '", "not \"1 \""},
        {"pdf reorder {a.pdf} {o.pdf} -1", "not \"-1\""},
        {"pdf split {a.pdf} {parts} 2-", "not \"2-\""},
        {"pdf render {a.pdf} 5 {o.png}", "a.pdf: page 5 of 1"},
        {"pdf text {a.pdf} 2", "a.pdf: page 2 of 1"},
        {"pdf rotate {a.pdf} {o.pdf} 90 3", "a.pdf: page 3 of 1"},
        {"pdf delete {a.pdf} {o.pdf} 2", "a.pdf: page 2 of 1"},
        {"pdf split {a.pdf} {parts} 1 4", "a.pdf: page 4 of 1"},
        {"djvu text {a.djvu} 3", "a.djvu: page 3 of 1"},
        {"djvu render {a.djvu} 2 {o.png}", "a.djvu: page 2 of 1"},
        {"djvu render {a.djvu} 1 {o.png} 200", "render size 43200x28800 is too large"},
        {"djvu info {a.md}", "a.md is not a DjVu document that can be read"},
        // Outputs of no kind the command writes.
        {"ocr {p.png} --lang eng --out {o.xyz}", "o.xyz: the output must end in .txt, .pdf or .docx"},
        {"convert {x.docx} {o.xyz}", "o.xyz: the output's extension names none of the formats"},
        {"settings set ocr.dpi 0 --file {set.toml}", "expected a whole number from 1"},
        {"settings set translate.chunk_chars 0x10 --file {set.toml}", "invalid type: string \"0x10\""},
    };
    for (const auto& c : cases) {
        const auto before = snapshot();
        const auto run = run_cli(line(c.arguments));
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
        EXPECT_EQ(snapshot(), before) << c.arguments << " changed or left a file";
    }
}

TEST_F(CliFiles, ACommandOverItsOwnKindOfFileWritesItWhole) {
    const auto rotated = run_cli(line("pdf rotate {a.pdf} {a.pdf} 90 1"));
    ASSERT_EQ(rotated.status, 0) << rotated.out;
    EXPECT_NE(run_cli(line("pdf info {a.pdf}")).out.find("pages: 1"), std::string::npos);
    const auto merged = run_cli(line("pdf merge {a.pdf} {a.pdf} {a.pdf}"));
    ASSERT_EQ(merged.status, 0) << merged.out;
    EXPECT_NE(run_cli(line("pdf info {a.pdf}")).out.find("pages: 2"), std::string::npos);
    const auto saved = run_cli(line("doc convert {x.docx} {x.docx}"));
    EXPECT_EQ(saved.status, 0) << saved.out;
    EXPECT_NE(run_cli(line("doc dump {x.docx}")).out.find("A page."), std::string::npos);
    const auto forced = run_cli(line("xlsx new {b.xlsx} --force"));
    EXPECT_EQ(forced.status, 0) << forced.out;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
}

TEST_F(CliFiles, ASaveThroughALinkEditsTheFileItNames) {
    fs::create_symlink("b.xlsx", dir / "link.xlsx");
    fs::create_hard_link(dir / "b.xlsx", dir / "hard.xlsx");
    ASSERT_EQ(run_cli(line("xlsx set {link.xlsx} Sheet1!A1 42")).status, 0);
    ASSERT_EQ(run_cli(line("xlsx set {hard.xlsx} Sheet1!A2 43")).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.xlsx"));
    EXPECT_EQ(fs::hard_link_count(dir / "b.xlsx"), 2u);
    for (const char* name : {"b.xlsx", "link.xlsx", "hard.xlsx"}) {
        const auto dump = run_cli(line(std::string("xlsx dump {") + name + "}")).out;
        EXPECT_NE(dump.find("A1 number 42"), std::string::npos) << name << "\n" << dump;
        EXPECT_NE(dump.find("A2 number 43"), std::string::npos) << name << "\n" << dump;
    }
}

TEST_F(CliFiles, AnInterruptedCommandLeavesNoPartialFile) {
    // Enough pages that recognition is still writing when the signal comes.
    std::string merge = "pdf merge {many.pdf}";
    for (int i = 0; i < 40; ++i)
        merge += " {a.pdf}";
    ASSERT_EQ(run_cli(line(merge)).status, 0);
    for (int signal : {SIGTERM, SIGINT}) {
        const auto pid_file = dir / "pid";
        run_shell("(" + cli("ocr {many.pdf} --lang eng --out {o.pdf}") + " >/dev/null 2>&1 & echo $! > " + at("pid") + ")");
        // The writer's temporary beside the output.
        const auto part = [&] {
            for (const auto& entry : fs::directory_iterator(dir.path()))
                if (entry.path().filename().string().starts_with(".tmp"))
                    return entry.path();
            return fs::path();
        };
        for (int i = 0; i < 600 && part().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto written = part();
        ASSERT_FALSE(written.empty()) << "recognition did not start writing";
        const auto pid = std::stoi(contents(pid_file));
        ::kill(pid, signal);
        for (int i = 0; i < 600 && ::kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(fs::exists(written)) << "signal " << signal;
        EXPECT_FALSE(fs::exists(dir / "o.pdf")) << "signal " << signal;
    }
}

TEST(CliHelp, EveryCommandAnswersHelpWithItsUsage) {
    test_support::TempDir home;
    const std::string environment = "HOME='" + home.path().string() + "' XDG_CONFIG_HOME='" + (home / "c").string() +
                                    "' XDG_DATA_HOME='" + (home / "d").string() + "' XDG_CACHE_HOME='" +
                                    (home / "k").string() + "' RAVILO_MODEL_KEY=";
    for (const char* command : {"account", "convert", "demo", "device", "djvu", "doc", "instance", "log", "models", "ocr",
                                "packs", "paths", "pdf", "pptx", "secret", "settings", "translate-doc", "translate-text",
                                "translit", "xlsx"}) {
        const auto run = test_support::run_shell("cd '" + home.path().string() + "' && env " + environment + " '" +
                                                 RAVILO_CLI_PATH "' " + command + " --help 2>/dev/null");
        EXPECT_EQ(run.status, 0) << command << "\n" << run.out;
        EXPECT_TRUE(run.out.starts_with(std::string("usage: ravilo-cli ") + command)) << command << "\n" << run.out;
        EXPECT_FALSE(fs::exists(home / "--help")) << command;
    }
    EXPECT_EQ(run_cli("demo a.pdf b.pdf").status, 2);
}

} // namespace
