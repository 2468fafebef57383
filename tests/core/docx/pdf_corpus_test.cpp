// DOCX files made here by LibreOffice (from HTML and flat ODT), pandoc and
// python-docx, exported with `doc pdf`: the words pdftotext finds are
// LibreOffice's plain-text words (list numbers included), followed by what
// its text export leaves out, each once: endnotes and footer text boxes.
// Each file also survives an unchanged save.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "office_fixture.hpp"
#include "tests/support/cli.hpp"
#include "tests/support/words.hpp"

namespace core::document::docx {
namespace {

using namespace testing_fixture;

const std::filesystem::path sources = std::filesystem::path(RAVILO_SOURCE_DIR) / "tests/core/docx/pdf-corpus";

struct CorpusFile {
    std::string name;
    std::string make;  // a shell command; {src} is the sources folder, {out} the DOCX to write
    std::vector<std::string> after_body;  // texts LibreOffice's plain text leaves out
};

class DocxPdfCorpus : public OfficeFixture {
protected:
    std::string text_of(const std::filesystem::path& file) const {
        auto out = m_dir / "lo";
        EXPECT_EQ(shell(fmt::format("{} --convert-to 'txt:Text (encoded):UTF8' --outdir '{}' '{}' >/dev/null 2>&1", soffice(),
                                    out.string(), file.string())),
                  0);
        return slurp(out / (file.stem().string() + ".txt"));
    }
};

TEST_F(DocxPdfCorpus, ExportedWordsMatchLibreOfficesText) {
    std::string office = soffice() + " --convert-to 'docx:MS Word 2007 XML' --outdir {dir}";
    const CorpusFile files[] = {
        {"lists", office + " --infilter='HTML (StarWriter)' '{src}/lists.html'", {}},
        {"notes", office + " '{src}/notes.fodt'", {"i ii Endnote alpha text", "Endnote beta text", "Footer line boxed footer words"}},
        {"guide", "pandoc -f markdown+fancy_lists '{src}/guide.md' -o '{out}'", {"The footnote text"}},
        {"python", "/usr/bin/python3 '{src}/python_docx.py' '{out}'", {}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        auto docx = m_dir / (file.name + ".docx");
        auto command = fmt::format(fmt::runtime(file.make), fmt::arg("src", sources.string()), fmt::arg("out", docx.string()),
                                   fmt::arg("dir", m_dir.string()));
        ASSERT_EQ(shell(command + " >/dev/null 2>&1"), 0) << command;
        ASSERT_TRUE(std::filesystem::exists(docx));
        saved_unchanged(slurp(docx), file.name);

        auto pdf = m_dir / (file.name + ".pdf");
        auto exported = test_support::run_cli(fmt::format("doc pdf '{}' '{}'", docx.string(), pdf.string()));
        ASSERT_EQ(exported.status, 0) << exported.out;
        std::string pdf_text;
        ASSERT_EQ(shell(fmt::format("pdftotext -layout '{}' -", pdf.string()), &pdf_text), 0);

        auto ours = test_support::words(pdf_text);
        auto expected = test_support::words(text_of(docx));
        ASSERT_GE(ours.size(), expected.size()) << pdf_text;
        EXPECT_EQ(std::vector(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected) << pdf_text;

        // Where the page puts them is the layout's choice; that each comes once is not.
        std::vector<std::string> rest(ours.begin() + static_cast<std::ptrdiff_t>(expected.size()), ours.end());
        std::vector<std::string> wanted;
        for (const auto& text : file.after_body)
            std::ranges::move(test_support::words(text), std::back_inserter(wanted));
        std::ranges::sort(rest);
        std::ranges::sort(wanted);
        EXPECT_EQ(rest, wanted) << pdf_text;
    }
}

// LibreOffice numbers heading styles with an outline whose levels show no
// number: level 1 nothing, level 2 the literal "Part ". The export shows the
// headings as LibreOffice does, and a save keeps them on that outline.
TEST_F(DocxPdfCorpus, OutlineLevelsWithoutNumbersShowOnlyTheirText) {
    constexpr std::string_view outline = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><text:outline-style style:name="Outline">
<text:outline-level-style text:level="1" style:num-format=""/>
<text:outline-level-style text:level="2" style:num-prefix="Part " style:num-format=""/>
</text:outline-style></office:styles>
<office:body><office:text>
<text:h text:outline-level="1">Chapter heading</text:h><text:p>Body text.</text:p>
<text:h text:outline-level="2">Section heading</text:h><text:p>More text.</text:p>
</office:text></office:body></office:document>
)";
    std::ofstream(m_dir / "outline.fodt") << outline;
    auto docx = m_dir / "outline.docx";
    ASSERT_EQ(shell(fmt::format("{} --convert-to 'docx:MS Word 2007 XML' --outdir '{}' '{}' >/dev/null 2>&1", soffice(),
                                m_dir.string(), (m_dir / "outline.fodt").string())),
              0);
    auto copy = saved_unchanged(slurp(docx), "outline");
    EXPECT_EQ(entry(copy, "word/document.xml").find("w:numId w:val=\"0\""), std::string::npos);

    auto pdf = m_dir / "outline.pdf";
    auto exported = test_support::run_cli(fmt::format("doc pdf '{}' '{}'", docx.string(), pdf.string()));
    ASSERT_EQ(exported.status, 0) << exported.out;
    auto lines = [&](const std::filesystem::path& file) {
        std::string text;
        EXPECT_EQ(shell(fmt::format("pdftotext -layout '{}' -", file.string()), &text), 0);
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.find_first_not_of(" \f") != std::string::npos)
                out.push_back(line);
        }
        return out;
    };
    const std::vector<std::string> expected = {"Chapter heading", "Body text.", "Part Section heading", "More text."};
    EXPECT_EQ(lines(pdf), expected);
    ASSERT_EQ(shell(fmt::format("{} --convert-to pdf --outdir '{}/lo' '{}' >/dev/null 2>&1", soffice(), m_dir.string(),
                                docx.string())),
              0);
    EXPECT_EQ(lines(m_dir / "lo/outline.pdf"), expected);
}

} // namespace
} // namespace core::document::docx
