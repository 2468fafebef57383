// What every command that reads a file does when that file is a pipe with no
// writer, a sparse file of 3 GiB or an empty file: it ends (a pipe never
// holds it), refuses by name with exit code 1 where it cannot read the file,
// and changes nothing.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/support/cli.hpp"
#include "tests/support/cli_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_shell;

// Each file's size and modification time, and a hash of the bytes of the small ones.
using Snapshot = std::map<std::string, std::tuple<std::uintmax_t, std::int64_t, std::size_t>>;

// Rows share one folder, which already holds what they name beside {IN}: a workbook, a deck, an
// empty edit script and two empty folders. A refusal then has the input under test as its cause.
class CliInputs : public testing::Test, protected test_support::CliFolder {
protected:
    void SetUp() override {
        // The ASSERT returns from the lambda alone, so later steps still run after a failed one;
        // gtest then skips the test body because SetUp had a fatal failure.
        const auto must = [](const std::string& command) {
            const auto run = run_shell(command + " 2>&1");
            ASSERT_EQ(run.status, 0) << command << "\n" << run.out;
        };
        must(cli("xlsx new {b.xlsx}"));
        must(cli("pptx new {deck.pptx}"));
        must("mkdir " + at("models") + " " + at("data") + " && : > " + at("edits.jsonl"));
    }

    std::string cli(const std::string& arguments) const { return "'" RAVILO_CLI_PATH "' " + line(arguments); }

    Snapshot snapshot() const {
        Snapshot files;
        // Subfolders are entries too, so a file made and removed again inside models still shows,
        // by its folder's modification time. The top folder itself is not an entry.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            struct stat status {};
            // lstat does not open the entry, which matters for the pipe. An entry gone since the
            // listing is left out.
            if (::lstat(entry.path().c_str(), &status) != 0)
                continue;
            std::size_t bytes = 0;
            // Opening a pipe for reading waits for a writer, and hashing 3 GiB around each run
            // would be slow. Anything but a regular file below 1 MiB keeps the hash 0 and is
            // compared by size and time.
            if (S_ISREG(status.st_mode) && status.st_size < (1 << 20)) {
                std::ifstream in(entry.path(), std::ios::binary);
                std::ostringstream out;
                out << in.rdbuf();
                bytes = std::hash<std::string>{}(out.str());
            }
            // Seconds and nanoseconds go into one number, 5 s and 20 ns giving 5000000020, so two
            // writes within the same second can be told apart.
            files[fs::relative(entry.path(), dir.path()).string()] = {
                static_cast<std::uintmax_t>(status.st_size),
                std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec, bytes};
        }
        return files;
    }
};

TEST_F(CliInputs, APipeAHugeFileAndAnEmptyFileEndTheCommandByName) {
    const struct {
        const char* arguments; // {IN} is the input under test
        const char* input;
        int empty_status; // an empty file of this kind may be a whole one
    } cases[] = {
        {"doc kind {IN}", "in.docx", 0},
        {"doc dump {IN}", "in.docx", 1},
        {"doc pdf {IN} {o.pdf}", "in.docx", 1},
        {"doc convert {IN} {o.html}", "in.docx", 1},
        {"convert {IN} {o.pdf}", "in.docx", 1},
        {"pdf info {IN}", "in.pdf", 1},
        {"pdf text {IN}", "in.pdf", 1},
        {"pdf search {IN} word", "in.pdf", 1},
        {"pdf render {IN} 1 {o.png}", "in.pdf", 1},
        {"pdf merge {o.pdf} {IN}", "in.pdf", 1},
        {"pdf split {IN} {parts} 1", "in.pdf", 1},
        {"pdf rotate {IN} {o.pdf} 90", "in.pdf", 1},
        {"pdf delete {IN} {o.pdf} 1", "in.pdf", 1},
        {"pdf reorder {IN} {o.pdf} 1", "in.pdf", 1},
        {"pdf watermark {IN} {o.pdf} DRAFT", "in.pdf", 1},
        {"pdf compress {IN} {o.pdf}", "in.pdf", 1},
        {"pdf images {o.pdf} {IN}", "in.png", 1},
        {"djvu info {IN}", "in.djvu", 1},
        {"djvu text {IN} 1", "in.djvu", 1},
        {"djvu render {IN} 1 {o.png}", "in.djvu", 1},
        {"djvu topdf {IN} {o.pdf}", "in.djvu", 1},
        {"ocr {IN} --lang eng --out {o.txt} --data {data}", "in.pdf", 1},
        {"xlsx dump {IN}", "in.xlsx", 1},
        {"xlsx eval {IN}", "in.xlsx", 1},
        {"xlsx resave {IN} {o.xlsx}", "in.xlsx", 1},
        {"xlsx set {IN} Sheet1!A1 1", "in.xlsx", 1},
        {"xlsx to-csv {IN} Sheet1 {o.csv}", "in.xlsx", 1},
        {"xlsx from-csv {IN} {o.xlsx}", "in.csv", 0},
        {"xlsx paste {b.xlsx} Sheet1!A1 {IN}", "in.tsv", 0},
        {"pptx dump {IN}", "in.pptx", 1},
        {"pptx issues {IN}", "in.pptx", 1},
        {"pptx resave {IN} {o.pptx}", "in.pptx", 1},
        {"pptx edit {IN} {o.pptx} --script {edits.jsonl}", "in.pptx", 1},
        {"pptx edit {deck.pptx} {o.pptx} --script {IN}", "in.jsonl", 0},
        {"translate-doc {IN} --out {o.docx} --from uz_latin --to uz_cyrillic", "in.docx", 1},
        {"models import {IN} --dir {models}", "in.traineddata", 1},
        {"settings check {IN}", "in.toml", 0},
        {"settings show --file {IN}", "in.toml", 0},
        {"settings set ui_language ru --file {IN}", "in.toml", 0},
    };
    const struct {
        const char* name;
        const char* make; // a shell command over the quoted path
    } kinds[] = {
        {"a pipe without a writer", "mkfifo"},
        {"a sparse file of 3 GiB", "truncate -s 3G"},
        {"an empty file", "truncate -s 0"},
    };
    for (const auto& kind : kinds)
        for (const auto& c : cases) {
            const fs::path input = dir / c.input;
            // Rows share input names, so the path may hold the last row's pipe or a file a command
            // has written; mkfifo fails on a name that exists.
            fs::remove(input);
            ASSERT_EQ(run_shell(std::string(kind.make) + " " + at(c.input)).status, 0);
            std::string arguments = c.arguments;
            // 4 is the length of {IN}, and the braces go back in so that cli() can resolve the
            // name: "pdf info {IN}" becomes "pdf info {in.pdf}". A row without {IN} would make
            // replace throw.
            arguments.replace(arguments.find("{IN}"), 4, std::string("{") + c.input + "}");
            const auto before = snapshot();
            // A command held by the pipe is ended, and fails, instead of holding the run.
            const auto run = run_shell("timeout -k 5 20 " + cli(arguments) + " 2>&1");
            const bool empty = std::string_view(kind.make) == "truncate -s 0";
            // The pipe and the sparse file must give 1 in each row; only an empty file may give 0.
            // A run ended by timeout exits with 124 or 137 and so matches neither.
            const int expected = empty ? c.empty_status : 1;
            EXPECT_EQ(run.status, expected) << kind.name << ": " << arguments << "\n" << run.out;
            // An accepted input lets the command write its output, or the input itself with
            // "settings set", so the folder may change and there is no refusal to look for.
            if (expected == 0)
                continue;
            EXPECT_NE(run.out.find(c.input), std::string::npos) << kind.name << ": " << arguments << "\n" << run.out;
            EXPECT_EQ(snapshot(), before) << kind.name << ": " << arguments << " changed or left a file";
        }
}

} // namespace
