// Nested bulleted lists from Markdown, from pandoc's DOCX and from
// LibreOffice's DOCX exported to PDF: every level's mark is drawn by a face
// that has it, so pdftotext reads the mark itself, never U+FFFD. A marker
// text holding a bullet of Word's symbol fonts shows that bullet's character.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "core/docx/docx.hpp"
#include "core/markdown/markdown.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"

namespace core::pdf_export {
namespace {
namespace doc = core::document;
namespace fs = std::filesystem;

// Four more spaces of indent open a deeper list, so the three items sit on three levels and should
// show three different marks.
constexpr std::string_view nested_markdown = "- First level\n    - Second level\n        - Third level\n";

// Reads the whole file as raw bytes. A file that does not open gives an empty string, not an
// error, so the failure shows up later, in the reader.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns a value, so it cannot use ASSERT, which needs a void function. A failed read is recorded
// and an empty document is returned, letting the test run on to its own checks.
doc::Document read_docx(const fs::path& path) {
    const std::string bytes = read_text(path);
    auto document = doc::docx::read(std::as_bytes(std::span(bytes)));
    EXPECT_TRUE(document) << document.error().text();
    return document ? std::move(*document) : doc::Document{};
}

// One list item of a marker text the source gives, shown as a bullet of its own.
doc::Document labelled(std::string label) {
    doc::Paragraph paragraph = doc::Paragraph::plain("Labelled item");
    doc::ListItem item{doc::ListKind::Bullet, 0};
    // With no number style the mark can come only from the label set on the next line.
    item.number_style = doc::NumberStyle::None;
    item.label = std::move(label);
    paragraph.format.list = item;
    return doc::Document::from_paragraphs({std::move(paragraph)});
}

// One source of a list. The document is made by a function, not stored, because the converters
// need the running test's own folder to work in; marks are the strings that the PDF's extracted
// text must hold.
struct MarksCase {
    const char* label;
    std::function<doc::Document(const fs::path& folder)> make;
    std::vector<std::string> marks;
};

// The three nested lists expect the same marks whatever their source. The last row puts three
// symbols in one label and expects one string, so their order and the spaces between them are
// checked too.
const MarksCase marks_cases[] = {
    {"markdown", [](const fs::path&) { return doc::markdown::read(nested_markdown); }, {"\u2022", "\u25E6", "\u25AA"}},
    {"pandoc_docx",
     [](const fs::path& folder) {
         // The stream is a temporary, closed at the end of this statement, so the text is on disk
         // before pandoc opens the file.
         std::ofstream(folder / "list.md") << nested_markdown;
         EXPECT_TRUE(test_support::succeeds(fmt::format("pandoc -f markdown -t docx -o '{}' '{}'",
                                                        (folder / "pandoc.docx").string(), (folder / "list.md").string())));
         return read_docx(folder / "pandoc.docx");
     },
     {"\u2022", "\u25E6", "\u25AA"}},
    {"libreoffice_docx",
     [](const fs::path& folder) {
         std::ofstream(folder / "list.html")
             << "<html><body><ul><li>First level<ul><li>Second level<ul><li>Third level</li></ul></li></ul></li></ul>"
                "</body></html>";
         auto docx = test_support::soffice_convert(folder, folder / "list.html", "docx:MS Word 2007 XML", ".docx");
         EXPECT_TRUE(docx);
         // A failed conversion becomes an empty document, so the case also fails below for its
         // missing marks.
         return docx ? read_docx(*docx) : doc::Document{};
     },
     {"\u2022", "\u25E6", "\u25AA"}},
    {"symbol_bullet", [](const fs::path&) { return labelled("\uF0B7"); }, {"\u2022"}},
    {"wingdings_bullets", [](const fs::path&) { return labelled("\uF0A7 \uF0D8 \uF0FC"); }, {"\u25AA \u27A2 \u2713"}},
};

class ListMarks : public testing::TestWithParam<MarksCase> {};

// Builds the document, exports it and reads the PDF back with pdftotext, so both the drawn glyphs
// and their mapping to Unicode must be right for a mark to be found.
TEST_P(ListMarks, EveryLevelsMarkIsDrawnAndExtracted) {
    auto dir = *platform::TempDir::create("pdf-export-marks-");
    const doc::Document document = GetParam().make(dir.path());
    const fs::path pdf = dir.path() / "list.pdf";
    auto written = export_document(document, fonts::FontCatalog::shared(), pdf);
    ASSERT_TRUE(written) << written.error().text();
    // The exporter's own account must agree with the extracted text: no character was left without
    // a glyph.
    EXPECT_TRUE(written->missing_characters.empty());
    const std::string text = test_support::shell(fmt::format("pdftotext -enc UTF-8 '{}' -", pdf.string()));
    EXPECT_EQ(text.find("\uFFFD"), std::string::npos) << text;
    for (const std::string& mark : GetParam().marks)
        EXPECT_NE(text.find(mark), std::string::npos) << mark << " missing from:\n" << text;
    EXPECT_EQ(text.find("\xEF\x80"), std::string::npos) << "a private-use character:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(PdfExport, ListMarks, testing::ValuesIn(marks_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace core::pdf_export
