/*
 * Checks the spelling marks from the text that is asked about to the rectangles drawn under the
 * words. The first tests take the helpers alone: the cache key, the text with blanks for atoms and
 * the points of the wavy line. The others lay a document out, give page_marks the layout together
 * with that document, and compare the rectangles with the positions of the laid-out lines. The
 * built-in fonts are used, so the results do not hang on the fonts installed.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "app/editor/layout/layout.hpp"
#include "app/editor/story/caret_map.hpp"
#include "app/editor/story/spelling.hpp"
#include "app/editor/view/view.hpp"

namespace app::editor {
namespace {

namespace doc = core::document;

// Built on the first call and kept until the program ends, so the tests share one catalog and may
// hold the reference.
const core::fonts::FontCatalog& catalog() {
    static const auto c = core::fonts::FontCatalog::builtin_only();
    return c;
}

// Only a view: the text has to outlive the use of the span.
std::span<const std::byte> bytes(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

// The first line of the dictionary is its word count, as Hunspell's format has it. The affix part
// names just the encoding, so no ending is derived and a form such as "dunyoo" is unknown unless
// listed.
std::shared_ptr<const core::spell::Speller> speller(std::string_view dic) {
    auto made = core::spell::Speller::from_bytes("uz", core::spell::Apostrophes::Plain, bytes("SET UTF-8\n"), bytes(dic));
    return std::make_shared<const core::spell::Speller>(std::move(made).value());
}

TEST(ViewText, KeysAreSipHashOneThreeOverBothTextsWithTheirEnds) {
    struct Case {
        std::string_view a, b;
        std::uint64_t key;
    };
    for (const auto& c : {Case{"", "", 0x1dcbe1ce95dcba8eull}, Case{"en_US", "Salom dunyo", 0xf9326ba384fc1f21ull},
                          Case{"uz", "Ўзбекча матн", 0x40d39baca951f433ull}})
        EXPECT_EQ(view::text_key(c.a, c.b), c.key) << c.b;
    // Both pairs join to "abc". Their keys differ only if the end of each text goes into the hash.
    EXPECT_NE(view::text_key("ab", "c"), view::text_key("a", "bc"));
}

TEST(ViewText, SpellTextKeepsOffsetsWithBlanksForAtoms) {
    doc::Paragraph paragraph = doc::Paragraph::plain("Rasm");
    doc::Run picture;
    picture.text = std::string(doc::atom_text);
    picture.image = 0;
    paragraph.runs.push_back(picture);
    // The object character typed as plain text is three bytes but one character, and gives one
    // blank just as the picture does. The result has ten characters, so an offset found in it fits
    // the paragraph unchanged.
    paragraph.push_text("bor\xEF\xBF\xBC.", {});
    EXPECT_EQ(view::spell_text(paragraph), "Rasm bor .");
}

TEST(ViewText, SquiggleAlternatesEveryTwoPixels) {
    using P = page::Point;
    // From x 10 to 15 in steps of 2 gives 10, 12 and 14, as 16 would pass the edge. The height
    // swings between the bottom, 20, and 3 above it.
    EXPECT_EQ(view::squiggle_points({{10, 0}, {15, 20}}), (std::vector<P>{{10, 17}, {12, 20}, {14, 17}}));
    EXPECT_EQ(view::squiggle_points({{10, 0}, {11, 20}}).size(), 1u);  // too short to draw
    EXPECT_TRUE(view::squiggle_points({{10, 0}, {9, 20}}).empty());
}

struct Laid {
    doc::Document document;
    layout::DocumentLayout layout;
};

Laid lay(std::vector<doc::Paragraph> paragraphs) {
    Laid out{doc::Document::from_paragraphs(std::move(paragraphs)), {}};
    // Laid out from the document already in its place in the result, as the argument has been
    // moved from.
    out.layout = layout::lay_out_document(out.document, catalog()).value();
    return out;
}

TEST(SpellMarks, AMisspelledWordGetsARectangleUnderItsGlyphs) {
    const Laid laid = lay({doc::Paragraph::plain("Salom dunyoo qator"), doc::Paragraph::plain("qator Salom")});
    story::SpellMarks marks(speller("3\nSalom\ndunyo\nqator\n"));
    const auto rects = marks.page_marks(laid.layout, laid.document, 0);
    ASSERT_EQ(rects.size(), 1u);
    // "Salom" and a blank take six characters, so "dunyoo" covers 6..12. The line itself turns
    // these offsets into x, which keeps font widths out of the test.
    const auto line = story::caret_line(laid.layout[0], 0, laid.layout[0].lines.at(0), 0);
    EXPECT_FLOAT_EQ(rects[0].min.x, line.x_of(6));
    EXPECT_FLOAT_EQ(rects[0].max.x, line.x_of(12));
    EXPECT_GT(rects[0].max.x, rects[0].min.x);
    // Two paragraphs with different texts make two entries, the one without a mistake included.
    EXPECT_EQ(marks.cached(), 2u);
    marks.page_marks(laid.layout, laid.document, 0);
    EXPECT_EQ(marks.cached(), 2u);  // each text asked once
}

TEST(SpellMarks, OnlyTheLinesInViewAreChecked) {
    const Laid laid = lay({doc::Paragraph::plain("dunyoo one"), doc::Paragraph::plain("dunyoo two"),
                           doc::Paragraph::plain("dunyoo three")});
    const auto& lines = laid.layout[0].lines;
    ASSERT_EQ(lines.size(), 3u);
    struct Case {
        const char* name;
        float top, bottom; // page points in view
        std::size_t marks;
    };
    // Used as both top and bottom, this makes a view without height that still touches the second
    // line.
    const float middle = (lines[1].top + lines[1].bottom) / 2;
    const Case cases[] = {
        {"the whole page", -1e9f, 1e9f, 3},
        {"the second line only", middle, middle, 1},
        {"from the second line down", lines[1].top, 1e9f, 2},
        {"above the text", -100, lines[0].top - 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case so that the cache starts empty. The last words are all listed,
        // so each line holds exactly one mistake and the number of marks equals the number of
        // lines checked.
        story::SpellMarks marks(speller("4\ndunyo\none\ntwo\nthree\n"));
        EXPECT_EQ(marks.page_marks(laid.layout, laid.document, 0, c.top, c.bottom).size(), c.marks);
        EXPECT_EQ(marks.cached(), c.marks);  // nothing out of view is asked
    }
}

TEST(SpellMarks, CellsNotesAndBandsAreCheckedWhereTheyArePrinted) {
    // One misspelled word goes into the second cell, one into the note and one into the header.
    // The body's "Salom" is right and the first cell is empty, which makes three marks in all.
    doc::Document document;
    auto table = doc::Table::grid(1, 2);
    table.rows[0].cells[1].paragraphs = {doc::Paragraph::plain("qator dunyoo")};
    document.blocks.push_back(std::move(table));
    doc::Paragraph body = doc::Paragraph::plain("Salom");
    body.runs.push_back(doc::Run::note_atom(0));
    document.blocks.push_back(std::move(body));
    document.notes.push_back({{doc::Paragraph::plain("qatorr")}, std::nullopt});
    document.section.bands.header = {doc::Paragraph::plain("Salomm")};
    const auto laid = layout::lay_out_document(document, catalog()).value();
    story::SpellMarks marks(speller("3\nSalom\ndunyo\nqator\n"));
    const auto rects = marks.page_marks(laid, document, 0);
    namespace typeset = core::typeset;
    // One mark per story, each under a line of that story.
    auto marked = [&](auto&& keep) {
        return std::count_if(rects.begin(), rects.end(), [&](const page::Rect& rect) {
            return std::any_of(laid[0].lines.begin(), laid[0].lines.end(), [&](const typeset::PlacedLine& line) {
                return keep(line.source) && rect.min.y == line.top && rect.min.x >= line.left - 0.01f &&
                       rect.max.x <= line.right + 0.01f;
            });
        });
    };
    EXPECT_EQ(rects.size(), 3u);
    EXPECT_EQ(marked([](const typeset::Source& s) { return s.row == 0 && s.cell == 1; }), 1);
    EXPECT_EQ(marked([](const typeset::Source& s) { return s.story == typeset::Source::Story::Note; }), 1);
    EXPECT_EQ(marked([](const typeset::Source& s) { return s.story == typeset::Source::Story::Header; }), 1);
}

TEST(SpellMarks, HunspellEnglishMarksOnlyTheTypo) {
    const std::filesystem::path folder = "/usr/share/hunspell";
    if (!std::filesystem::exists(folder / "en_US.dic"))
        GTEST_SKIP() << "hunspell-en-us is not installed";
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string aff = read(folder / "en_US.aff"), dic = read(folder / "en_US.dic");
    // The two strings are passed as views, so they are kept as locals for the length of the test.
    auto made = core::spell::Speller::from_bytes("en_US", core::spell::Apostrophes::Plain, bytes(aff), bytes(dic));
    ASSERT_TRUE(made);
    story::SpellMarks marks(std::make_shared<const core::spell::Speller>(std::move(*made)));
    const Laid laid = lay({doc::Paragraph::plain("The quick brwn fox jumps")});
    const auto rects = marks.page_marks(laid.layout, laid.document, 0);
    ASSERT_EQ(rects.size(), 1u);
    const auto line = story::caret_line(laid.layout[0], 0, laid.layout[0].lines.at(0), 0);
    // "The quick " is ten characters long, so "brwn" covers 10..14.
    EXPECT_FLOAT_EQ(rects[0].min.x, line.x_of(10));
    EXPECT_FLOAT_EQ(rects[0].max.x, line.x_of(14));
}

} // namespace
} // namespace app::editor
