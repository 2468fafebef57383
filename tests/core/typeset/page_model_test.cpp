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

// A line break (U+2028) ends its line: the characters before it are that
// line's, an empty line stands between two breaks, and one follows a break
// that ends the paragraph, where the caret goes after it.
TEST(PageModel, EachLineBreakStartsALineOfItsOwn) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> lines; // the characters of each placed line
    };
    const Case cases[] = {
        {"one\u2028two\u2028three", {{0, 3}, {4, 7}, {8, 13}}},
        {"one\u2028\u2028two", {{0, 3}, {4, 4}, {5, 8}}},
        {"one\u2028", {{0, 3}, {4, 4}}},
        {"\u2028one", {{0, 0}, {1, 4}}},
    };
    for (const auto& c : cases) {
        doc::Paragraph code = doc::Paragraph::plain(c.text);
        code.format.role = doc::Role::code();
        auto pages = lay_out(doc::Document::from_paragraphs({code, doc::Paragraph::plain("after")}));
        ASSERT_EQ(pages.size(), 1u);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
        float bottom = 0;
        for (const auto& line : pages[0].lines) {
            if (line.source.block != 0)
                continue;
            lines.emplace_back(line.source.begin, line.source.end);
            EXPECT_GT(line.top + 0.01f, bottom) << c.text << ": the lines overlap";
            bottom = line.bottom;
        }
        EXPECT_EQ(lines, c.lines) << c.text;
        // No mark shows the break itself.
        for (const auto& [shown, source] : texts(pages[0]))
            EXPECT_EQ(shown.find("\u2028"), std::string::npos) << c.text;
    }
}

TEST(PageModel, AQuotationHasABarDownEachOfItsLinesAndOthersNone) {
    doc::Paragraph quote = doc::Paragraph::plain(std::string(60, 'q') + " " + std::string(60, 'u') + " " +
                                                 std::string(60, 'o'));
    quote.format.role = doc::Role::quote();
    const auto pages = lay_out(doc::Document::from_paragraphs({doc::Paragraph::plain("plain"), quote}));
    ASSERT_EQ(pages.size(), 1u);
    std::vector<const PlacedLine*> quoted;
    for (const auto& line : pages[0].lines)
        if (line.source.block == 1)
            quoted.push_back(&line);
    ASSERT_GE(quoted.size(), 2u);
    std::vector<const Rule*> bars;
    for (const auto& mark : pages[0].marks)
        if (const auto* rule = std::get_if<Rule>(&mark); rule && rule->color == quote_bar_color)
            bars.push_back(rule);
    ASSERT_EQ(bars.size(), quoted.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Vertical, from the line's top to its bottom, 12 points left of the text.
        EXPECT_EQ(bars[i]->x1, bars[i]->x2);
        EXPECT_NEAR(bars[i]->x1, quoted[i]->left - quote_bar_offset, 0.01f);
        EXPECT_EQ(bars[i]->y1, quoted[i]->top);
        EXPECT_EQ(bars[i]->y2, quoted[i]->bottom);
        EXPECT_EQ(bars[i]->line_width, quote_bar_width);
    }
    // One unbroken bar: each segment begins where the one above ends.
    for (std::size_t i = 1; i < bars.size(); ++i)
        EXPECT_NEAR(bars[i]->y1, bars[i - 1]->y2, 0.01f);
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
    EXPECT_EQ(pages[1].start.block, 3u); // the block after the page break begins the second page
    EXPECT_EQ(pages[1].start.page, 2u);
    EXPECT_GT(pages[1].content_bottom, pages[1].content_top);
    EXPECT_LT(pages[1].content_bottom, pages[1].height);
}

} // namespace
} // namespace core::typeset

namespace core::typeset {
namespace {

// Headings kept with their text, numbered lists, notes, tables and a page break over a dozen pages.
doc::Document long_document() {
    std::vector<doc::Paragraph> paragraphs;
    doc::Document document;
    for (int section = 0; section < 12; ++section) {
        doc::Paragraph heading = doc::Paragraph::plain("Bo‘lim " + std::to_string(section));
        heading.format.role = doc::Role::heading(1);
        heading.format.look.edit().keep_with_next = true;
        document.blocks.push_back(heading);
        for (int i = 0; i < 9; ++i) {
            doc::Paragraph p = doc::Paragraph::plain(std::string(60 + 37 * i, 'x').replace(10, 1, " ").replace(40, 1, " "));
            if (i % 3 == 0) {
                p.runs.push_back(doc::Run::note_atom(document.notes.size()));
                document.notes.push_back({{doc::Paragraph::plain("izoh")}, {}});
            }
            if (i >= 6)
                p.format.list = doc::ListItem{doc::ListKind::Numbered};
            document.blocks.push_back(p);
        }
        doc::Table table = doc::Table::grid(6, 2);
        for (auto& row : table.rows)
            row.cells[0].paragraphs = {doc::Paragraph::plain("cell text that wraps over a few lines of a narrow cell")};
        document.blocks.push_back(table);
        if (section == 5)
            document.blocks.push_back(doc::PageBreak{});
    }
    return document;
}

TEST(PageModel, ALayoutStartedAtAnyPageGoesOnAsTheWholeOneDid) {
    static const auto catalog = fonts::FontCatalog::builtin_only();
    const auto document = long_document();
    PageList whole;
    Typesetter full(document, catalog, whole, 0);
    ASSERT_TRUE(full.run({}));
    const auto order = full.note_order();
    ASSERT_GT(whole.pages.size(), 10u);
    auto same = [](const Page& a, const Page& b) {
        if (a.start != b.start || a.lines.size() != b.lines.size() || a.marks.size() != b.marks.size())
            return false;
        for (std::size_t i = 0; i < a.lines.size(); ++i)
            if (a.lines[i].source != b.lines[i].source || a.lines[i].top != b.lines[i].top)
                return false;
        return true;
    };
    for (std::size_t from = 1; from < whole.pages.size(); ++from) {
        const PageStart& start = whole.pages[from].start;
        if (!start.resumable)
            continue;
        PageList resumed;
        // Stops where the whole layout's next page but one begins.
        std::size_t stop_at = std::min(from + 2, whole.pages.size());
        auto stop = [&](const PageStart& s) { return stop_at < whole.pages.size() && s == whole.pages[stop_at].start; };
        auto last = Typesetter(document, catalog, resumed, 0).run_from(start, order, stop, {});
        ASSERT_TRUE(last) << from;
        ASSERT_EQ(resumed.pages.size(), stop_at - from) << "from page " << from + 1;
        for (std::size_t k = 0; k < resumed.pages.size(); ++k)
            EXPECT_TRUE(same(resumed.pages[k], whole.pages[from + k])) << "page " << from + k + 1 << " from " << from + 1;
        EXPECT_EQ(*last, stop_at);
    }
}

} // namespace
} // namespace core::typeset
