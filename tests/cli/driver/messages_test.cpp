// What the commands print is read by people: an output named as another
// format is refused before anything is written, every error stands on a line
// of its own in the program's own words, and a dump lists what a document
// holds, tables in tables too.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/cli.hpp"
#include "tests/support/cli_folder.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_cli;
using test_support::run_shell;

class CliMessages : public testing::Test, protected test_support::CliFolder {
protected:
    void SetUp() override {
        const auto must = [](const std::string& command) {
            const auto run = run_shell(command + " 2>&1");
            ASSERT_EQ(run.status, 0) << command << "\n" << run.out;
        };
        must("printf '# One\\n\\nA page.\\n' > " + at("a.md"));
        must(cli("doc pdf {a.md} {a.pdf}"));
        must(cli("pdf render {a.pdf} 1 {text.png} 1.5"));
        must("cp " + at("a.md") + " " + at("bad.png"));
        must("head -c 300 " + at("text.png") + " > " + at("cut.png"));
        for (const std::string kind : {"jpg", "tif"})
            must("convert " + at("text.png") + " " + at("text." + kind) + " && head -c 3000 " + at("text." + kind) +
                 " > " + at("cut." + kind));
    }

    std::string cli(const std::string& arguments) const { return "'" RAVILO_CLI_PATH "' " + line(arguments); }

    // The message with its {NAME} replaced by the path of NAME in the folder, unquoted, as a message names it.
    std::string named(std::string message) const {
        const auto open = message.find('{');
        const auto name = message.substr(open + 1, message.find('}') - open - 1);
        return message.replace(open, name.size() + 2, (dir / name).string());
    }
};

// `doc convert` takes the format from the output's name, so PDF bytes under
// another format's name would be a damaged file of that format.
TEST_F(CliMessages, APdfIsNotWrittenUnderAnotherFormatsName) {
    const struct {
        const char* output;
        bool refused;
    } cases[] = {
        {"o.docx", true}, {"o.PNG", true}, {"o.txt", true}, {"o.html", true},
        {"o.pdf", false}, {"o.PDF", false}, {"o.out", false}, {"o", false},
    };
    for (const auto& c : cases) {
        const auto run = run_cli(line(std::string("doc pdf {a.md} {") + c.output + "}"));
        EXPECT_EQ(run.status, c.refused ? 2 : 0) << c.output << "\n" << run.out;
        if (c.refused) {
            const std::string extension = fs::path(c.output).extension().string();
            EXPECT_NE(run.out.find(c.output + std::string(": ") + extension + " names another format"), std::string::npos)
                << run.out;
        }
        EXPECT_EQ(fs::exists(dir / c.output), !c.refused) << c.output;
    }
}

// Each line the command prints starts with "error:" where it fails: no text
// of a library before it, no progress line run into it.
TEST_F(CliMessages, AnErrorIsALineOfItsOwn) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"pdf images {o.pdf} {bad.png}", "error: conversion error: {bad.png} is not a readable image"},
        // A PNG cut short: libpng's own "libpng error: ..." line is never printed, nor run into the progress.
        {"pdf images {o.pdf} {cut.png}", "error: conversion error: {cut.png} is not a readable image: the file ends early"},
        {"ocr {cut.png} --lang eng --out {o.txt}", "error: ocr error: {cut.png}: the image cannot be decoded"},
        // A JPEG cut short: no "Premature end of JPEG file" from libjpeg.
        {"pdf images {o.pdf} {cut.jpg}", "error: conversion error: {cut.jpg} is not a readable image: the file ends early"},
        {"ocr {cut.jpg} --lang eng --out {o.txt}", "error: ocr error: {cut.jpg}: the image cannot be decoded"},
        // Nor the picture library's own "Bad file: amount too big" for a TIFF cut short.
        {"pdf images {o.pdf} {cut.tif}", "error: conversion error: {cut.tif} is not a readable image"},
        {"ocr {cut.tif} --lang eng --out {o.txt}", "error: ocr error: {cut.tif}: the image cannot be decoded"},
        // The write fails after the progress of the page.
        {"ocr {text.png} --lang eng --out {full.txt}", "error: io error at {full.txt}: No space left on device"},
    };
    fs::create_symlink("/dev/full", dir / "full.txt");
    for (const auto& c : cases) {
        const auto run = run_cli(line(c.arguments));
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.out;
        const std::string message = named(c.message);
        // The last line, whole, after whatever went before on lines of their own.
        const auto start = run.out.rfind('\n', run.out.size() - 2);
        const auto last = run.out.substr(start == std::string::npos ? 0 : start + 1);
        EXPECT_TRUE(last.starts_with(message)) << c.arguments << "\n" << run.out;
        // Every line before it is the command's own progress ("0/1"), none a library's.
        std::string before = run.out.substr(0, start == std::string::npos ? 0 : start + 1);
        std::replace(before.begin(), before.end(), '\r', '\n');
        std::istringstream lines(before);
        for (std::string printed; std::getline(lines, printed);)
            EXPECT_TRUE(printed.empty() || printed.find_first_not_of("0123456789/") == std::string::npos)
                << c.arguments << "\n" << run.out;
    }
}

// A PDF tool's refusal says "error:" once, and a range past the end names
// the first page past it.
TEST_F(CliMessages, APdfToolSaysWhatIsWrongOnce) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"pdf rotate {a.pdf} {o.pdf} 90 3-4", "error: {a.pdf}: page 3 of 1\n"},
        {"pdf rotate {a.pdf} {o.pdf} 90 1-4", "error: {a.pdf}: page 2 of 1\n"},
        {"pdf delete {a.pdf} {o.pdf} 5", "error: {a.pdf}: page 5 of 1\n"},
        {"pdf info {bad.png}", "error: {bad.png}: file not in PDF format or corrupted\n"},
    };
    for (const auto& c : cases) {
        const auto run = run_cli(line(c.arguments));
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.out, named(c.message)) << c.arguments;
        EXPECT_FALSE(fs::exists(dir / "o.pdf")) << c.arguments;
    }
}

TEST_F(CliMessages, ADumpListsATableInsideACellAsATable) {
    // An RTF table whose second cell holds a table of two cells, then a paragraph.
    std::ofstream(dir / "nested.rtf") << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\n"
                                         "\\trowd\\cellx4000\\cellx8000\n"
                                         "\\pard\\intbl outer a\\cell\n"
                                         "\\pard\\intbl\\itap2 inner x\\nestcell inner y\\nestcell\n"
                                         "{\\*\\nesttableprops\\trowd\\cellx2000\\cellx4000\\nestrow}\n"
                                         "\\pard\\intbl\\itap1 after\\cell\n"
                                         "\\row\n"
                                         "\\pard Body.\\par\n}\n";
    const auto dump = run_cli(line("doc dump {nested.rtf}"));
    ASSERT_EQ(dump.status, 0) << dump.out;
    EXPECT_TRUE(dump.out.starts_with("table 1 rows x 2 columns\n"
                                     "  cell 1,1 span 1: outer a\n"
                                     "  cell 1,2 span 1: \n"
                                     "    table 1 rows x 2 columns\n"
                                     "      cell 1,1 span 1: inner x\n"
                                     "      cell 1,2 span 1: inner y\n"
                                     "    after\n"
                                     "paragraph [normal] Body.\n"))
        << dump.out;
    EXPECT_EQ(dump.out.find("\xEF\xBF\xBC"), std::string::npos) << dump.out;
}

// A cell's paragraphs and the table between them, in the order they stand,
// each at the cell's depth; the paragraph that holds the table is the table.
TEST_F(CliMessages, ADumpListsACellsContentsInTheirOrder) {
    using namespace test_support;
    const auto table = [](const std::string& cell) {
        return "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc>" + cell + "</w:tc></w:tr></w:tbl>";
    };
    write_file(dir / "nested.docx",
               zip_of({{"[Content_Types].xml",
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" "
                        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
                       {"_rels/.rels", package_rels},
                       {"word/document.xml",
                        word_document(table(word_paragraph("before") + table(word_paragraph("inner")) +
                                            word_paragraph("after") + word_paragraph("last")) +
                                      word_paragraph("Body."))}}));
    const auto dump = run_cli(line("doc dump {nested.docx}"));
    ASSERT_EQ(dump.status, 0) << dump.out;
    EXPECT_TRUE(dump.out.starts_with("table 1 rows x 1 columns\n"
                                     "  cell 1,1 span 1: before\n"
                                     "    table 1 rows x 1 columns\n"
                                     "      cell 1,1 span 1: inner\n"
                                     "    after\n"
                                     "    last\n"
                                     "paragraph [normal] Body.\n"))
        << dump.out;
}

} // namespace
