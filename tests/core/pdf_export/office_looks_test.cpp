// DOCX files written by python-docx, drawn by us and by LibreOffice: runs that
// take their look from a character style (and the style it is based on), from
// a theme font reference, or that set off what their style turns on show in
// the same faces at the same sizes; list paragraphs whose style asks for
// contextual spacing stand as close together; lines whose letters the body's
// face lacks keep that face's line height.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/docx/docx.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"

namespace core::pdf_export {
namespace {

constexpr std::string_view make_docx = R"PY(import sys
from docx import Document
from docx.enum.style import WD_STYLE_TYPE
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt, RGBColor
doc = Document()
loud = doc.styles.add_style("Loud", WD_STYLE_TYPE.CHARACTER)
loud.font.bold = True
code = doc.styles.add_style("Code Char", WD_STYLE_TYPE.CHARACTER)
code.base_style = loud
code.font.name = "Courier New"
code.font.size = Pt(16)
code.font.color.rgb = RGBColor(0xC0, 0x00, 0x00)
p = doc.add_paragraph("Plain words then ")
p.add_run("styled", style="Code Char")
p.add_run(" and ")
themed = p.add_run("themed")
fonts = OxmlElement("w:rFonts")
for attr in ("w:asciiTheme", "w:hAnsiTheme"):
    fonts.set(qn(attr), "majorHAnsi")
themed._r.get_or_add_rPr().append(fonts)
p.add_run(" and ")
off = p.add_run("unbold", style="Loud")
off.bold = False
doc.save(sys.argv[1])
)PY";

constexpr std::string_view make_list = R"PY(import sys
from docx import Document
doc = Document()
doc.add_paragraph("Intro paragraph text.")
for name in ("Alpha", "Beta", "Gamma"):
    doc.add_paragraph(name + " item", style="List Bullet")
doc.add_paragraph("Closing paragraph text.")
doc.save(sys.argv[1])
)PY";

// Cambria's stand-in has no Cyrillic: another face draws those words.
constexpr std::string_view make_fallback = R"PY(import sys
from docx import Document
doc = Document()
for n in range(4):
    doc.add_paragraph(f"Line{n} \u041e\u0442\u0447\u0451\u0442 \u0433\u043e\u0434\u0430 the report of the year, "
                      "\u043e\u0442\u0447\u0451\u0442 \u0437\u0430 \u0433\u043e\u0434 " * 4)
doc.save(sys.argv[1])
)PY";

std::set<std::string> font_names(const std::filesystem::path& pdf) {
    std::istringstream listing(test_support::shell(fmt::format("pdffonts '{}'", pdf.string())));
    std::set<std::string> out;
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(listing, line); ++skip) {
    }
    while (std::getline(listing, line)) {
        auto name = line.substr(0, line.find(' '));
        out.insert(name.substr(name.find('+') + 1));
    }
    return out;
}

// The width of each word's box: the face and the size tell. (Box heights are
// each producer's own choice of metrics.)
std::map<std::string, float> word_widths(const std::filesystem::path& pdf) {
    std::string boxes = test_support::shell(fmt::format("pdftotext -bbox '{}' -", pdf.string()));
    std::regex word(R"re(xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    std::map<std::string, float> out;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        out[(*it)[3]] = std::stof((*it)[2]) - std::stof((*it)[1]);
    return out;
}

// The top edge of each word's box, by word.
std::map<std::string, float> word_tops(const std::filesystem::path& pdf) {
    std::string boxes = test_support::shell(fmt::format("pdftotext -bbox '{}' -", pdf.string()));
    std::regex word(R"re(yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    std::map<std::string, float> out;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        out.emplace((*it)[2], std::stof((*it)[1]));
    return out;
}

class PdfExportOfficeLooks : public testing::Test {
protected:
    void SetUp() override {
        for (const char* face : {"Carlito", "Caladea", "Liberation Mono"}) {
            if (catalog().face(face, false, false).family != face)
                GTEST_SKIP() << face << " is not installed";
        }
    }
    static const fonts::FontCatalog& catalog() { return fonts::FontCatalog::shared(); }
    // The file the script writes, as LibreOffice and as we export it: (theirs, ours).
    std::pair<std::filesystem::path, std::filesystem::path> both(std::string_view script_text) {
        auto script = m_dir.path() / "make.py";
        auto docx = m_dir.path() / "made.docx";
        std::ofstream(script) << script_text;
        EXPECT_TRUE(test_support::succeeds(fmt::format("/usr/bin/python3 '{}' '{}'", script.string(), docx.string())));
        auto reference = test_support::soffice_convert(m_dir.path(), docx, "pdf", ".pdf", m_dir.path() / "lo");
        EXPECT_TRUE(reference);
        std::ifstream in(docx, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto document = document::docx::read(std::as_bytes(std::span(bytes)));
        EXPECT_TRUE(document) << document.error().text();
        auto ours = m_dir.path() / "ours.pdf";
        EXPECT_TRUE(document && export_document(*document, catalog(), ours));
        return {reference.value_or(std::filesystem::path()), ours};
    }
    platform::TempDir m_dir = *platform::TempDir::create("pdf-export-looks-");
};

TEST_F(PdfExportOfficeLooks, CharacterStylesAndThemeFontsDrawAsLibreOfficeDrawsThem) {
    auto [reference, ours] = both(make_docx);

    // The body's Cambria, the style's bold Courier New, the theme's Calibri.
    EXPECT_EQ(font_names(ours), font_names(reference));
    auto expected = word_widths(reference);
    auto drawn = word_widths(ours);
    for (const char* word : {"styled", "themed", "unbold", "Plain"}) {
        ASSERT_TRUE(drawn.contains(word)) << word;
        EXPECT_NEAR(drawn[word], expected[word], 0.5) << word;
    }
    EXPECT_NE(test_support::shell(fmt::format("qpdf --qdf --object-streams=disable '{}' -", ours.string())).find("0.753 0 0 rg"),
              std::string::npos);
}

// "List Bullet" asks for contextual spacing: no space between its items, the
// intro's and the items' spacing around the list.
TEST_F(PdfExportOfficeLooks, ListItemsWithContextualSpacingStandAsCloseAsInLibreOffice) {
    auto [reference, ours] = both(make_list);
    auto expected = word_tops(reference);
    auto drawn = word_tops(ours);
    const char* words[] = {"Intro", "Alpha", "Beta", "Gamma", "Closing"};
    for (std::size_t i = 1; i < std::size(words); ++i) {
        ASSERT_TRUE(drawn.contains(words[i]) && drawn.contains(words[i - 1])) << words[i];
        EXPECT_NEAR(drawn[words[i]] - drawn[words[i - 1]], expected[words[i]] - expected[words[i - 1]], 0.5) << words[i];
    }
}

// A face the document never named lends its glyphs, not its ascent and descent;
// it is of the body's kind.
TEST_F(PdfExportOfficeLooks, LinesDrawnPartlyByAFallbackFaceAreAsTallAsInLibreOffice) {
    auto [reference, ours] = both(make_fallback);
    // A serif body borrows from a serif face, so the lines break where LibreOffice breaks them.
    EXPECT_EQ(font_names(ours), font_names(reference));
    auto expected = word_tops(reference);
    auto drawn = word_tops(ours);
    for (const char* word : {"Line1", "Line2", "Line3"}) {
        ASSERT_TRUE(drawn.contains(word) && drawn.contains("Line0") && expected.contains(word)) << word;
        EXPECT_NEAR(drawn[word] - drawn["Line0"], expected[word] - expected["Line0"], 1.0) << word;
    }
}

} // namespace
} // namespace core::pdf_export
