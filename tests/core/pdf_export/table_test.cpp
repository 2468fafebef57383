// Tables across pages: a row taller than a page is cut between lines, and
// header rows come back at the top of every page the table runs onto.
#include <regex>

#include <gtest/gtest.h>

#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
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
    table.rows[0].native = doc::Native{"<w:trPr><w:tblHeader/></w:trPr>", {}, doc::DocFormat::Docx};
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

} // namespace
} // namespace core::pdf_export
