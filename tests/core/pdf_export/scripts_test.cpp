// Text in many scripts exported one paragraph each: every character comes back
// out of the PDF, is drawn by an embedded face, and leaves ink on the page.
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "core/pdf/pdf.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/platform/temp_dir.hpp"
#include "tests/support/render.hpp"
#include "tests/support/shell.hpp"

namespace core::pdf_export {
namespace {
namespace doc = core::document;
namespace fs = std::filesystem;

const std::vector<std::string> texts{
    "Latin: The quick brown fox",
    "Кириллица: Съешь же ещё этих булок",
    "中文：世界你好",
    "日本語：こんにちは世界、カタカナ",
    "العربية: مرحبا بالعالم",
    "עברית: שלום עולם",
    "ქართული: გამარჯობა",
    "हिन्दी: नमस्ते दुनिया",
    "Symbols: ∨ ∧ → ≤ ∑ ∞",
    "Marks: W̃ ñ é ǘ",
    "Emoji: 😀 👍",
    "More emoji: 🐔 🥚 💩",
    "Mixed: 中文字 العربية",
};

bool right_to_left(const std::string& text) { return text.find("\xD7") != std::string::npos || text.find("\xD8") != std::string::npos || text.find("\xD9") != std::string::npos; }

class Scripts : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new platform::TempDir(*platform::TempDir::create("pdf-export-scripts-"));
        pdf = dir->path() / "scripts.pdf";
        std::vector<doc::Paragraph> paragraphs;
        for (const auto& text : texts)
            paragraphs.push_back(doc::Paragraph::plain(text));
        paragraphs.push_back(doc::Paragraph::plain("Nothing draws: \U000F0000 end"));
        auto written = export_document(doc::Document::from_paragraphs(std::move(paragraphs)), fonts::FontCatalog::shared(), pdf);
        ASSERT_TRUE(written) << written.error().text();
        missing = written->missing_characters;
    }
    static void TearDownTestSuite() { delete dir; }
    static inline platform::TempDir* dir = nullptr;
    static inline fs::path pdf;
    static inline std::u32string missing;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "\f")
            lines.push_back(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
    return lines;
}

TEST_F(Scripts, EveryParagraphComesBackExactly) {
    // poppler shows right-to-left runs in its own visual way; the engine's own
    // extraction gives them in logical order.
    ASSERT_TRUE(pdf::bind_pdfium(fs::path(RAVILO_PDFIUM_LIBRARY).parent_path()));
    auto& engine = pdf::PdfEngine::shared();
    auto document = engine.open(pdf);
    ASSERT_TRUE(document) << document.error().text();
    auto ours = lines_of(engine.page_text(*document, 0).value());
    auto poppler = lines_of(test_support::shell("pdftotext -nopgbrk '" + pdf.string() + "' -"));
    ASSERT_EQ(ours.size(), texts.size() + 1);
    ASSERT_EQ(poppler.size(), texts.size() + 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(ours[i], texts[i]) << i;
        if (!right_to_left(texts[i])) {
            EXPECT_EQ(poppler[i], texts[i]) << i;
        }
    }
    // A character no face has is drawn as .notdef and reads back as U+FFFD, never as another character.
    EXPECT_EQ(poppler.back(), "Nothing draws: \xEF\xBF\xBD end");
    // ... and the export names it, and only it.
    EXPECT_EQ(missing, U"\U000F0000");
}

TEST_F(Scripts, EveryFaceIsEmbeddedWithItsOwnFontType) {
    auto listed = test_support::shell("pdffonts '" + pdf.string() + "' 2>&1");
    EXPECT_EQ(listed.find("Error"), std::string::npos) << listed;
    std::smatch row;
    std::regex face(R"((\S+)\s+(CID TrueType|CID Type 0C \(OT\))\s+Identity-H\s+yes\s+yes\s+yes)");
    std::size_t rows = 0;
    bool cjk_is_cff = false;
    for (auto it = std::sregex_iterator(listed.begin(), listed.end(), face); it != std::sregex_iterator(); ++it) {
        ++rows;
        if ((*it)[1].str().find("CJK") != std::string::npos)
            cjk_is_cff = (*it)[2] == "CID Type 0C (OT)";
    }
    EXPECT_EQ(rows + 2, lines_of(listed).size()) << "every face embedded, subset, with ToUnicode:\n" << listed;
    EXPECT_GE(rows, 4u) << listed;
    EXPECT_TRUE(cjk_is_cff) << listed;
    auto check = test_support::shell("qpdf --check '" + pdf.string() + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    // poppler reads every font program without complaint.
    EXPECT_EQ(test_support::shell("pdftotext '" + pdf.string() + "' /dev/null 2>&1"), "");
}

TEST_F(Scripts, EveryLineLeavesInkWhereItsTextIs) {
    auto page = test_support::render_first_page(pdf, dir->path());
    ASSERT_GT(page.width, 0);
    // Line boxes as poppler finds them, in points (one pixel each at 72 dpi).
    auto boxes = test_support::shell("pdftotext -bbox-layout -f 1 -l 1 '" + pdf.string() + "' -");
    std::regex line(R"re(<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re");
    std::size_t lines = 0;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), line); it != std::sregex_iterator(); ++it) {
        int x0 = static_cast<int>(std::stof((*it)[1])), y0 = static_cast<int>(std::stof((*it)[2]));
        int x1 = static_cast<int>(std::stof((*it)[3])), y1 = static_cast<int>(std::stof((*it)[4]));
        // The right half of the line: past the label, where the script's own letters are.
        long ink = 0;
        for (int y = y0; y < y1 && y < page.height; ++y)
            for (int x = (x0 + x1) / 2; x < x1 && x < page.width; ++x)
                ink += page.at(x, y) < 128;
        EXPECT_GT(ink, 20) << "line " << lines;
        ++lines;
    }
    EXPECT_EQ(lines, texts.size() + 1);
}

} // namespace
} // namespace core::pdf_export
