/*
 * Paints one frame of the grid into an ImGui draw list and works out how a cell's text looks.
 * paint goes from back to front: grid lines, single cells, merged ranges, the cut marker, the
 * selection, and last the headers, which cover what has scrolled beneath them. paint_cell resolves
 * a cell's format and the room it has, then cell_text turns that into final text, colour, position
 * and clip without touching the draw list. Positions come from Geometry, and text widths reach
 * cell_text through a callback.
 */
#include "app/widgets/sheet_editor/canvas.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"

namespace app::widgets::sheet_editor::grid {
namespace {

using core::workbook::CellValue;
using core::workbook::style::CellAlign;
using core::workbook::style::Rgb;

ImVec2 im(Point p) { return {p.x, p.y}; }

Premultiplied opaque(Rgb rgb) { return {rgb.r, rgb.g, rgb.b, 255}; }

// Rectangles that do not meet give a size of zero rather than a negative one: x from 0 to 10 and
// from 20 to 30 end up as 20 to 20.
Rect intersect(Rect a, Rect b) {
    Rect r{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
           {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
    r.max.x = std::max(r.max.x, r.min.x);
    r.max.y = std::max(r.max.y, r.min.y);
    return r;
}

float text_width(ImFont* font, std::string_view text) {
    return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Crisp one-pixel lines fall on pixel centres.
float centre(float v) { return std::floor(v) + 0.5f; }

} // namespace

Colors Colors::of(const theme::Visuals& visuals) {
    return {visuals.noninteractive.border,
            {1.0f, theme::scaled(visuals.text, 0.85f)},
            theme::accent(visuals.dark),
            visuals.faint_background,
            visuals.weak_text,
            visuals.text,
            visuals.dark,
            visuals.extreme_background};
}

// From 0 for black to 1 for white: pure green gives 0.587 and so black text on such a fill, pure
// blue 0.114 and white text.
float luminance(Rgb colour) { return (0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b) / 255.0f; }

CellAlign alignment(const CellFormat& format, CellValue::Kind kind) {
    if (format.align)
        return *format.align;
    if (kind == CellValue::Kind::Number)
        return CellAlign::Right;
    if (kind == CellValue::Kind::Bool || kind == CellValue::Kind::Error)
        return CellAlign::Center;
    return CellAlign::Left;
}

// Colour is picked by rank: an error, a stale value, the cell's own font colour, contrast with the
// fill, the theme's text. On a dark theme a font colour below 0.25 luminance is passed over when
// there is no fill, as navy (0, 0, 128) with its 0.06 would hardly show.
CellText cell_text(const CellInput& cell, const Colors& colors, const Measure& measure, float scale) {
    const CellFormat& format = *cell.format;
    CellText out;
    out.bold = format.bold;
    out.italic = format.italic;
    const CellAlign align = alignment(format, cell.kind);
    if (cell.kind == CellValue::Kind::Error)
        out.colour = error_text;
    else if (cell.stale)
        // Never shown as a value that is current, whatever the cell's colours.
        out.colour = stale_mark;
    else if (format.font_color && !(colors.dark && !format.fill && luminance(*format.font_color) < 0.25f))
        out.colour = opaque(*format.font_color);
    else if (format.fill)
        out.colour = luminance(*format.fill) < 0.5f ? Premultiplied{255, 255, 255, 255} : Premultiplied{0, 0, 0, 255};
    else
        out.colour = colors.text;

    const float gap = 4 * scale;
    const Rect& r = cell.rect;
    const float width = r.max.x - r.min.x;
    const float height = r.max.y - r.min.y;
    out.text = cell.display;
    float w = measure.width(out.text, out.bold);
    // A cut-off number would read as a different one, so it becomes signs that fit: 40 wide with a
    // gap of 4 leaves 32, and signs 7 wide give four. At least one is used, also when the sign
    // measures 0 or the column is narrower than its gaps.
    if (cell.kind == CellValue::Kind::Number && w > width - 2 * gap) {
        const float sign = measure.width("#", out.bold);
        const int count = std::max(sign > 0 ? int(std::floor((width - 2 * gap) / sign)) : 1, 1);
        out.text.assign(std::size_t(count), '#');
        w = measure.width(out.text, out.bold);
    }
    const float x = align == CellAlign::Left     ? r.min.x + gap
                    : align == CellAlign::Center ? (r.min.x + r.max.x) / 2 - w / 2
                                                 : r.max.x - gap - w;
    // Text sits in the lowest 24 units of a tall cell, centred there: with the bottom at 100, a
    // height of 60, scale 1 and a line of 14 it starts at 100 - (24 + 14) / 2 = 81. A lower cell
    // is centred over its whole height.
    out.at = {x, r.max.y - (std::min(height, 24 * scale) + measure.line_height) / 2};
    const bool runs_on = cell.kind != CellValue::Kind::Number && align == CellAlign::Left && w + gap > width;
    const float right = runs_on ? std::max(cell.overflow_right, r.max.x) : r.max.x;
    out.clip = intersect({{r.min.x + 1, r.min.y + 1}, {right - 1, r.max.y - 1}}, cell.painter_clip);
    return out;
}

Canvas::Canvas(ImDrawList& painter, Rect clip, const Geometry& geometry, const Workbook& workbook,
               const layout::Sheet& sheet, const Colors& colors, const Fonts& fonts)
    : m_painter(painter), m_clip(clip), m_geometry(geometry), m_workbook(workbook), m_sheet(sheet), m_colors(colors),
      m_fonts(fonts) {
    // The callback keeps this object's address, so the canvas has to stay where it was built while
    // m_measure is in use.
    m_measure.width = [this](std::string_view text, bool bold) {
        return text_width(bold ? m_fonts.bold : m_fonts.text, text);
    };
    m_measure.line_height = m_fonts.text->FontSize;
}

void Canvas::line(Point a, Point b, const theme::Stroke& stroke) {
    m_painter.AddLine(im(a), im(b), packed(stroke.colour), stroke.width);
}

void Canvas::fill(Rect rect, Premultiplied colour) { m_painter.AddRectFilled(im(rect.min), im(rect.max), packed(colour)); }

// AddRect strokes along the middle of its path, so the path moves in by half the width: 2 pixels
// on a rectangle from 10 to 50 run along 11 and 49 and stay within it.
void Canvas::outline_inside(Rect rect, Premultiplied colour, float width) {
    const float h = width / 2;
    m_painter.AddRect({rect.min.x + h, rect.min.y + h}, {rect.max.x - h, rect.max.y - h}, packed(colour), 0, 0, width);
}

void Canvas::header(Rect rect, std::string_view label, bool highlighted) {
    fill(rect, m_colors.header_fill);
    if (highlighted)
        fill(rect, theme::scaled(m_colors.accent, 0.16f));
    outline_inside(rect, m_colors.grid.colour, m_colors.grid.width);
    ImFont* font = highlighted ? m_fonts.header_bold : m_fonts.header;
    const float w = text_width(font, label);
    const ImVec2 at{(rect.min.x + rect.max.x) / 2 - w / 2, (rect.min.y + rect.max.y) / 2 - font->FontSize / 2};
    const ImVec4 clip{rect.min.x, rect.min.y, rect.max.x, rect.max.y};
    m_painter.AddText(font, font->FontSize, at, packed(highlighted ? m_colors.accent : m_colors.header_text),
                      label.data(), label.data() + label.size(), 0.0f, &clip);
}

void Canvas::paint_cell(core::workbook::CellRef ref, const core::workbook::Cell& cell, std::uint32_t last_column,
                        const std::optional<CellRange>& merged) {
    // A cell without a style gets an index past the table, which, like a stored one out of range,
    // ends at the default format.
    const std::size_t style = cell.style.value_or(SIZE_MAX);
    const CellFormat& format =
        style < m_workbook.styles.formats.size() ? m_workbook.styles.formats[style] : m_workbook.styles.default_format;
    const Rect r = merged ? m_geometry.range_rect(*merged) : m_geometry.cell_rect(ref);
    if (format.fill)
        fill(r, opaque(*format.fill));
    else if (merged)
        // The gridlines inside the range go; those around it stay.
        fill({{std::floor(r.min.x) + 1, std::floor(r.min.y) + 1}, {std::floor(r.max.x), std::floor(r.max.y)}},
             m_colors.background);
    std::string shown = m_sheet.display(ref);
    // An empty text or a cell of zero width or height skips the text, yet the borders below are
    // still drawn.
    if (!shown.empty() && r.max.x > r.min.x && r.max.y > r.min.y) {
        // Besides formulas, the other cells of a stale array formula's range.
        const bool stale = (cell.formula || !m_sheet.array_ranges.empty()) && m_sheet.stale_cells.contains(ref);
        CellInput input{&format, cell.value.kind(), std::move(shown), r, r.max.x, m_clip, stale};
        // Text too long for its cell may run over the empty cells to its right. The walk stops at
        // the first one showing text or at the last visible column: from A1, with B1 empty and C1
        // filled, the room ends at the right edge of B1. A stored neighbour that shows nothing
        // does not stop it.
        if (!merged && input.kind != core::workbook::CellValue::Kind::Number &&
            alignment(format, input.kind) == core::workbook::style::CellAlign::Left &&
            m_measure.width(input.display, format.bold) + 4 * m_geometry.scale > r.max.x - r.min.x)
            for (std::uint32_t c = ref.column + 1; c <= last_column; ++c) {
                const auto* next = m_sheet.cell({ref.row, c});
                if (next && !m_sheet.display({ref.row, c}).empty())
                    break;
                input.overflow_right = m_geometry.columns->end(c);
                // Column ends count from the grid's own left, so the origin and the header's width
                // bring them to the screen.
                input.overflow_right += m_geometry.origin.x + m_geometry.header_width();
            }
        if (m_fonts.atlas)
            m_fonts.atlas->add_text(input.display);
        const CellText text = cell_text(input, m_colors, m_measure, m_geometry.scale);
        ImFont* font = text.bold ? m_fonts.bold : m_fonts.text;
        const ImVec4 clip{text.clip.min.x, text.clip.min.y, text.clip.max.x, text.clip.max.y};
        // Vertices from here on belong to this text, so the slant below moves no earlier drawing.
        const int first = m_painter.VtxBuffer.Size;
        m_painter.AddText(font, font->FontSize, im(text.at), packed(text.colour), text.text.data(),
                          text.text.data() + text.text.size(), 0.0f, &clip);
        if (text.italic) {
            // No italic face is baked: the upright glyphs lean by a fifth of their height.
            const float baseline = text.at.y + font->FontSize;
            // A vertex 10 pixels above the baseline moves 2 to the right, one on it stays.
            for (int i = first; i < m_painter.VtxBuffer.Size; ++i)
                m_painter.VtxBuffer[i].pos.x += (baseline - m_painter.VtxBuffer[i].pos.y) * 0.2f;
        }
        if (stale) {
            // Not computed: the value is the file's, as the formula bar says.
            const float side = 6 * m_geometry.scale;
            m_painter.AddTriangleFilled({r.min.x + 1, r.min.y + 1}, {r.min.x + 1 + side, r.min.y + 1},
                                        {r.min.x + 1, r.min.y + 1 + side}, packed(stale_mark));
        }
    }
    const Point tl = r.min, br = r.max;
    const Point tr{br.x, tl.y}, bl{tl.x, br.y};
    // Stored left, right, top, bottom; drawn top, bottom, left, right.
    if (format.borders[2])
        line(tl, tr, m_colors.border);
    if (format.borders[3])
        line(bl, br, m_colors.border);
    if (format.borders[0])
        line(tl, bl, m_colors.border);
    if (format.borders[1])
        line(tr, br, m_colors.border);
}

// Merges that share a cell with the block, both ends included. One of a single cell is left out
// and painted as an ordinary cell.
std::vector<CellRange> Canvas::visible_merges(CellRange block) const {
    std::vector<CellRange> out;
    for (const CellRange& m : m_sheet.merged)
        if (m.start.row <= block.end.row && block.start.row <= m.end.row && m.start.column <= block.end.column &&
            block.start.column <= m.end.column && !(m.start == m.end))
            out.push_back(m);
    return out;
}

void Canvas::paint(const selection::Selection& selection, const std::optional<ops::Clip>& clip, std::size_t active) {
    const Geometry& g = m_geometry;
    const float hw = g.header_width(), hh = g.header_height();
    const float left = g.origin.x + hw, top = g.origin.y + hh;
    // Both spans are half-open and measured from the first cell, past the headers. The headers
    // hide part of the pane, hence the far end is shortened by their size: unscrolled, a pane 500
    // high with a header of 20 shows 480 of rows.
    const auto [first_row, end_row] = g.rows->visible(g.viewport.min.y, g.viewport.max.y - hh);
    const auto [first_column, end_column] = g.columns->visible(g.viewport.min.x, g.viewport.max.x - hw);
    const bool any_rows = end_row > first_row, any_columns = end_column > first_column;
    if (any_columns)
        for (std::uint32_t j = first_column + 1; j <= end_column; ++j) {
            const float x = centre(left + g.columns->start(j));
            line({x, m_clip.min.y}, {x, m_clip.max.y}, m_colors.grid);
        }
    if (any_rows)
        for (std::uint32_t i = first_row + 1; i <= end_row; ++i) {
            const float y = centre(top + g.rows->start(i));
            line({m_clip.min.x, y}, {m_clip.max.x, y}, m_colors.grid);
        }
    if (any_rows && any_columns) {
        const std::vector<CellRange> merges = visible_merges({{first_row, first_column}, {end_row - 1, end_column - 1}});
        const auto in_merge = [&](CellRef ref) {
            return std::ranges::any_of(merges, [&](const CellRange& m) { return m.contains(ref); });
        };
        for (std::uint32_t r = first_row; r < end_row; ++r) {
            // Only the stored cells of the row's visible span are visited.
            auto it = m_sheet.cells.lower_bound({r, first_column});
            // The lookup relies on cells being ordered by row, then column: this bound ends the
            // row's visible part without reading the cells beyond.
            const auto stop = m_sheet.cells.lower_bound({r, end_column});
            for (; it != stop; ++it)
                if (merges.empty() || !in_merge(it->first))
                    paint_cell(it->first, it->second, end_column - 1);
        }
        // A merged range shows its top left cell over the whole range, even
        // when that cell is scrolled out of view; the cells it covers draw nothing.
        static const core::workbook::Cell empty;
        for (const CellRange& merge : merges) {
            // The top left cell need not be stored; then an empty one is painted, which still
            // clears the grid lines inside the range.
            const auto* cell = m_sheet.cell(merge.start);
            paint_cell(merge.start, cell ? *cell : empty, end_column - 1, merge);
        }
    }
    if (clip && clip->cut && clip->sheet == active) {
        const Rect r = g.range_rect(clip->range);
        ui::dashed_rect(m_painter, {r.min.x + 1, r.min.y + 1}, {r.max.x - 1, r.max.y - 1}, packed(m_colors.accent), 4, 4,
                    1.5f);
    }
    const CellRange range = selection.range();
    const Rect R = g.range_rect(range);
    if (!(selection.anchor == selection.cursor)) {
        const Rect A = g.cell_rect(selection.anchor);
        const Premultiplied tint = theme::scaled(m_colors.accent, 0.12f);
        // Four strips around the anchor, which stays untinted; they do not overlap, so no corner
        // is tinted twice. For A1:C3 with the anchor at B2 these are row 1, row 3, A2 and C2.
        fill({R.min, {R.max.x, A.min.y}}, tint);
        fill({{R.min.x, A.max.y}, R.max}, tint);
        fill({{R.min.x, A.min.y}, {A.min.x, A.max.y}}, tint);
        fill({{A.max.x, A.min.y}, {R.max.x, A.max.y}}, tint);
        outline_inside(A, m_colors.accent, 1.0f);
    }
    outline_inside(R, m_colors.accent, 2.0f);
    // Header cells move with the grid on one axis only; on the other they are pinned to the pane's
    // edge through viewport.min.
    if (any_columns)
        for (std::uint32_t c = first_column; c < end_column; ++c)
            header({{left + g.columns->start(c), g.origin.y + g.viewport.min.y},
                    {left + g.columns->end(c), g.origin.y + g.viewport.min.y + hh}},
                   CellRef::column_name(c), range.start.column <= c && c <= range.end.column);
    if (any_rows)
        for (std::uint32_t r = first_row; r < end_row; ++r)
            header({{g.origin.x + g.viewport.min.x, top + g.rows->start(r)},
                    {g.origin.x + g.viewport.min.x + hw, top + g.rows->end(r)}},
                   std::to_string(r + 1), range.start.row <= r && r <= range.end.row);
    // Drawn after both header strips, whose partly scrolled first cells reach into it.
    const Rect corner{{g.origin.x + g.viewport.min.x, g.origin.y + g.viewport.min.y},
                      {g.origin.x + g.viewport.min.x + hw, g.origin.y + g.viewport.min.y + hh}};
    fill(corner, m_colors.header_fill);
    outline_inside(corner, m_colors.grid.colour, m_colors.grid.width);
}

} // namespace app::widgets::sheet_editor::grid
