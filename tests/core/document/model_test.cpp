/*
 * Pins the value rules of the document model and the metrics computed from it: how runs merge and
 * are counted, how table spans map to columns, how images compare, how symbols are shared, and how
 * list markers, sizes, indents and paper names are derived. Most tests build their own values and
 * can run in any order. The Symbol tests are different, because symbols live in one table for the
 * whole process, so a text interned by one test is still there for the next.
 */
#include "core/document/model.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/document/metrics.hpp"

namespace core::document {
namespace {

// A style unlike the default, used to force push_text to start a new run.
RunStyle bold() {
    RunStyle style;
    style.bold = true;
    return style;
}

// Empty text still gives one run, so runs[0] is valid after plain. A default Paragraph has no runs
// at all.
TEST(Paragraph, PlainOfEmptyTextHasOneEmptyRun) {
    auto paragraph = Paragraph::plain("");
    ASSERT_EQ(paragraph.runs.size(), 1u);
    EXPECT_EQ(paragraph.runs[0].text, "");
    EXPECT_EQ(paragraph.char_len(), 0u);
}

// Length is counted in characters, not bytes: "a" is one, U+02BB is one although it takes two
// bytes in UTF-8, and the note atom adds the third.
TEST(Paragraph, AtomCountsOneCharacterAndShowsAsObjectReplacement) {
    Paragraph paragraph = Paragraph::plain("a\u02BB");
    paragraph.runs.push_back(document::Run::note_atom(0));
    EXPECT_EQ(paragraph.char_len(), 3u);
    EXPECT_EQ(paragraph.text(), "a\u02BB\uFFFC");
    EXPECT_TRUE(paragraph.has_atomic());
    EXPECT_EQ(document::Run::image_atom(2).char_len(), 1u);
}

TEST(Paragraph, PushTextExtendsOnlyAMatchingPlainRun) {
    Paragraph paragraph = Paragraph::plain("a");
    paragraph.push_text("b", {});
    ASSERT_EQ(paragraph.runs.size(), 1u);
    EXPECT_EQ(paragraph.runs[0].text, "ab");
    // Empty text adds nothing, even when its style differs from that of the last run.
    paragraph.push_text("", bold());
    EXPECT_EQ(paragraph.runs.size(), 1u);
    paragraph.push_text("c", bold());
    EXPECT_EQ(paragraph.runs.size(), 2u);

    // All three kinds of last run have the default style, so style alone would allow a merge. Text
    // joined to them would become part of a field, a tracked change or a hyperlink, so push_text
    // must open a second run.
    document::Run revised = document::Run::plain("r");
    revised.revision = Revision{};
    document::Run wrapped = document::Run::plain("w");
    wrapped.wrapper = Native{"<w:hyperlink>", "", DocFormat::Docx};
    for (const document::Run& last : {document::Run::field_atom(Field::Page), revised, wrapped}) {
        Paragraph p;
        p.runs.push_back(last);
        p.push_text("x", {});
        EXPECT_EQ(p.runs.size(), 2u) << last.text;
    }
}

TEST(Role, HeadingLevelIsClampedToOneThroughThree) {
    // The braces build a Role directly and skip the clamping that heading() does.
    EXPECT_EQ(Role::heading(0), (Role{Role::Kind::Heading, 1}));
    EXPECT_EQ(Role::heading(2).level, 2);
    EXPECT_EQ(Role::heading(7).level, 3);
}

// The spans 2, 0 and 1 count as 2, 1 and 1, four columns in all. Cell 0 covers columns 0 and 1,
// cell 1 column 2 and cell 2 column 3. A cell index past the end gives the total width, while a
// column past the end gives nullopt.
TEST(Row, SpansOfZeroCountAsOne) {
    Row row = Row::empty(3);
    row.cells[0].span = 2;
    row.cells[1].span = 0;
    EXPECT_EQ(row.columns(), 4u);
    EXPECT_EQ(row.column_of(2), 3u);
    EXPECT_EQ(row.column_of(9), 4u);
    EXPECT_EQ(row.cell_at(1), 0u);
    EXPECT_EQ(row.cell_at(2), 1u);
    EXPECT_EQ(row.cell_at(4), std::nullopt);
}

// Data that cannot be read as a picture is not rejected: its 13 bytes and the given type stay, and
// the size of zero marks it as unmeasured.
TEST(Image, FromDataOfNoPictureKeepsBytesWithZeroSize) {
    auto image = Image::from_data(SharedBytes::copy_of(std::string_view("not a picture")), "png");
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.media_type, "png");
    EXPECT_EQ(image.data.size(), 13u);
}

// Copying a document leaves the image buffer shared. Equality looks at content, so an equal buffer
// allocated separately still compares equal, and only different bytes make the documents differ.
TEST(Document, CopiesShareImageBytesAndCompareByContent) {
    Document document = Document::from_paragraphs({Paragraph::plain("a")});
    document.images.push_back(Image::from_data(Bytes(1 << 20, std::byte{7}), "png"));
    Document copy = document;
    EXPECT_TRUE(copy.images[0].data.shares_with(document.images[0].data));
    EXPECT_EQ(copy, document);
    copy.images[0].data = Bytes(1 << 20, std::byte{7});
    EXPECT_EQ(copy, document);
    copy.images[0].data = Bytes(1, std::byte{7});
    EXPECT_NE(copy, document);
}

TEST(Document, FromParagraphsHasDefaultSection) {
    auto document = Document::from_paragraphs({Paragraph::plain("a"), Paragraph::plain("b")});
    EXPECT_EQ(document.blocks.size(), 2u);
    EXPECT_EQ(document.section.page, PageSetup{});
    EXPECT_FALSE(document.origin);
    // A missing origin is written as 255. Reading a byte that names no format gives nullopt, not
    // an invalid enum value.
    EXPECT_EQ(format_byte(document.origin), 255);
    EXPECT_EQ(format_from_byte(5), DocFormat::Markdown);
    EXPECT_EQ(format_from_byte(7), std::nullopt);
}

TEST(Symbol, SameTextSameIndexAcrossThreads) {
    Symbol a("Times New Roman");
    EXPECT_EQ(Symbol("Times New Roman"), a);
    EXPECT_NE(Symbol("times new roman"), a);
    EXPECT_EQ(*a.name(), "Times New Roman");
    EXPECT_EQ(*Symbol("").name(), "");
    // An index that was never handed out reads as an empty name, so a bad index does not fail.
    EXPECT_EQ(*Symbol::from_index(4'000'000'000u).name(), "");
    EXPECT_EQ(Symbol("say \"hi\"\n").debug(), "\"say \\\"hi\\\"\\n\"");

    std::vector<std::thread> threads;
    // The vector has its full size before the threads start and each thread writes only its own
    // slot, so it needs no lock. All threads are joined before the slots are read.
    std::vector<std::uint32_t> seen(8);
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = Symbol("raced text").index(); });
    for (auto& thread : threads)
        thread.join();
    for (auto index : seen)
        EXPECT_EQ(index, seen[0]);
}

// The difference of exactly one holds only if both texts are new to the process and nothing else
// is interned between them. Other tests in the same binary must not use these two texts.
TEST(Symbol, NewTextsGetIncreasingIndices) {
    Symbol first("symbol order one");
    Symbol second("symbol order two");
    EXPECT_EQ(second.index(), first.index() + 1);
}

// A number of nullopt means the item has no count, and it is then shown with a bullet even if its
// kind is Numbered.
struct MarkerCase {
    ListKind kind;
    std::uint8_t level;
    std::optional<std::uint64_t> number;
    const char* marker;
};

// The level picks the style in a cycle of three: decimal, letters, roman, so level 3 is decimal
// again and level 5 roman. Letters have no zero digit: 26 is z, 27 is aa, 702 is 26 * 26 + 26 and
// gives zz, and 703 starts aaa. Zero has no letter, which leaves just the dot.
TEST(Metrics, ListMarkers) {
    const MarkerCase cases[] = {
        {ListKind::Numbered, 0, 12, "12."},   {ListKind::Numbered, 1, 1, "a."},   {ListKind::Numbered, 1, 26, "z."},
        {ListKind::Numbered, 1, 27, "aa."},   {ListKind::Numbered, 1, 28, "ab."}, {ListKind::Numbered, 1, 702, "zz."},
        {ListKind::Numbered, 1, 703, "aaa."}, {ListKind::Numbered, 2, 4, "iv."},  {ListKind::Numbered, 5, 1994, "mcmxciv."},
        {ListKind::Numbered, 3, 7, "7."},     {ListKind::Numbered, 1, 0, "."},    {ListKind::Numbered, 0, 0, "0."},
        {ListKind::Bullet, 4, 3, "\u25E6"},   {ListKind::Numbered, 0, {}, "\u2022"}, {ListKind::Bullet, 2, {}, "\u25AA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list_marker(c.kind, c.level, c.number), c.marker) << c.marker;
}

// Without a style the level's usual one applies, and without a label the number is followed by a
// dot.
struct StyledMarkerCase {
    std::uint8_t level;
    std::optional<NumberStyle> style;
    std::optional<std::string> label;
    std::uint64_t number;
    const char* marker;
};

// In a label, %n stands for level n - 1, counting from zero. Only the item's own number is known
// here, so "%1.%2." at level 1 with number 5 loses the outer part and its dot and becomes "5.".
TEST(Metrics, ListMarkersFollowTheSourcesStyle) {
    const StyledMarkerCase cases[] = {
        {0, NumberStyle::LowerLetter, "%1)", 2, "b)"},    {0, NumberStyle::UpperRoman, "%1.", 4, "IV."},
        {2, NumberStyle::Decimal, "(%3)", 3, "(3)"},      {1, NumberStyle::UpperLetter, std::nullopt, 28, "AB."},
        {1, std::nullopt, "%2)", 2, "b)"},                {1, NumberStyle::Decimal, "%1.%2.", 5, "5."},
        {0, NumberStyle::LowerRoman, "Step %1:", 9, "Step ix:"},
    };
    for (const auto& c : cases) {
        ListItem item{.kind = ListKind::Numbered, .level = c.level, .number_style = c.style, .label = c.label};
        EXPECT_EQ(list_marker(item, c.number), c.marker) << c.marker;
    }
    // A bullet ignores both the number style and the label and shows the symbol of its level.
    ListItem bullet{.kind = ListKind::Bullet, .level = 1, .number_style = NumberStyle::UpperRoman, .label = "%2"};
    EXPECT_EQ(list_marker(bullet, 3), "\u25E6");
}

// An outline level that numbers nothing shows its literal text, whatever
// the kind it was read as, and takes no list indent.
TEST(Metrics, UnnumberedLevelsShowOnlyTheirText) {
    // Placeholders vanish but the text around them stays, so "%1.%2.%3" leaves its two dots.
    // Passing a number or nullopt must make no difference.
    const StyledMarkerCase cases[] = {
        {0, NumberStyle::None, "%1", 3, ""},         {1, NumberStyle::None, "Part %2", 3, "Part "},
        {2, NumberStyle::None, "%1.%2.%3", 1, ".."}, {0, NumberStyle::None, std::nullopt, 1, ""},
    };
    for (auto kind : {ListKind::Bullet, ListKind::Numbered}) {
        for (const auto& c : cases) {
            ListItem item{.kind = kind, .level = c.level, .number_style = c.style, .label = c.label};
            EXPECT_EQ(list_marker(item, c.number), c.marker) << c.marker;
            EXPECT_EQ(list_marker(item, std::nullopt), c.marker) << c.marker;
        }
    }
    ParagraphFormat heading;
    heading.list = ListItem{.kind = ListKind::Bullet, .level = 1, .number_style = NumberStyle::None, .label = "%2"};
    heading.indent_left = 10;
    EXPECT_EQ(left_indent(heading), 10);
}

// The run's own size comes first, then the size in the paragraph's look, then the default of its
// role.
TEST(Metrics, StyleSizeStandsUnderTheRunsOwn) {
    ParagraphFormat heading;
    heading.role = Role::heading(1);
    EXPECT_EQ(run_size(heading, {}), 20.0f);
    heading.look.edit().size = 16;
    EXPECT_EQ(run_size(heading, {}), 16.0f);
    EXPECT_EQ(run_size(heading, RunStyle{.size = 9.0f}), 9.0f);
}

TEST(Metrics, SizesShiftsAndIndents) {
    ParagraphFormat title;
    title.role = Role::title();
    RunStyle sized;
    sized.size = 9;
    EXPECT_EQ(run_size(title, sized), 9);
    EXPECT_EQ(run_size(title, {}), 26);
    // A Role built directly can hold a level outside one to three, so role_size has to cope with 0
    // and 9 as well.
    EXPECT_EQ(role_size(Role{Role::Kind::Heading, 0}), 20);
    EXPECT_EQ(role_size(Role{Role::Kind::Heading, 9}), 13.5f);
    EXPECT_EQ(role_size(Role::code()), 10);

    RunStyle sup;
    sup.size = 12;
    sup.vertical = superscript;
    // At size 12 the raised glyph is 12 * 0.65 = 7.8, and its shift is 12 * 0.35 = 4.2, negative
    // because up is negative. The subscript moves down by 12 * 0.15 = 1.8.
    EXPECT_FLOAT_EQ(glyph_size({}, sup), 7.8f);
    EXPECT_FLOAT_EQ(baseline_shift({}, sup), -4.2f);
    sup.vertical = subscript;
    EXPECT_FLOAT_EQ(baseline_shift({}, sup), 1.8f);

    ParagraphFormat quote;
    quote.role = Role::quote();
    quote.list = ListItem{ListKind::Bullet, 2};
    quote.indent_left = 10;
    // Indents add up: 10 is the paragraph's own, and the other 78 come from the quote role and the
    // level 2 list together.
    EXPECT_EQ(left_indent(quote), 88);
}

// Sizes are in points and match with a small tolerance in either orientation. Letter is 612 by
// 792, so 614 by 790, two points off on each side, still counts, but a width of 615 is three off
// and does not.
TEST(PageSetup, NamedPapersInEitherOrientation) {
    auto page = [](float w, float h) {
        PageSetup setup;
        setup.width = w;
        setup.height = h;
        return setup.paper();
    };
    EXPECT_EQ(page(842, 595), PaperSize::A4);
    EXPECT_EQ(page(614, 790), PaperSize::Letter);
    EXPECT_EQ(page(615, 792), std::nullopt);
    auto legal = PageSetup::of(PaperSize::Legal, Orientation::Landscape);
    EXPECT_EQ(legal.width, 1008);
    EXPECT_EQ(legal.height, 612);
    EXPECT_EQ(PageSetup::of(PaperSize::A4, Orientation::Portrait), PageSetup{});
}

} // namespace
} // namespace core::document
