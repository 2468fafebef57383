// The page model the typesetter hands out: every mark says which story,
// paragraph and characters it shows, so an editor can hit-test what the PDF
// prints; pages say where in the body they begin.
#include <gtest/gtest.h>

#include "core/typeset/typesetter.hpp"

namespace core::typeset {
namespace {
namespace doc = core::document;

std::vector<Page> lay_out(const doc::Document& document) {
    static const auto catalog = fonts::FontCatalog::builtin_only();
    PageList pages;
    auto count = Typesetter(document, catalog, pages, 0).run({});
    EXPECT_TRUE(count);
    EXPECT_EQ(pages.pages.size(), count.value_or(0));
    return std::move(pages.pages);
}

// The characters each text mark of a story shows, as the document counts them.
std::vector<std::pair<std::string, Source>> texts(const Page& page) {
    std::vector<std::pair<std::string, Source>> out;
    for (const auto& mark : page.marks)
        if (const auto* text = std::get_if<PlacedText>(&mark))
            out.emplace_back(text->text, text->source);
    return out;
}

TEST(PageModel, TextMarksCarryTheirParagraphAndCharacters) {
    doc::Paragraph first = doc::Paragraph::plain("Hello ");
    doc::RunStyle bold;
    bold.bold = true;
    first.runs.push_back(doc::Run::plain("dunyo", bold));
    first.runs.push_back(doc::Run::note_atom(0));
    first.runs.push_back(doc::Run::plain(" Ўзбек"));
    auto document = doc::Document::from_paragraphs({first, doc::Paragraph::plain("second")});
    document.notes.push_back({{doc::Paragraph::plain("note text")}, {}});
    auto pages = lay_out(document);
    ASSERT_EQ(pages.size(), 1u);

    struct Case {
        std::string text;
        Source::Story story;
        std::size_t block;
        std::uint32_t begin, end;
    };
    const Case cases[] = {
        {"Hello ", Source::Story::Body, 0, 0, 6},
        {"dunyo", Source::Story::Body, 0, 6, 11},
        {"1", Source::Story::Body, 0, 11, 12}, // the note reference atom, shown as its number
        {" Ўзбек", Source::Story::Body, 0, 12, 18},
        {"second", Source::Story::Body, 1, 0, 6},
        {"note text", Source::Story::Note, 0, 0, 9}, // the number before it is the typesetter's own
    };
    auto marks = texts(pages[0]);
    for (const auto& c : cases) {
        auto found = std::find_if(marks.begin(), marks.end(), [&](const auto& m) {
            return m.first.find(c.text) != std::string::npos && m.second.story == c.story && m.second.block == c.block;
        });
        ASSERT_NE(found, marks.end()) << c.text;
        // A mark may join neighbouring words of one look: its range holds the case's characters.
        EXPECT_LE(found->second.begin, c.begin) << c.text;
        EXPECT_GE(found->second.end, c.end) << c.text;
        if (found->first == c.text) {
            EXPECT_EQ(found->second.begin, c.begin) << c.text;
            EXPECT_EQ(found->second.end, c.end) << c.text;
        }
    }
    // One placed line per body line, in the order placed, with the body's characters.
    ASSERT_GE(pages[0].lines.size(), 2u);
    EXPECT_EQ(pages[0].lines[0].source.block, 0u);
    EXPECT_EQ(pages[0].lines[0].source.begin, 0u);
    EXPECT_EQ(pages[0].lines[0].source.end, 18u);
    EXPECT_EQ(pages[0].lines[1].source.block, 1u);
    EXPECT_LT(pages[0].lines[0].bottom, pages[0].lines[1].bottom);
}

TEST(PageModel, CellsBandsAndPageStartsAreNamed) {
    auto document = doc::Document::from_paragraphs({doc::Paragraph::plain("before")});
    doc::Table table = doc::Table::grid(2, 2);
    table.rows[1].cells[1].paragraphs = {doc::Paragraph::plain("cell")};
    document.blocks.push_back(table);
    document.blocks.push_back(doc::PageBreak{});
    document.blocks.push_back(doc::Paragraph::plain("after"));
    document.section.bands.footer = {doc::Paragraph::plain("foot")};
    auto pages = lay_out(document);
    ASSERT_EQ(pages.size(), 2u);

    auto find = [](const Page& page, std::string_view text) {
        for (const auto& [shown, source] : texts(page))
            if (shown == text)
                return source;
        ADD_FAILURE() << text;
        return Source{};
    };
    Source cell = find(pages[0], "cell");
    EXPECT_EQ(cell.block, 1u);
    EXPECT_EQ(cell.row, 1u);
    EXPECT_EQ(cell.cell, 1u);
    EXPECT_EQ(find(pages[1], "foot").story, Source::Story::Footer);
    EXPECT_EQ(pages[0].start, (PageStart{0, 0}));
    EXPECT_EQ(pages[1].start.block, 2u); // the page break begins the second page
    EXPECT_GT(pages[1].content_bottom, pages[1].content_top);
    EXPECT_LT(pages[1].content_bottom, pages[1].height);
}

} // namespace
} // namespace core::typeset
