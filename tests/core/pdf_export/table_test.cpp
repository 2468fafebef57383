// Tables across pages: a row taller than a page is cut between lines, and
// header rows come back at the top of every page the table runs onto; rows
// that leave grid columns empty keep the grid's widths.
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "core/docx/docx.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/support/shell.hpp"

namespace core::pdf_export {
namespace {
namespace doc = core::document;

int page_count(const std::filesystem::path& pdf) {
    auto info = test_support::shell("pdfinfo '" + pdf.string() + "'");
    std::smatch found;
    return std::regex_search(info, found, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(found[1]) : 0;
}

TEST(PdfExportTable, ARowTallerThanThePageRunsOnWithItsHeaderRepeated) {
    auto dir = *platform::TempDir::create("pdf-export-table-");
    doc::Table table = doc::Table::grid(2, 2);
    table.rows[0].cells[0].paragraphs[0] = doc::Paragraph::plain("Sarlavha");
    table.rows[0].cells[1].paragraphs[0] = doc::Paragraph::plain("Izoh");
    table.rows[0].header = true;
    table.rows[1].cells[0].paragraphs.clear();
    for (int i = 1; i <= 90; ++i)
        table.rows[1].cells[0].paragraphs.push_back(doc::Paragraph::plain("qator " + std::to_string(i)));
    table.rows[1].cells[1].paragraphs[0] = doc::Paragraph::plain("yonida");
    auto document = doc::Document::from_paragraphs({doc::Paragraph::plain("Jadval oldidan")});
    document.blocks.push_back(table);
    document.blocks.push_back(doc::Paragraph::plain("Jadvaldan keyin"));
    auto pdf = dir.path() / "table.pdf";
    ASSERT_TRUE(export_document(document, fonts::FontCatalog::builtin_only(), pdf));

    int pages = page_count(pdf);
    ASSERT_GE(pages, 2);
    std::string all = test_support::shell("pdftotext -layout '" + pdf.string() + "' -");
    for (int i = 1; i <= 90; ++i)
        EXPECT_TRUE(std::regex_search(all, std::regex("qator " + std::to_string(i) + "(?![0-9])"))) << "line " << i << " lost";
    for (int page = 1; page <= pages; ++page) {
        std::string text = test_support::shell("pdftotext -f " + std::to_string(page) + " -l " +
                                               std::to_string(page) + " '" + pdf.string() + "' -");
        EXPECT_NE(text.find("Sarlavha"), std::string::npos) << "page " << page;
    }
    // Every line lies inside the page: none runs off its bottom.
    auto boxes = test_support::shell("pdftotext -bbox '" + pdf.string() + "' -");
    std::regex word(R"re(yMax="([\d.]+)")re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        EXPECT_LT(std::stof((*it)[1]), 842.0f);
    EXPECT_NE(all.find("Jadvaldan keyin"), std::string::npos);
}

// The left edge of the first word `word` on the page, from pdftotext's boxes.
std::optional<float> word_left(const std::string& boxes, const std::string& word) {
    std::smatch found;
    if (!std::regex_search(boxes, found, std::regex(R"re(xMin="([\d.]+)"[^>]*>)re" + word + "<")))
        return std::nullopt;
    return std::stof(found[1]);
}

// Rows that leave grid columns empty before their first cell (w:gridBefore)
// set their cells in the grid columns they stand in: the wide last column
// keeps its width and its text starts where the first row's does.
TEST(PdfExportTable, CellsAfterAGridBeforeTakeTheirGridColumns) {
    auto dir = *platform::TempDir::create("pdf-export-table-");
    auto cell = [](std::string_view text, int width) {
        return fmt::format(R"(<w:tc><w:tcPr><w:tcW w:w="{}" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>{}</w:t></w:r></w:p></w:tc>)", width, text);
    };
    std::string rows = "<w:tr>" + cell("", 400) + cell("Bits", 2000) + cell("Name", 6000) + "</w:tr>";
    for (auto name : {"HYPERLINKS", "FILEURL", "LOCATION"})
        rows += R"(<w:tr><w:trPr><w:gridBefore w:val="1"/><w:wBefore w:w="400" w:type="dxa"/></w:trPr>)" + cell("0", 2000)
              + cell(name, 6000) + "</w:tr>";
    doc::docx::testing_fixture::Fixture fixture;
    fixture.body = R"(<w:tbl><w:tblPr><w:tblW w:w="8400" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="400"/>)"
                   R"(<w:gridCol w:w="2000"/><w:gridCol w:w="6000"/></w:tblGrid>)" + rows + "</w:tbl>";
    auto bytes = fixture.bytes();
    auto document = doc::docx::read(doc::docx::testing_fixture::as_bytes(bytes));
    ASSERT_TRUE(document) << document.error().text();
    auto pdf = dir.path() / "grid.pdf";
    ASSERT_TRUE(export_document(*document, fonts::FontCatalog::builtin_only(), pdf));

    auto boxes = test_support::shell("pdftotext -bbox '" + pdf.string() + "' -");
    auto bits = word_left(boxes, "Bits");
    auto name = word_left(boxes, "Name");
    ASSERT_TRUE(bits && name) << boxes;
    for (auto wanted : {"HYPERLINKS", "FILEURL", "LOCATION"}) {
        auto left = word_left(boxes, wanted);
        ASSERT_TRUE(left) << wanted << " is not on the page whole";
        EXPECT_NEAR(*left, *name, 2.0f) << wanted;
    }
    auto zero = word_left(boxes, "0");
    ASSERT_TRUE(zero);
    EXPECT_NEAR(*zero, *bits, 2.0f);
}

} // namespace
} // namespace core::pdf_export
