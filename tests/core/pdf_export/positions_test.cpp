// Glyphs land in the PDF where the typesetter placed them: a viewer advances
// by the font's written widths, so the corrections between glyphs must be
// measured from those widths, or a line drifts in a face whose units per em
// are not a thousand.
#include <regex>

#include <gtest/gtest.h>

#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
#include "core/typeset/typesetter.hpp"
#include "tests/support/shell.hpp"

namespace core::pdf_export {
namespace {
namespace doc = core::document;

TEST(PdfExportPositions, ALineEndsWhereTheTypesetterEndedIt) {
    // DejaVu Sans has 2048 units per em: its "i" is 277.83 thousandths wide, written as 278.
    doc::RunStyle style;
    style.font = doc::Symbol("DejaVu Sans");
    style.size = 11;
    doc::Paragraph line;
    line.runs.push_back(doc::Run::plain(std::string(100, 'i'), style));
    auto document = doc::Document::from_paragraphs({line});
    const auto catalog = fonts::FontCatalog::with_system_fonts();
    ASSERT_EQ(catalog.face("DejaVu Sans", false, false).family, "DejaVu Sans");

    typeset::PageList pages;
    ASSERT_TRUE(typeset::Typesetter(document, catalog, pages, 0).run({}));
    float end = 0;
    for (const auto& mark : pages.pages.at(0).marks)
        if (const auto* text = std::get_if<typeset::PlacedText>(&mark))
            end = std::max(end, text->glyph_x().back());

    auto dir = *platform::TempDir::create("pdf-export-positions-");
    auto pdf = dir.path() / "line.pdf";
    ASSERT_TRUE(export_document(document, catalog, pdf));
    std::string boxes = test_support::shell("pdftotext -bbox '" + pdf.string() + "' -");
    std::smatch word;
    ASSERT_TRUE(std::regex_search(boxes, word, std::regex(R"re(xMax="([\d.]+)"[^>]*>i+</word>)re"))) << boxes;
    EXPECT_NEAR(std::stof(word[1]), end, 0.05f);
}

} // namespace
} // namespace core::pdf_export
