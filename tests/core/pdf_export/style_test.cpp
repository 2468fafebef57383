// What a document's styles give, drawn: paragraph looks from the style chain
// and the document defaults, cell borders and shading, endnotes after the
// body, and faces the font table describes.
#include <regex>

#include <gtest/gtest.h>

#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/support/shell.hpp"

namespace core::pdf_export {
namespace {
namespace doc = core::document;

struct Exported {
    platform::TempDir dir = *platform::TempDir::create("pdf-export-style-");
    std::filesystem::path pdf = dir.path() / "out.pdf";

    explicit Exported(const doc::Document& document, const fonts::FontCatalog& catalog = fonts::FontCatalog::builtin_only()) {
        EXPECT_TRUE(export_document(document, catalog, pdf));
    }
    // Every page's content, uncompressed.
    std::string content() const {
        auto plain = dir.path() / "plain.pdf";
        test_support::shell("qpdf --qdf --object-streams=disable '" + pdf.string() + "' '" + plain.string() + "'");
        return test_support::shell("cat '" + plain.string() + "'");
    }
    std::string fonts() const { return test_support::shell("pdffonts '" + pdf.string() + "'"); }
    std::string text() const { return test_support::shell("pdftotext '" + pdf.string() + "' -"); }
    // Top edge of each word, in reading order.
    std::vector<std::pair<std::string, float>> word_tops() const {
        std::string boxes = test_support::shell("pdftotext -bbox '" + pdf.string() + "' -");
        std::regex word(R"re(yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
        std::vector<std::pair<std::string, float>> out;
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
            out.emplace_back((*it)[2], std::stof((*it)[1]));
        return out;
    }
    float top_of(const std::string& word) const {
        for (const auto& [text, top] : word_tops())
            if (text == word)
                return top;
        ADD_FAILURE() << word << " not found";
        return 0;
    }
};

doc::Paragraph heading(std::string_view text) {
    doc::Paragraph p = doc::Paragraph::plain(text);
    p.format.role = doc::Role::heading(1);
    return p;
}

TEST(PdfExportStyle, AHeadingTakesItsStylesColourFaceAndWeight) {
    doc::Paragraph styled = heading("Styled");
    styled.format.look.edit().color = doc::Rgb{0x2F, 0x54, 0x96};
    styled.format.look.edit().font = doc::Symbol("Noto Serif");
    styled.format.look.edit().bold = false;
    Exported out(doc::Document::from_paragraphs({styled, heading("Plain")}));
    std::string fonts = out.fonts();
    EXPECT_NE(fonts.find("NotoSerif-Regular"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("NotoSans-SemiBold"), std::string::npos) << fonts; // the heading without a look
    // 0x2F/255, 0x54/255, 0x96/255.
    EXPECT_NE(out.content().find("0.184 0.329 0.588 rg"), std::string::npos);
}

TEST(PdfExportStyle, SpacingFromTheStyleAppliesWhereTheParagraphSaysNothing) {
    auto gap_after_first = [](std::optional<float> look_after, std::optional<float> own_after, std::optional<float> look_line) {
        doc::Paragraph first = doc::Paragraph::plain("First");
        first.format.look.edit().space_after = look_after;
        first.format.look.edit().line_spacing = look_line;
        first.format.space_after = own_after;
        doc::Paragraph second = doc::Paragraph::plain("Second");
        second.format.space_before = 0;
        Exported out(doc::Document::from_paragraphs({first, second}));
        return out.top_of("Second") - out.top_of("First");
    };
    float plain = gap_after_first(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_NEAR(gap_after_first(30, std::nullopt, std::nullopt) - plain, 30 - 6, 0.5); // the role's 6 pt gives way
    EXPECT_NEAR(gap_after_first(30, 0, std::nullopt) - plain, -6, 0.5);                // the paragraph's own wins
    EXPECT_GT(gap_after_first(std::nullopt, std::nullopt, 2.0f) - plain, 10);          // double line spacing
}

doc::Table ruled_table() {
    doc::Table table = doc::Table::grid(3, 2);
    doc::CellLook header;
    header.bottom = doc::BorderLine{1.5f, doc::Rgb{0x44, 0x72, 0xC4}};
    header.fill = doc::Rgb{0xD9, 0xE2, 0xF3};
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < 2; ++c) {
            table.rows[r].cells[c].paragraphs[0] = doc::Paragraph::plain("r" + std::to_string(r) + "c" + std::to_string(c));
            table.rows[r].cells[c].look = r == 0 ? header : doc::CellLook{};
        }
    return table;
}

TEST(PdfExportStyle, ACellDrawsOnlyTheEdgesAndShadingItsLookHas) {
    doc::Document document = doc::Document::from_paragraphs({doc::Paragraph::plain("Before")});
    document.blocks.emplace_back(ruled_table());
    std::string content = Exported(document).content();
    EXPECT_EQ(content.find("re S"), std::string::npos) << "no full grid";
    // One header rule under each header cell, in its colour and width.
    std::regex rule(R"(0\.267 0\.447 0\.769 RG\n1\.5 w [\d.]+ [\d.]+ m [\d.]+ [\d.]+ l S)");
    EXPECT_EQ(std::distance(std::sregex_iterator(content.begin(), content.end(), rule), std::sregex_iterator()), 2);
    std::regex any_line(" l S");
    EXPECT_EQ(std::distance(std::sregex_iterator(content.begin(), content.end(), any_line), std::sregex_iterator()), 2);
    // Shading comes before the text of its cell (the first text is the paragraph before the table).
    auto fill = content.find("0.851 0.886 0.953 rg");
    ASSERT_NE(fill, std::string::npos);
    EXPECT_LT(fill, content.find("BT", content.find("BT") + 1));

    // A table without looks keeps the plain grid.
    doc::Document plain = doc::Document::from_paragraphs({doc::Paragraph::plain("Before")});
    plain.blocks.emplace_back(doc::Table::grid(2, 2));
    EXPECT_NE(Exported(plain).content().find("re S"), std::string::npos);
}

TEST(PdfExportStyle, EndnotesFollowTheBodyLedByTheirMarks) {
    doc::Document document = doc::Document::from_paragraphs({doc::Paragraph::plain("Body text"), doc::Paragraph::plain("Last line")});
    document.endnotes.push_back({"i", {doc::Paragraph::plain("First endnote")}});
    document.endnotes.push_back({"ii", {doc::Paragraph::plain("Second endnote"), doc::Paragraph::plain("its second paragraph")}});
    Exported out(document);
    std::string text = out.text();
    auto body = text.find("Last line"), first = text.find("First endnote"), second = text.find("Second endnote");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(body, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, text.find("its second paragraph"));
    EXPECT_NE(text.find("ii"), std::string::npos);
}

TEST(PdfExportStyle, AMissingFaceTakesTheGenericFamilyTheFontTableGives) {
    doc::RunStyle style;
    style.font = doc::Symbol("Qwertyuiop Display");
    doc::Paragraph p;
    p.runs.push_back(doc::Run::plain("Tabled face", style));
    doc::Document document = doc::Document::from_paragraphs({p});
    std::string guessed = Exported(document).fonts();
    EXPECT_NE(guessed.find("NotoSans-"), std::string::npos) << guessed; // nothing in the name says serif
    document.fonts.push_back({"qwertyuiop display", doc::FontFamily::Serif});
    std::string tabled = Exported(document).fonts();
    EXPECT_NE(tabled.find("NotoSerif-"), std::string::npos) << tabled;
}

TEST(PdfExportStyle, TheStylesEastAsianFaceSetsChineseTheRunsFaceLacks) {
    const auto& catalog = fonts::FontCatalog::shared();
    if (catalog.face("Noto Serif CJK SC", false, false).family != "Noto Serif CJK SC")
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    doc::Paragraph p = doc::Paragraph::plain("Latin 世界");
    p.format.look.edit().east_asia_font = doc::Symbol("Noto Serif CJK SC");
    std::string fonts = Exported(doc::Document::from_paragraphs({p}), catalog).fonts();
    EXPECT_NE(fonts.find("NotoSerifCJK"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("NotoSans-Regular"), std::string::npos) << fonts; // the Latin stays in the run's face
}

} // namespace
} // namespace core::pdf_export

namespace core::pdf_export {
namespace {

doc::Document docx_document(std::vector<doc::Paragraph> paragraphs) {
    doc::Document document = doc::Document::from_paragraphs(std::move(paragraphs));
    document.origin = doc::DocFormat::Docx;
    return document;
}

// Vertical metrics as office suites use them: a line is the face's ascender,
// descender and line gap; adjacent paragraph spacings overlap; the first
// paragraph keeps its space before at the top of the document.
TEST(PdfExportLayout, LinesParagraphGapsAndTheDocumentStartFollowOfficeSuites) {
    const auto& catalog = fonts::FontCatalog::shared();
    if (catalog.face("Carlito", false, false).family != "Carlito")
        GTEST_SKIP() << "fonts-crosextra-carlito is not installed";
    doc::RunStyle carlito;
    carlito.font = doc::Symbol("Carlito");
    carlito.size = 20;
    doc::Paragraph first;
    first.runs.push_back(doc::Run::plain("First", carlito));
    first.runs.push_back(doc::Run::plain("\n", carlito));
    first.runs.push_back(doc::Run::plain("Second", carlito));
    first.format.space_before = 30;
    first.format.space_after = 10;
    doc::Paragraph next;
    next.runs.push_back(doc::Run::plain("Next", carlito));
    next.format.space_before = 25;
    Exported out(docx_document({first, next}), catalog);
    // Carlito: ascender 1536, descender 512 and line gap 452 in 2048 units.
    EXPECT_NEAR(out.top_of("Second") - out.top_of("First"), 20 * 2500.0f / 2048, 0.2);
    EXPECT_NEAR(out.top_of("Next") - out.top_of("Second"), 20 * 2500.0f / 2048 + 25, 0.2); // not 10 + 25
    // The glyph box starts at the face's ascender below the line's top (the gap above it).
    float margin = doc::PageSetup{}.margin_top;
    EXPECT_NEAR(out.top_of("First"), margin + 30 + 20 * 452.0f / 2048, 1.5);
}

// A DOCX kerns only where its styles ask; other documents are kerned.
TEST(PdfExportLayout, KerningFollowsTheStyles) {
    auto adjustments = [](std::optional<float> kerning, std::optional<doc::DocFormat> origin) {
        doc::Paragraph p = doc::Paragraph::plain("AVAVAV To Yo");
        p.format.look.edit().kerning = kerning;
        doc::Document document = doc::Document::from_paragraphs({p});
        document.origin = origin;
        std::string content = Exported(document).content();
        // A kerned pair shows as a number between glyph strings in the TJ array.
        std::regex pair(R"(> -?[\d.]+ <)");
        return std::distance(std::sregex_iterator(content.begin(), content.end(), pair), std::sregex_iterator());
    };
    EXPECT_EQ(adjustments(std::nullopt, doc::DocFormat::Docx), 0);
    EXPECT_EQ(adjustments(0.0f, doc::DocFormat::Docx), 0);
    EXPECT_EQ(adjustments(30.0f, doc::DocFormat::Docx), 0) << "11 pt text under a 30 pt threshold";
    EXPECT_GT(adjustments(1.0f, doc::DocFormat::Docx), 3);
    EXPECT_GT(adjustments(std::nullopt, std::nullopt), 3);
}

// A DOCX table row is as tall as its text: no padding above and below it, nothing after the table.
TEST(PdfExportLayout, WordProcessingTableRowsHoldOnlyTheirText) {
    auto pitch = [](std::optional<doc::DocFormat> origin) {
        doc::Table table = doc::Table::grid(2, 1);
        table.rows[0].cells[0].paragraphs[0] = doc::Paragraph::plain("Upper");
        table.rows[1].cells[0].paragraphs[0] = doc::Paragraph::plain("Lower");
        for (auto& row : table.rows)
            row.cells[0].paragraphs[0].format.space_after = 0;
        doc::Document document = doc::Document::from_paragraphs({});
        document.blocks.push_back(table);
        document.origin = origin;
        Exported out(document);
        return out.top_of("Lower") - out.top_of("Upper");
    };
    float line = 11 * (1069.0f + 293.0f) / 1000; // Noto Sans: ascender 1069, descender 293, no gap
    EXPECT_NEAR(pitch(doc::DocFormat::Docx), line, 0.2);
    EXPECT_NEAR(pitch(std::nullopt), line + 8, 0.2); // 4 pt above and below in other documents
}

} // namespace
} // namespace core::pdf_export

namespace core::pdf_export {
namespace {

// A4 with inch margins holds 46 lines of 11 pt Noto Sans without spacing.
doc::Document filled(std::size_t lines_before, doc::Paragraph last, std::optional<doc::Paragraph> after = std::nullopt) {
    std::vector<doc::Paragraph> paragraphs;
    for (std::size_t i = 0; i < lines_before; ++i) {
        paragraphs.push_back(doc::Paragraph::plain("filler"));
        paragraphs.back().format.space_after = 0;
    }
    paragraphs.push_back(std::move(last));
    if (after)
        paragraphs.push_back(std::move(*after));
    for (auto& p : paragraphs) {
        p.format.space_before = 0;
        p.format.space_after = 0;
    }
    return doc::Document::from_paragraphs(std::move(paragraphs));
}

doc::Paragraph four_lines(std::optional<bool> control) {
    doc::Paragraph p = doc::Paragraph::plain("one\ntwo\nthree\nfour");
    p.format.look.edit().widow_control = control;
    return p;
}

std::string page_text(const Exported& out, int page) {
    return test_support::shell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                               out.pdf.string() + "' -");
}

TEST(PdfExportPagination, NoParagraphLeavesOneLineAloneAtAPageEdge) {
    struct Case {
        const char* name;
        std::size_t before;
        std::optional<bool> control;
        const char* first_on_next_page;
    } cases[] = {
        {"orphan moves the paragraph", 45, std::nullopt, "one"},
        {"orphan kept when asked", 45, false, "two"},
        {"widow takes a line along", 43, true, "three"},
        {"widow kept when asked", 43, false, "four"},
        {"two lines each side stay", 44, std::nullopt, "three"},
    };
    for (const auto& c : cases) {
        Exported out(filled(c.before, four_lines(c.control)));
        std::string next = page_text(out, 2);
        EXPECT_EQ(next.substr(0, next.find('\n')), c.first_on_next_page) << c.name;
    }
}

TEST(PdfExportPagination, AHeadingKeptWithTheNextMovesToItsPage) {
    doc::Paragraph heading = doc::Paragraph::plain("Heading");
    heading.format.look.edit().keep_with_next = true;
    Exported kept(filled(45, heading, doc::Paragraph::plain("body one\nbody two")));
    EXPECT_EQ(page_text(kept, 2).substr(0, 7), "Heading");
    heading.format.look.edit().keep_with_next = false;
    Exported loose(filled(45, heading, doc::Paragraph::plain("body one\nbody two")));
    EXPECT_NE(page_text(loose, 1).find("Heading"), std::string::npos);
}

// Two headings kept with their next and the body after them: when the body's
// first lines do not fit, both headings go to its page, not only the second.
TEST(PdfExportPagination, AChainOfKeptParagraphsMovesWhole) {
    auto document = filled(44, doc::Paragraph::plain("Chapter"), doc::Paragraph::plain("Section"));
    for (std::size_t b : {44u, 45u})
        std::get<doc::Paragraph>(document.blocks[b]).format.look.edit().keep_with_next = true;
    doc::Paragraph body = doc::Paragraph::plain("body one\nbody two");
    body.format.space_before = 0;
    body.format.space_after = 0;
    document.blocks.push_back(body);
    Exported out(document);
    EXPECT_EQ(page_text(out, 2).substr(0, 15), "Chapter\nSection");

}

// Paragraphs of one style that ask for contextual spacing drop their space
// before and after beside each other, keeping it beside another style.
TEST(PdfExportPagination, ContextualSpacingDropsSpaceBetweenParagraphsOfOneStyle) {
    auto item = [](std::string_view text, std::string_view style, bool contextual) {
        doc::Paragraph p = doc::Paragraph::plain(text);
        p.format.space_before = 10;
        p.format.space_after = 20;
        if (!style.empty())
            p.format.look.edit().style = doc::Symbol(style);
        p.format.look.edit().contextual_spacing = contextual;
        return p;
    };
    Exported out(doc::Document::from_paragraphs({item("first", "List", true), item("second", "List", true),
                                                 item("third", "List", false), item("fourth", "List", true),
                                                 item("fifth", "Body", true), item("sixth", "", true),
                                                 item("seventh", "", true)}));
    float line = 11 * (1069.0f + 293.0f) / 1000;
    EXPECT_NEAR(out.top_of("second") - out.top_of("first"), line, 0.2);
    EXPECT_NEAR(out.top_of("third") - out.top_of("second"), line + 10, 0.2) << "the third keeps its space before";
    EXPECT_NEAR(out.top_of("fourth") - out.top_of("third"), line + 20, 0.2) << "the third keeps its space after";
    EXPECT_NEAR(out.top_of("fifth") - out.top_of("fourth"), line + 20, 0.2) << "another style";
    EXPECT_NEAR(out.top_of("seventh") - out.top_of("sixth"), line, 0.2) << "the default style";
}

} // namespace
} // namespace core::pdf_export
