// Layout that Dear ImGui 1.86 lacks, measure-then-place: rows left to right
// and right to left, centred and justified columns, wrapping rows, panels
// carved from the window at exact sizes, child regions with a maximum size
// and framed cards whose height follows their content. The place_* functions
// are the geometry alone; the classes move ImGui's cursor by them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace app::ui {

class Ui;

enum class Direction : std::uint8_t { LeftToRight, RightToLeft };
enum class ColumnAlign : std::uint8_t { Left, Centre, Justify };

// Left edges of items of these widths in [left, right]: from `left` onwards,
// or ending exactly at `right` with the first item rightmost.
std::vector<float> place_row(std::span<const float> widths, float gap, float left, float right, Direction direction);

struct Span {
    float x;
    float width;
};
// An item of `width` in a column [left, right]; Justify gives it the full width.
Span place_in_column(float width, float left, float right, ColumnAlign align);

// Top-left corners of items flowing left to right, starting a new line
// when the next item would pass `right` (an item wider than the line gets
// a line of its own).
std::vector<ImVec2> place_wrapping(std::span<const ImVec2> sizes, ImVec2 gap, float left, float right, float top);

// Carves panels off a rectangle in the order called: each takes its exact
// size from what is left; central() is whatever remains.
class PanelCarver {
public:
    explicit PanelCarver(ImRect area) : m_rest(area) {}
    ImRect top(float height);
    ImRect left(float width);
    ImRect right(float width);
    ImRect central() const { return m_rest; }

private:
    ImRect m_rest;
};

// A row of items placed one by one: call next(width) before drawing each.
class Row {
public:
    Row(Direction direction, float gap);
    // Moves the cursor to where an item of `width` pixels goes.
    void next(float width);
    // Ends the row: the cursor goes below its tallest item.
    void end();

private:
    Direction m_direction;
    float m_gap;
    ImVec2 m_origin;
    float m_right;
    float m_x;
    float m_bottom;
    bool m_first = true;
};

// Items in a column, each on its own line, aligned in the available width.
class Column {
public:
    explicit Column(ColumnAlign align);
    // Moves the cursor for an item of `width` pixels and returns the width
    // to give it (the full width when justified).
    float next(float width);

private:
    ColumnAlign m_align;
    float m_left;
    float m_right;
};

// Items flowing left to right onto as many lines as needed.
class WrappingRow {
public:
    explicit WrappingRow(ImVec2 gap);
    void next(ImVec2 size);
    void end();

private:
    ImVec2 m_gap;
    float m_left;
    float m_right;
    ImVec2 m_cursor;
    float m_line_bottom;
    bool m_first = true;
};

struct PanelFrame {
    ImU32 fill = 0;
    ImU32 stroke = 0;
    float stroke_width = 0;
    float padding = 0;
};
// A borderless window filling `rect` exactly; pair with end_panel().
void begin_panel(Ui& ui, std::string_view id, ImRect rect, const PanelFrame& frame);
void end_panel();

// A child region as tall as its content up to `max` (pixels), scrolling
// beyond; the width is the available width capped at max.x. Pair with
// end_bounded_child().
void begin_bounded_child(Ui& ui, std::string_view id, ImVec2 max);
void end_bounded_child();

struct CardStyle {
    float margin = 18;  // points
    float rounding = 10;
    ImU32 fill = IM_COL32(255, 255, 255, 255);
    ImU32 stroke = IM_COL32(225, 229, 235, 255);
    float stroke_width = 1;
};
// A framed block spanning the available width whose height follows its
// content in the same frame. Pair with end_card().
void begin_card(Ui& ui, std::string_view id, const CardStyle& style = {});
void end_card(Ui& ui);

} // namespace app::ui
