// `doc pdf` prints every forced line break as a new line: a code block's
// lines, Markdown's hard breaks and a DOCX paragraph's w:br, each read from a
// file as another maker writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

constexpr std::string_view docx_with_breaks = R"PY(import sys
from docx import Document
d = Document()
d.add_paragraph("Before the breaks.")
p = d.add_paragraph("alpha one")
p.add_run().add_break()
p.add_run("alpha two")
p.add_run().add_break()
p.add_run("alpha three")
d.save(sys.argv[1])
)PY";

// The lines of the PDF's text as laid out, blanks at both ends trimmed, empty lines left out.
std::vector<std::string> pdf_lines(const std::filesystem::path& pdf) {
    auto run = test_support::run_shell("pdftotext -layout '" + pdf.string() + "' -");
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \f");
        if (first != std::string::npos)
            lines.push_back(line.substr(first, line.find_last_not_of(' ') + 1 - first));
    }
    return lines;
}

TEST(CliDocPdf, EveryForcedBreakStartsALine) {
    test_support::TempDir dir("ravilo-cli-pdf-breaks-");
    struct Case {
        const char* name;
        const char* file;
        std::string_view source; // the file's bytes, or for DOCX the script that makes it
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"fenced code", "code.md", "Before the code.\n\n```\nline one\nline two\n\nline four\n```\n\nAfter it.\n",
         {"Before the code.", "line one", "line two", "line four", "After it."}},
        {"indented code", "indented.md", "Before.\n\n    first\n    second\n",
         {"Before.", "first", "second"}},
        {"hard breaks", "hard.md", "Spaces end this  \nA backslash ends this\\\nThe last line\n",
         {"Spaces end this", "A backslash ends this", "The last line"}},
        {"w:br", "breaks.docx", docx_with_breaks, {"Before the breaks.", "alpha one", "alpha two", "alpha three"}},
    };
    for (const Case& c : cases) {
        const auto source = dir / c.file;
        if (source.extension() == ".docx") {
            test_support::write_file(dir / "make.py", c.source);
            ASSERT_TRUE(test_support::succeeds("/usr/bin/python3 '" + (dir / "make.py").string() + "' '" +
                                               source.string() + "'"));
        } else {
            test_support::write_file(source, c.source);
        }
        const auto pdf = dir / (std::string(c.file) + ".pdf");
        auto run = test_support::run_cli("doc pdf '" + source.string() + "' '" + pdf.string() + "'");
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.out;
        EXPECT_EQ(pdf_lines(pdf), c.lines) << c.name;
    }
}

// Emoji reach the page from the emoji font the set-up installs; a character no
// installed font has is named by its code point, and nothing else is.
TEST(CliDocPdf, EmojiAreDrawnAndACharacterNoFontHasIsNamed) {
    test_support::TempDir dir("ravilo-cli-pdf-emoji-");
    const auto source = dir / "emoji.md";
    test_support::write_file(source, "Chicken \U0001F414 egg \U0001F95A family "
                                     "\U0001F469\u200D\U0001F469\u200D\U0001F466 melting \U0001FAE0 end.\n");
    const auto pdf = dir / "emoji.pdf";
    auto run = test_support::run_cli("doc pdf '" + source.string() + "' '" + pdf.string() + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("warning: 1 character no installed font can draw is missing from the page: U+1FAE0"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("U+1F4"), std::string::npos) << run.out;
    EXPECT_EQ(pdf_lines(pdf), std::vector<std::string>{"Chicken \U0001F414 egg \U0001F95A family "
                                                       "\U0001F469\u200D\U0001F469\u200D\U0001F466 melting \uFFFD end."});
}

// A DOCX holding a whole picture and one whose media part is cut in half.
constexpr std::string_view docx_with_cut_picture = R"PY(import io, sys, zipfile
from docx import Document
from docx.shared import Inches
from PIL import Image
def picture(color):
    out = io.BytesIO()
    Image.new("RGB", (60, 40), color).save(out, "PNG")
    return out
d = Document()
d.add_picture(picture((0, 128, 0)), width=Inches(1))
d.add_picture(picture((200, 0, 0)), width=Inches(1))
whole = io.BytesIO()
d.save(whole)
with zipfile.ZipFile(whole) as source, zipfile.ZipFile(sys.argv[1], "w") as target:
    for entry in source.infolist():
        data = source.read(entry.filename)
        if entry.filename == "word/media/image2.png":
            data = data[: len(data) // 2]
        target.writestr(entry, data)
)PY";

// A picture that does not decode is said, in this program's words only; the whole one is drawn.
TEST(CliDocPdf, APictureThatDoesNotDecodeIsNamed) {
    test_support::TempDir dir("ravilo-cli-pdf-cut-picture-");
    const auto source = dir / "cut.docx";
    test_support::write_file(dir / "make.py", docx_with_cut_picture);
    ASSERT_TRUE(test_support::succeeds("/usr/bin/python3 '" + (dir / "make.py").string() + "' '" + source.string() + "'"));
    const auto pdf = dir / "cut.pdf";
    auto run = test_support::run_cli("doc pdf '" + source.string() + "' '" + pdf.string() + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "warning: 1 picture does not decode and is left out\n");
    auto images = test_support::run_shell("pdfimages -list '" + pdf.string() + "' | tail -n +3");
    EXPECT_NE(images.out.find("   60    40  rgb"), std::string::npos) << images.out;
    EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 1) << images.out;
}

} // namespace
