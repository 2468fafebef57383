// Frame arithmetic, hit tests, table grids, styled text and the in-place
// text buffer, without a window.
#include <gtest/gtest.h>

#include "app/widgets/slide_editor/art.hpp"
#include "app/widgets/slide_editor/frame_edit.hpp"
#include "app/widgets/slide_editor/pictures.hpp"

namespace app::widgets::slide_editor {
namespace {

namespace pres = core::document::presentation;
using frame_edit::Handle;
using pres::Frame;

// One drag of a frame: the handle, the starting frame as x, y, width, height, the drag distance
// and the frame that must result.
struct ApplyCase {
    const char* label;
    // A horizontal and a vertical part, each -1, 0 or 1: -1 drags the left or top edge, 1 the
    // right or bottom edge, and 0 leaves that axis alone. With both parts 0 the whole frame moves.
    Handle handle;
    Frame start;
    std::int64_t dx, dy;
    // Has an effect on corner handles; a single edge stretches freely even when it is set, as
    // edge_ignores_aspect shows.
    bool keep_aspect;
    Frame want;
};

// A dragged edge stops where the side would fall below 91440: in left_past_right the right edge
// stays at 200000, so the left one ends at 200000 - 91440 = 108560. The limit applies to the
// dragged axis alone, so a width of 50000 survives a drag of the top edge. With the aspect kept,
// the smaller of the two scales wins: 300000 to the right and 0 down gives 2.5 and 1, so the frame
// stays as it was.
const ApplyCase apply_cases[] = {
    {"move", {0, 0}, {10, 20, 300, 400}, 100, -50, false, {110, -30, 300, 400}},
    {"move_off_slide", {0, 0}, {10, 20, 300, 400}, -1000, 0, false, {-990, 20, 300, 400}},
    {"right_edge", {1, 0}, {0, 0, 200000, 100000}, 50000, 999, false, {0, 0, 250000, 100000}},
    {"left_past_right", {-1, 0}, {0, 0, 200000, 100000}, 500000, 0, false, {108560, 0, 91440, 100000}},
    {"top_keeps_narrow_width", {0, -1}, {0, 200000, 50000, 200000}, 0, -100000, false, {0, 100000, 50000, 300000}},
    {"corner_without_aspect", {1, 1}, {0, 0, 200000, 100000}, 0, 100000, false, {0, 0, 200000, 200000}},
    {"corner_aspect_square", {1, 1}, {0, 0, 200000, 100000}, 0, 100000, true, {0, 0, 200000, 100000}},
    {"corner_aspect_wide", {1, 1}, {0, 0, 200000, 100000}, 300000, 0, true, {0, 0, 200000, 100000}},
    {"top_left_aspect_keeps_far_corner", {-1, -1}, {100000, 100000, 200000, 100000}, -200000, -100000, true,
     {-100000, 0, 400000, 200000}},
    {"edge_ignores_aspect", {1, 0}, {0, 0, 200000, 100000}, 100000, 0, true, {0, 0, 300000, 100000}},
};

class HandleApply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(HandleApply, GivesTheFrame) {
    const auto& c = GetParam();
    EXPECT_EQ(c.handle.apply(c.start, c.dx, c.dy, c.keep_aspect), c.want);
}

// The label becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(FrameEdit, HandleApply, ::testing::ValuesIn(apply_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Later items lie on top: (75, 75) is inside both frames and gives index 1. An item without a
// frame can't be hit. The second frame ends at 50 + 100 = 150, which still counts, while 151 is
// outside.
TEST(FrameEdit, ItemAtTakesTheTopmostFramedItem) {
    std::vector<pres::edit::SlideItem> items(3);
    items[0].frame = Frame{0, 0, 100, 100};
    items[1].frame = Frame{50, 50, 100, 100};
    items[2].frame = std::nullopt;
    EXPECT_EQ(frame_edit::item_at(items, 75, 75), std::optional<std::size_t>(1));
    EXPECT_EQ(frame_edit::item_at(items, 10, 10), std::optional<std::size_t>(0));
    EXPECT_EQ(frame_edit::item_at(items, 150, 150), std::optional<std::size_t>(1)); // edge included
    EXPECT_EQ(frame_edit::item_at(items, 151, 150), std::nullopt);
}

// EMU per pixel of a slide 9144000 EMU wide shown 200 pixels wide.
constexpr std::int64_t k = 45720;

// At k EMU per pixel each cell is 100 pixels wide and 50 high, so the pixel positions in the test
// below can be worked out by hand.
pres::table::SlideTable two_by_two() {
    pres::table::SlideTable table;
    table.frame = Frame{0, 0, 200 * k, 100 * k};
    table.columns = {100 * k, 100 * k};
    for (int r = 0; r < 2; ++r) {
        pres::table::TableRow row;
        row.height = 50 * k;
        row.cells.resize(2);
        table.rows.push_back(row);
    }
    return table;
}

// The slide's rectangle starts at (10, 20), so grid positions carry that offset: the table's right
// edge is 10 + 200 = 210 and the line between the rows is at 20 + 50 = 70.
TEST(Grid, SpansStopAtTheGridAndBordersGoToTheFirstCell) {
    auto table = two_by_two();
    // A span of 3 in a table of two columns must be cut to 2. The cell beside it is marked as
    // merged, so a hit there has to be answered with the spanning cell, (0, 0).
    table.rows[0].cells[0].grid_span = 3;
    table.rows[0].cells[1].merged = true;
    const ImRect slide(ImVec2(10, 20), ImVec2(210, 120));
    art::TextCache cache;
    const auto grid = art::Grid::make(table, slide, 200 * k, cache);
    ASSERT_TRUE(grid);
    const auto wide = grid->cell(table, 0, 0);
    ASSERT_TRUE(wide);
    EXPECT_FLOAT_EQ(wide->Max.x, 210);
    EXPECT_FLOAT_EQ(wide->Max.y, 70);
    EXPECT_FALSE(grid->cell(table, 2, 0));
    // The line between the rows belongs to the first row's cell.
    EXPECT_EQ(grid->hit(table, ImVec2(160, 70)), (std::pair<std::size_t, std::size_t>(0, 0)));
    EXPECT_EQ(grid->hit(table, ImVec2(160, 71)), (std::pair<std::size_t, std::size_t>(1, 1)));
    // The largest spans a file can hold end at the grid's edges.
    table.rows[1].cells[0].row_span = ~std::uint64_t{0};
    // Adding this span to a row or column index would wrap around: 1 + (2^64 - 1) is 0 in unsigned
    // arithmetic. The span therefore has to be limited to the cells that remain, not checked after
    // the addition.
    table.rows[1].cells[0].grid_span = ~std::uint64_t{0};
    const auto corner = art::Grid::make(table, slide, 200 * k, cache)->cell(table, 1, 0);
    ASSERT_TRUE(corner);
    EXPECT_FLOAT_EQ(corner->Max.x, 210);
    EXPECT_FLOAT_EQ(corner->Max.y, 120);
    // Without columns there is nothing to lay out, and make returns no grid instead of an empty
    // one.
    table.columns.clear();
    EXPECT_FALSE(art::Grid::make(table, slide, 200 * k, cache));
}

// Each string becomes a paragraph of its own with a single run. An empty list gives a cell with no
// paragraphs, which differs from a cell holding one empty paragraph; the last row below uses both.
pres::table::TableCell text_cell(std::vector<std::string> lines) {
    pres::table::TableCell cell;
    for (auto& line : lines) {
        pres::TextParagraph paragraph;
        paragraph.runs.push_back(pres::runs::TextRun{std::move(line), {}});
        cell.paragraphs.push_back(std::move(paragraph));
    }
    return cell;
}

TEST(Grid, RowsOfNoHeightAreAsTallAsTheirText) {
    // Three rows of height 0 on a 1000-pixel slide: one line, two lines, an empty row.
    pres::table::SlideTable table;
    table.frame = Frame{0, 0, 500 * k, 0};
    table.columns = {250 * k, 250 * k};
    const std::vector<std::vector<pres::table::TableCell>> rows = {
        {text_cell({"One"}), text_cell({"Two"})},
        {text_cell({"Three"}), text_cell({"Four", "lines"})},
        {text_cell({}), text_cell({""})}};
    for (const auto& cells : rows)
        table.rows.push_back(pres::table::TableRow{cells, 0});
    const ImRect slide(ImVec2(0, 0), ImVec2(1000, 562.5f));
    art::TextCache cache;
    const auto grid = art::Grid::make(table, slide, 1000 * k, cache);
    ASSERT_TRUE(grid);
    // There is one edge more than there are rows, so row r lies between row_edges[r] and
    // row_edges[r + 1].
    ASSERT_EQ(grid->row_edges.size(), 4u);
    const float one = grid->row_edges[1] - grid->row_edges[0];
    const float two = grid->row_edges[2] - grid->row_edges[1];
    const float empty = grid->row_edges[3] - grid->row_edges[2];
    // 18-point text on a slide shown at 1000 / 9144000 * 12700 = 1.39 pixels per point.
    const float line = 18 * 12700.0f * (1000.0f / (1000 * k));
    // With these numbers line is 228600 / 45720 = 5 pixels, so a row of one line must be between 5
    // and 10 pixels high. The upper bound leaves room for cell margins and line spacing but not
    // for a second line.
    EXPECT_GT(one, line);
    EXPECT_LT(one, 2 * line);
    // The tallest cell sets the row's height: "Three" needs one line, but "Four" and "lines"
    // beside it need two.
    EXPECT_GT(two, one + 0.8f * line);
    // An empty row keeps the height of one line, so it can still be seen and clicked.
    EXPECT_NEAR(empty, one, 1.0f);
    // The cell of the second line is where the pointer finds it.
    EXPECT_EQ(grid->hit(table, ImVec2(400, grid->row_edges[2] - 2)), (std::pair<std::size_t, std::size_t>(1, 1)));
    // A row taller than its text keeps its own height.
    table.rows[0].height = 100 * k;
    // The grid is a snapshot of the table, so a changed row height needs a new one. 100 * k EMU is
    // 100 pixels, well above the text's need, and is used as it stands.
    const auto tall = art::Grid::make(table, slide, 1000 * k, cache);
    EXPECT_FLOAT_EQ(tall->row_edges[1] - tall->row_edges[0], 100);
}

// The scale is the shown width divided by the slide's width, with the divisor held at 1 or more. A
// slide width of 0 thus gives 100 / 1 instead of a division by zero.
TEST(SlideScale, AWidthBelowTwoCountsAsOne) {
    const ImRect rect(ImVec2(0, 0), ImVec2(100, 50));
    EXPECT_FLOAT_EQ(art::slide_scale(rect, 0), 100);
    EXPECT_FLOAT_EQ(art::slide_scale(rect, 1), 100);
    EXPECT_FLOAT_EQ(art::slide_scale(rect, 1000), 0.1f);
}

// Builds a paragraph from pairs of text and boldness, one run for each pair, so a test can place a
// change of format at an exact character.
pres::TextParagraph paragraph(std::vector<std::pair<std::string, bool>> runs, std::uint8_t level = 0) {
    pres::TextParagraph p;
    for (auto& [text, bold] : runs) {
        pres::runs::TextRun run;
        run.text = text;
        run.style.bold = bold;
        p.runs.push_back(run);
    }
    p.level = level;
    return p;
}

TEST(Styler, OneFormatPerCharacterAndSeparatorSectionsByParagraph) {
    const std::vector<pres::TextParagraph> paragraphs = {paragraph({{"oʻz", false}, {"AB", true}}),
                                                         paragraph({{"x", false}}, 2)};
    const float scale = 1.0f / 12700; // one pixel per point
    const auto styler = art::Styler::make(paragraphs, 20, art::default_text, scale, 0);
    // Formats are counted by code point and not by byte: "oʻz" is 3 characters though it takes 4
    // bytes in UTF-8. The line break has an entry too, so an index into formats matches an index
    // into the joined text.
    ASSERT_EQ(styler.formats.size(), 7u); // 3 + 2 + separator + 1
    EXPECT_TRUE(styler.formats[3].strong);
    EXPECT_FLOAT_EQ(styler.formats[0].size, 20);
    EXPECT_EQ(styler.levels, (std::vector<std::uint8_t>{0, 2}));
    EXPECT_EQ(styler.base, styler.formats.back());
    EXPECT_EQ(art::paragraphs_text(paragraphs), "oʻzAB\nx");

    // Typed past the end, characters take the last character's look.
    const auto job = styler.job("oʻzAB\nxyz", 100, pres::TextAlign::Center);
    ASSERT_EQ(job.paragraphs.size(), 2u);
    // Neighbouring characters with the same format are joined into one run, so five characters
    // make two runs here, and "xyz" makes one although only x was in the source.
    ASSERT_EQ(job.paragraphs[0].runs.size(), 2u);
    EXPECT_EQ(job.paragraphs[0].runs[0].text, "oʻz");
    EXPECT_TRUE(job.paragraphs[0].runs[1].style.bold);
    ASSERT_EQ(job.paragraphs[1].runs.size(), 1u);
    EXPECT_EQ(job.paragraphs[1].runs[0].text, "xyz");
    EXPECT_FLOAT_EQ(job.paragraphs[0].format.first_line_indent, 0);
    // The indent grows with the paragraph's level: level 0 has none, and level 2 gets 2 * 36 *
    // 0.75 = 54.
    EXPECT_NEAR(job.paragraphs[1].format.first_line_indent, 2 * 36 * 0.75f, 0.01f);
    EXPECT_EQ(job.paragraphs[1].format.align, core::document::Align::Center);

    // The last argument is a lower limit for the shown size: 4 points would be 4 pixels at this
    // scale, and are raised to 13.
    const auto floor = art::Styler::make(paragraphs, 4, art::default_text, scale, 13);
    EXPECT_FLOAT_EQ(floor.formats[0].size, 13);
    // With no paragraphs there is no last character to copy, so base comes from the size passed
    // in. The job still has one paragraph, which gives an empty text box a line to show.
    const auto empty = art::Styler::make({}, 18, art::default_text, scale, 0);
    EXPECT_TRUE(empty.formats.empty());
    EXPECT_FLOAT_EQ(empty.base.size, 18);
    EXPECT_EQ(empty.job("", 10, pres::TextAlign::Left).paragraphs.size(), 1u);
}

// One edit of the text "Hi bold end", given as the text after it and the look each character must
// then have.
struct RetypeCase {
    const char* label;
    std::u32string now;
    // Per character of `now`: b bold, . not.
    const char* looks;
};

// An inserted character takes the look of the one before it, or of the one after it at the start
// of a paragraph. So X typed after "bold" is bold, while X typed between the blank and "bold" is
// not.
const RetypeCase retype_cases[] = {
    {"inside_the_bold_word", U"Hi bXold end", "...bbbbb...."},
    {"after_the_bold_word_takes_its_look", U"Hi boldX end", "...bbbbb...."},
    {"before_the_bold_word_takes_the_blank", U"Hi Xbold end", "....bbbb...."},
    {"at_the_paragraph_start_takes_the_first", U"XHi bold end", "....bbbb...."},
    // The replaced characters' first run that begins among them: " end".
    {"over_two_runs", U"Hi boY", "...bb."},
    {"a_paragraph_split", U"Hi bo\nld end", "...bbbbb...."},
    {"deleted", U"Hi bd end", "...bb...."},
};

class StylerRetyped : public ::testing::TestWithParam<RetypeCase> {};

TEST_P(StylerRetyped, TypedTextTakesTheLookTheModelGives) {
    const auto& c = GetParam();
    const std::vector<pres::TextParagraph> paragraphs = {paragraph({{"Hi ", false}, {"bold", true}, {" end", false}}, 1)};
    const auto styler = art::Styler::make(paragraphs, 20, art::default_text, 1.0f / 12700, 0);
    // The edit has to be worked out from the old and the new text alone; no cursor position is
    // passed.
    const auto retyped = styler.retyped(U"Hi bold end", c.now);
    ASSERT_EQ(retyped.formats.size(), c.now.size());
    std::string looks;
    // For a line break the expected mark is copied into the result, so its look is not compared.
    for (std::size_t n = 0; n < c.now.size(); ++n)
        looks += c.now[n] == U'\n' ? c.looks[n] : retyped.formats[n].strong ? 'b' : '.';
    EXPECT_EQ(looks, c.looks);
    // A split paragraph's new half keeps its level.
    EXPECT_EQ(retyped.levels.size(), std::size_t(std::count(c.now.begin(), c.now.end(), U'\n')) + 1);
    EXPECT_EQ(retyped.levels.back(), 1);
}

INSTANTIATE_TEST_SUITE_P(Styler, StylerRetyped, ::testing::ValuesIn(retype_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Styler, OneParagraphAloneAsInTheWholeText) {
    const std::vector<pres::TextParagraph> paragraphs = {paragraph({{"ab", false}}),
                                                         paragraph({{"c", false}, {"D", true}}, 1)};
    const auto styler = art::Styler::make(paragraphs, 20, art::default_text, 1.0f / 12700, 0);
    const auto job = styler.job("ab\ncD", 100, pres::TextAlign::Right);
    // The 3 is the index of the paragraph's first character in the whole text: a, b and the line
    // break come before it. A wrong start would shift the formats, and D would lose its bold.
    const auto second = styler.paragraph("cD", 3, 1, pres::TextAlign::Right);
    ASSERT_EQ(second.runs.size(), 2u);
    EXPECT_EQ(second.runs[1].text, "D");
    EXPECT_TRUE(second.runs[1].style.bold);
    EXPECT_EQ(second.format.first_line_indent, job.paragraphs[1].format.first_line_indent);
    // Only the base size differs between the two stylers, 20 against 21, and that must be enough
    // to change the fingerprint.
    EXPECT_NE(styler.fingerprint(), art::Styler::make(paragraphs, 21, art::default_text, 1.0f / 12700, 0).fingerprint());
}

// Builds just the start of a PNG, with no image data after it, so a picture of any claimed size
// costs a few dozen bytes.
std::string png_header(std::uint32_t width, std::uint32_t height) {
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end. The 16 bytes are the 8-byte signature, the chunk length of 13 and the chunk type; the
    // numbers that follow are written highest byte first.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((v >> shift) & 0xFF);
    bytes += std::string("\x08\x06\0\0\0", 5);
    bytes += std::string(4, '\0'); // CRC, not checked before the size
    return bytes;
}

TEST(Pictures, RefusedBeforeDecodingWhenTooLargeOrNotAPicture) {
    EXPECT_FALSE(decode_picture(png_header(100000, 100000)));
    // 9000 by 10 is a small area, so this shows that each side is limited by itself. The message
    // must name the limit of 8192.
    const auto wide = decode_picture(png_header(9000, 10));
    ASSERT_FALSE(wide);
    EXPECT_NE(wide.error().text().find("8192"), std::string::npos);
    EXPECT_FALSE(decode_picture(png_header(0, 10)));
    EXPECT_EQ(sniff_picture("\x01\0\0\0 EMF"), PictureKind::Other);
    EXPECT_EQ(sniff_picture("GIF89a...."), PictureKind::Gif);
    EXPECT_FALSE(decode_picture(std::string("\x01\0\0\0", 4)));
}

} // namespace
} // namespace app::widgets::slide_editor
