// Page breaks in DOCX files made by python-docx and by LibreOffice (which puts
// them in spaced paragraphs of its default style, often at a paragraph's end):
// our export has LibreOffice's pages, each starting with the same text.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/docx/docx.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"

namespace core::pdf_export {
namespace {

// Three kinds of break in turn: a paragraph made only for the break, a break between two runs of
// one paragraph, and a paragraph set to start a new page. The last word of each sentence tells the
// page it belongs on.
constexpr std::string_view make_docx = R"PY(import sys
from docx import Document
from docx.enum.text import WD_BREAK
d = Document()
d.add_paragraph("Alpha one.")
d.add_page_break()
d.add_paragraph("Bravo two.")
p = d.add_paragraph("Charlie two.")
p.add_run().add_break(WD_BREAK.PAGE)
p.add_run("Delta three.")
q = d.add_paragraph("Echo four.")
q.paragraph_format.page_break_before = True
d.add_paragraph("Foxtrot four.")
d.save(sys.argv[1])
)PY";

// Here too the last word of a sentence is its page. The breaks come before two plain paragraphs
// and a heading, and the heading's break follows a table, not a paragraph.
constexpr std::string_view html = R"(<html><body><p>Alpha one.</p>
<p style="page-break-before:always">Bravo two.</p><p>Charlie two.</p>
<p style="page-break-before:always">Delta three.</p><table><tr><td>Echo three.</td></tr></table>
<h1 style="page-break-before:always">Foxtrot four.</h1><p>Golf four.</p></body></html>
)";

// Each page's words, one space apart.
std::vector<std::string> pages(const std::filesystem::path& pdf) {
    // pdftotext ends each page with a form feed, which is what the loop splits on.
    std::string text = test_support::shell(fmt::format("pdftotext '{}' -", pdf.string()));
    // Starts with one empty page, so that out.back() is valid from the first character.
    std::vector<std::string> out(1);
    bool space = false;
    for (char c : text) {
        // Dropping the pending space keeps the whitespace at the end of one page from opening the
        // next.
        if (c == '\f') {
            out.emplace_back();
            space = false;
        } else if (c == ' ' || c == '\n' || c == '\t') {
            // Whitespace is only remembered here, and not at all at the start of a page. "Alpha
            // one.\n\n\fBravo two.\n" so becomes "Alpha one." and "Bravo two.".
            space = !out.back().empty();
        } else {
            // A run of whitespace is written as one space, and only once another character follows
            // it.
            if (std::exchange(space, false))
                out.back() += ' ';
            out.back() += c;
        }
    }
    // The form feed after the last page leaves one empty entry. Only that one is removed, so a
    // blank page at the end of the PDF still counts and fails the comparison.
    if (out.back().empty())
        out.pop_back();
    return out;
}

class PdfExportPageBreaks : public testing::Test {
protected:
    // Our pages and LibreOffice's for the DOCX at `docx`.
    void expect_pages_as_libreoffice(const std::filesystem::path& docx, const std::vector<std::string>& expected) {
        auto reference = test_support::soffice_convert(m_dir.path(), docx, "pdf", ".pdf", m_dir.path() / "lo");
        ASSERT_TRUE(reference);
        const std::string bytes = test_support::read_file(docx);
        auto document = document::docx::read(std::as_bytes(std::span(bytes)));
        ASSERT_TRUE(document) << document.error().text();
        auto ours = m_dir.path() / "ours.pdf";
        ASSERT_TRUE(export_document(*document, fonts::FontCatalog::shared(), ours));
        // LibreOffice's pages are held to the same list as ours, so a change in its paging shows
        // as a failure of its own and is not mistaken for one in our export.
        EXPECT_EQ(pages(*reference), expected);
        EXPECT_EQ(pages(ours), expected);
    }
    // Googletest makes a new fixture object for each test, so the fixed file names inside this
    // folder do not clash between tests.
    platform::TempDir m_dir = *platform::TempDir::create("pdf-export-breaks-");
};

TEST_F(PdfExportPageBreaks, PythonDocxBreaksStartThePagesLibreOfficeStarts) {
    auto script = m_dir.path() / "make.py";
    auto docx = m_dir.path() / "made.docx";
    // The temporary stream closes here, before Python reads the script.
    std::ofstream(script) << make_docx;
    ASSERT_TRUE(test_support::succeeds(fmt::format("/usr/bin/python3 '{}' '{}'", script.string(), docx.string())));
    expect_pages_as_libreoffice(docx, {"Alpha one.", "Bravo two. Charlie two.", "Delta three.", "Echo four. Foxtrot four."});
}

TEST_F(PdfExportPageBreaks, LibreOfficeBreaksStartThePagesLibreOfficeStarts) {
    auto source = m_dir.path() / "breaks.html";
    std::ofstream(source) << html;
    // LibreOffice works twice in this test: it turns the HTML into the DOCX under test here, and
    // the helper then has it turn that DOCX into the reference PDF. The two results go to separate
    // folders.
    auto docx = test_support::soffice_convert(m_dir.path(), source, "docx:MS Word 2007 XML", ".docx", m_dir.path() / "docx");
    ASSERT_TRUE(docx);
    expect_pages_as_libreoffice(*docx, {"Alpha one.", "Bravo two. Charlie two.", "Delta three. Echo three.", "Foxtrot four. Golf four."});
}

} // namespace
} // namespace core::pdf_export
