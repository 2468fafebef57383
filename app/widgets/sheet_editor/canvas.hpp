// Paints the visible part of a sheet onto a draw list: gridlines, fills,
// texts, borders, the cut outline, the selection and the pinned headers.
// Reads the workbook, never changes it. Colours are premultiplied, as the
// theme gives them, and converted to straight alpha when drawn.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/font_atlas.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/sheet_editor/grid.hpp"
#include "app/widgets/sheet_editor/ops.hpp"

struct ImDrawList;
struct ImFont;

namespace app::widgets::sheet_editor::grid {

using core::workbook::Workbook;
using core::workbook::style::CellFormat;
using ui::Premultiplied;

struct Colors {
    theme::Stroke grid;
    theme::Stroke border;
    Premultiplied accent;
    Premultiplied header_fill;
    Premultiplied header_text;
    Premultiplied text;
    bool dark = false;
    // Behind the cells: what a merged range shows between its inner gridlines.
    Premultiplied background;

    static Colors of(const theme::Visuals& visuals);
};

inline constexpr Premultiplied error_text{220, 38, 38, 255};
// The corner and the value of a formula cell whose value the engine did not compute.
inline constexpr Premultiplied stale_mark{217, 119, 6, 255};

// (0.299 r + 0.587 g + 0.114 b) / 255.
float luminance(core::workbook::style::Rgb colour);

// Where and how one cell's text is drawn.
struct CellText {
    std::string text;
    Point at;
    Rect clip;
    Premultiplied colour;
    bool bold = false;
    bool italic = false;
};

// What the text layout needs of one stored cell.
struct CellInput {
    const CellFormat* format = nullptr;
    core::workbook::CellValue::Kind kind{};
    std::string display;
    Rect rect;
    // The right edge of the last empty cell a left-aligned text may run over;
    // the cell's own right edge without such neighbours.
    float overflow_right = 0;
    // The painter's clip, which the text's clip never leaves.
    Rect painter_clip;
    // A formula's value the engine did not compute: the file's, or one made from it.
    bool stale = false;
};

// Width of a text in the cell's face; the height of a line.
struct Measure {
    std::function<float(std::string_view text, bool bold)> width;
    float line_height = 13;
};

// General alignment goes by the value: numbers right, booleans and errors centred.
core::workbook::style::CellAlign alignment(const CellFormat& format, core::workbook::CellValue::Kind kind);

// The text's alignment, colour, "#" substitute, position and clip.
CellText cell_text(const CellInput& cell, const Colors& colors, const Measure& measure, float scale = 1);

// The faces of cell texts and header labels at the frame's scale.
struct Fonts {
    // Told of every cell text, so that its glyphs get baked.
    ui::FontAtlas* atlas = nullptr;
    ImFont* text = nullptr;
    ImFont* bold = nullptr;
    ImFont* header = nullptr;
    ImFont* header_bold = nullptr;
};

class Canvas {
public:
    Canvas(ImDrawList& painter, Rect clip, const Geometry& geometry, const Workbook& workbook, const layout::Sheet& sheet,
           const Colors& colors, const Fonts& fonts);

    void paint(const selection::Selection& selection, const std::optional<ops::Clip>& clip, std::size_t active);
    void header(Rect rect, std::string_view label, bool highlighted);

private:
    // `merged`: the range the cell shows over, without gridlines within and
    // without running on into its neighbours.
    void paint_cell(core::workbook::CellRef ref, const core::workbook::Cell& cell, std::uint32_t last_column,
                    const std::optional<CellRange>& merged = std::nullopt);
    // The merged ranges the visible block meets.
    std::vector<CellRange> visible_merges(CellRange block) const;
    void line(Point a, Point b, const theme::Stroke& stroke);
    void fill(Rect rect, Premultiplied colour);
    void outline_inside(Rect rect, Premultiplied colour, float width);

    ImDrawList& m_painter;
    Rect m_clip;
    const Geometry& m_geometry;
    const Workbook& m_workbook;
    const layout::Sheet& m_sheet;
    Colors m_colors;
    Fonts m_fonts;
    Measure m_measure;
};

} // namespace app::widgets::sheet_editor::grid
