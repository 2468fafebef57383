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

struct ApplyCase {
    const char* label;
    Handle handle;
    Frame start;
    std::int64_t dx, dy;
    bool keep_aspect;
    Frame want;
};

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

INSTANTIATE_TEST_SUITE_P(FrameEdit, HandleApply, ::testing::ValuesIn(apply_cases),
                         [](const auto& info) { return std::string(info.param.label); });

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

pres::table::SlideTable two_by_two() {
    pres::table::SlideTable table;
    table.frame = Frame{0, 0, 200, 100};
    table.columns = {100, 100};
    for (int r = 0; r < 2; ++r) {
        pres::table::TableRow row;
        row.height = 50;
        row.cells.resize(2);
        table.rows.push_back(row);
    }
    return table;
}

TEST(Grid, SpansStopAtTheGridAndBordersGoToTheFirstCell) {
    auto table = two_by_two();
    table.rows[0].cells[0].grid_span = 3;
    table.rows[0].cells[1].merged = true;
    const ImRect slide(ImVec2(10, 20), ImVec2(210, 120));
    const auto grid = art::Grid::make(table, slide, 200);
    ASSERT_TRUE(grid);
    const auto wide = grid->cell(table, 0, 0);
    ASSERT_TRUE(wide);
    EXPECT_FLOAT_EQ(wide->Max.x, 210);
    EXPECT_FLOAT_EQ(wide->Max.y, 70);
    EXPECT_FALSE(grid->cell(table, 2, 0));
    // The line between the rows belongs to the first row's cell.
    EXPECT_EQ(grid->hit(table, ImVec2(160, 70)), (std::pair<std::size_t, std::size_t>(0, 0)));
    EXPECT_EQ(grid->hit(table, ImVec2(160, 71)), (std::pair<std::size_t, std::size_t>(1, 1)));
    table.columns.clear();
    EXPECT_FALSE(art::Grid::make(table, slide, 200));
}

TEST(SlideScale, AWidthBelowTwoCountsAsOne) {
    const ImRect rect(ImVec2(0, 0), ImVec2(100, 50));
    EXPECT_FLOAT_EQ(art::slide_scale(rect, 0), 100);
    EXPECT_FLOAT_EQ(art::slide_scale(rect, 1), 100);
    EXPECT_FLOAT_EQ(art::slide_scale(rect, 1000), 0.1f);
}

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
    ASSERT_EQ(styler.formats.size(), 7u); // 3 + 2 + separator + 1
    EXPECT_TRUE(styler.formats[3].strong);
    EXPECT_FLOAT_EQ(styler.formats[0].size, 20);
    EXPECT_EQ(styler.levels, (std::vector<std::uint8_t>{0, 2}));
    EXPECT_EQ(styler.base, styler.formats.back());
    EXPECT_EQ(art::paragraphs_text(paragraphs), "oʻzAB\nx");

    // Typed past the end, characters take the last character's look.
    const auto job = styler.job("oʻzAB\nxyz", 100, pres::TextAlign::Center);
    ASSERT_EQ(job.paragraphs.size(), 2u);
    ASSERT_EQ(job.paragraphs[0].runs.size(), 2u);
    EXPECT_EQ(job.paragraphs[0].runs[0].text, "oʻz");
    EXPECT_TRUE(job.paragraphs[0].runs[1].style.bold);
    ASSERT_EQ(job.paragraphs[1].runs.size(), 1u);
    EXPECT_EQ(job.paragraphs[1].runs[0].text, "xyz");
    EXPECT_FLOAT_EQ(job.paragraphs[0].format.first_line_indent, 0);
    EXPECT_NEAR(job.paragraphs[1].format.first_line_indent, 2 * 36 * 0.75f, 0.01f);
    EXPECT_EQ(job.paragraphs[1].format.align, core::document::Align::Center);

    const auto floor = art::Styler::make(paragraphs, 4, art::default_text, scale, 13);
    EXPECT_FLOAT_EQ(floor.formats[0].size, 13);
    const auto empty = art::Styler::make({}, 18, art::default_text, scale, 0);
    EXPECT_TRUE(empty.formats.empty());
    EXPECT_FLOAT_EQ(empty.base.size, 18);
    EXPECT_EQ(empty.job("", 10, pres::TextAlign::Left).paragraphs.size(), 1u);
}

std::string png_header(std::uint32_t width, std::uint32_t height) {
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
