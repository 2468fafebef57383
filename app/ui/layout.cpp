/*
 * Places items from their sizes by moving ImGui's cursor, and wraps content in panels, bounded
 * children and cards. Row and WrappingRow learn the size of what was drawn from ImGui's last item,
 * so each next must be followed by exactly one item or group before the following next or end.
 * Children and cards keep their state between begin and end on file-level stacks, so the last one
 * opened must be closed first. A child takes its height from the previous frame, whereas a card
 * draws its frame after its content.
 */
#include "app/ui/layout.hpp"

#include <algorithm>
#include <string>

#include "app/ui/ui.hpp"

namespace app::ui {
namespace {

// In screen coordinates, to match GetCursorScreenPos. Inside a card this is the card's inner edge,
// because begin_card narrows the region it reads.
float content_right() { return ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x; }

struct OpenCard {
    std::string id;
    CardStyle style;
    float margin;
    ImVec2 origin;
    float width;
    float region_right; // the window's own content edge, restored by end_card
    float work_right;
};
std::vector<OpenCard> open_cards;

struct OpenChild {
    ImGuiID storage_key;
    float max_height;
};
std::vector<OpenChild> open_children;

} // namespace

// Widths 30 and 20 with gap 5 in [0, 100] give 0 and 35 left to right, or 70 and 45 right to left.
// Nothing wraps or shrinks when the items do not fit.
std::vector<float> place_row(std::span<const float> widths, float gap, float left, float right, Direction direction) {
    std::vector<float> xs;
    xs.reserve(widths.size());
    float x = direction == Direction::LeftToRight ? left : right;
    for (float w : widths) {
        if (direction == Direction::LeftToRight) {
            xs.push_back(x);
            x += w + gap;
        } else {
            x -= w;
            xs.push_back(x);
            x -= gap;
        }
    }
    return xs;
}

Span place_in_column(float width, float left, float right, ColumnAlign align) {
    switch (align) {
    case ColumnAlign::Left: return {left, width};
    // Width 40 in [0, 100] starts at 30; width 120 starts at -10 and overhangs both sides equally.
    case ColumnAlign::Centre: return {left + (right - left - width) / 2, width};
    case ColumnAlign::Justify: return {left, right - left};
    }
    return {left, width};
}

std::vector<ImVec2> place_wrapping(std::span<const ImVec2> sizes, ImVec2 gap, float left, float right, float top) {
    std::vector<ImVec2> corners;
    corners.reserve(sizes.size());
    float x = left, y = top, line_bottom = top;
    for (ImVec2 size : sizes) {
        // With left 0, right 100 and gap 10, a 60 then a 50 wide item wraps: 70 + 50 passes 100.
        // The first test keeps an item wider than the line from leaving an empty line above it.
        if (x > left && x + size.x > right) {
            x = left;
            y = line_bottom + gap.y;
        }
        corners.push_back({x, y});
        x += size.x + gap.x;
        line_bottom = std::max(line_bottom, y + size.y);
    }
    return corners;
}

ImRect PanelCarver::top(float height) {
    // Capped so the remainder never turns inside out: asking for 50 with 30 left gives 30 and
    // leaves nothing. Call order shapes the result, as a top strip taken first spans the full
    // width and later side panels start below it.
    height = std::min(height, m_rest.GetHeight());
    ImRect taken(m_rest.Min, ImVec2(m_rest.Max.x, m_rest.Min.y + height));
    m_rest.Min.y += height;
    return taken;
}

ImRect PanelCarver::left(float width) {
    width = std::min(width, m_rest.GetWidth());
    ImRect taken(m_rest.Min, ImVec2(m_rest.Min.x + width, m_rest.Max.y));
    m_rest.Min.x += width;
    return taken;
}

ImRect PanelCarver::right(float width) {
    width = std::min(width, m_rest.GetWidth());
    ImRect taken(ImVec2(m_rest.Max.x - width, m_rest.Min.y), m_rest.Max);
    m_rest.Max.x -= width;
    return taken;
}

Row::Row(Direction direction, float gap)
    : m_direction(direction), m_gap(gap), m_origin(ImGui::GetCursorScreenPos()), m_right(content_right()),
      m_x(direction == Direction::LeftToRight ? m_origin.x : m_right), m_bottom(m_origin.y) {}

void Row::next(float width) {
    if (!m_first) {
        m_bottom = std::max(m_bottom, ImGui::GetItemRectMax().y);
        float previous = ImGui::GetItemRectSize().x;
        // Left to right advances by the width actually drawn. Right to left, m_x is already the
        // previous item's left edge, so only the gap is taken off: from right edge 200 with gap 8,
        // widths 40 and 30 land at 160 and 122.
        m_x = m_direction == Direction::LeftToRight ? m_x + previous + m_gap : m_x - m_gap;
    }
    m_first = false;
    if (m_direction == Direction::RightToLeft) m_x -= width;
    ImGui::SetCursorScreenPos(ImVec2(m_x, m_origin.y));
}

void Row::end() {
    // The last item has had no following next to measure it.
    if (!m_first) m_bottom = std::max(m_bottom, ImGui::GetItemRectMax().y);
    ImGui::SetCursorScreenPos(ImVec2(m_origin.x, m_bottom));
    // The empty item makes ImGui start a new line here, with its usual item spacing.
    ImGui::Dummy(ImVec2(0, 0));
}

Column::Column(ColumnAlign align)
    : m_align(align), m_left(ImGui::GetCursorScreenPos().x), m_right(content_right()) {}

float Column::next(float width) {
    Span span = place_in_column(width, m_left, m_right, m_align);
    ImGui::SetCursorScreenPos(ImVec2(span.x, ImGui::GetCursorScreenPos().y));
    return span.width;
}

WrappingRow::WrappingRow(ImVec2 gap)
    : m_gap(gap), m_left(ImGui::GetCursorScreenPos().x), m_right(content_right()),
      m_cursor(ImGui::GetCursorScreenPos()), m_line_bottom(m_cursor.y) {}

void WrappingRow::next(ImVec2 size) {
    if (!m_first) {
        m_line_bottom = std::max(m_line_bottom, ImGui::GetItemRectMax().y);
        // Continues from the drawn right edge, so the size passed in decides only whether the item
        // wraps.
        m_cursor.x = ImGui::GetItemRectMax().x + m_gap.x;
    }
    m_first = false;
    if (m_cursor.x > m_left && m_cursor.x + size.x > m_right) {
        m_cursor.x = m_left;
        m_cursor.y = m_line_bottom + m_gap.y;
    }
    ImGui::SetCursorScreenPos(m_cursor);
}

void WrappingRow::end() {
    if (!m_first) m_line_bottom = std::max(m_line_bottom, ImGui::GetItemRectMax().y);
    ImGui::SetCursorScreenPos(ImVec2(m_left, m_line_bottom));
    ImGui::Dummy(ImVec2(0, 0));
}

void begin_panel(Ui& ui, std::string_view id, ImRect rect, const PanelFrame& frame) {
    ImGui::SetNextWindowPos(rect.Min);
    ImGui::SetNextWindowSize(rect.GetSize());
    // Begin reads these styles, so they are pushed before it and popped straight after, leaving
    // the panel's content with the normal ones.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(frame.padding), ui.px(frame.padding)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, frame.fill);
    std::string name(id);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    if (frame.stroke_width > 0)
        ImGui::GetWindowDrawList()->AddRect(rect.Min, rect.Max, frame.stroke, 0, 0, ui.px(frame.stroke_width));
    ui.probes().record({name, Role::Panel, {}, {rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y}});
}

// Needed after every begin_panel, even when the window is collapsed or clipped, since ImGui
// requires an End for each Begin.
void end_panel() { ImGui::End(); }

void begin_bounded_child(Ui&, std::string_view id, ImVec2 max) {
    std::string name(id);
    ImGuiID key = ImGui::GetID(name.c_str());
    // The content height is known only after drawing: use last frame's.
    float content = ImGui::GetStateStorage()->GetFloat(key, max.y);
    float width = std::min(ImGui::GetContentRegionAvail().x, max.x);
    // The first frame has no stored height and uses max.y.
    ImGui::BeginChild(key, ImVec2(width, std::min(content, max.y)), false);
    open_children.push_back({key, max.y});
}

void end_bounded_child() {
    OpenChild child = open_children.back();
    open_children.pop_back();
    // The cursor stands one item spacing below the last item: at 128 with spacing 4 the content is
    // 124 high.
    float content = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
    ImGui::EndChild();
    // Stored after EndChild because state storage belongs to the current window, and
    // begin_bounded_child reads it from the parent. The minimum of 1 matters as BeginChild takes a
    // height of 0 to mean all remaining space.
    ImGui::GetStateStorage()->SetFloat(child.storage_key, std::max(content, 1.0f));
}

void begin_card(Ui& ui, std::string_view id, const CardStyle& style) {
    float margin = ui.px(style.margin);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    OpenCard card{std::string(id), style, margin, ImGui::GetCursorScreenPos(), ImGui::GetContentRegionAvail().x,
                  window->ContentRegionRect.Max.x, window->WorkRect.Max.x};
    // Content sees the card's inner width as its available width.
    window->ContentRegionRect.Max.x = window->WorkRect.Max.x = card.origin.x + card.width - margin;
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Content goes to channel 1 so that end_card can put the background in channel 0 beneath it
    // once the height is known. ImGui cannot split one draw list twice, so a card within a card
    // needs its own child window.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(card.origin.x + margin, card.origin.y + margin));
    // The group turns the whole content into one item, whose bottom end_card reads.
    ImGui::BeginGroup();
    ImGui::PushItemWidth(card.width - 2 * margin);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + card.width - 2 * margin);
    open_cards.push_back(std::move(card));
}

void end_card(Ui& ui) {
    OpenCard card = std::move(open_cards.back());
    open_cards.pop_back();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->ContentRegionRect.Max.x = card.region_right;
    window->WorkRect.Max.x = card.work_right;
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    // An empty card is still two margins high.
    float bottom = ImGui::GetItemRectMax().y + card.margin;
    ImVec2 min = card.origin;
    ImVec2 max(card.origin.x + card.width, bottom);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(min, max, card.style.fill, ui.px(card.style.rounding));
    if (card.style.stroke_width > 0)
        list->AddRect(min, max, card.style.stroke, ui.px(card.style.rounding), 0, ui.px(card.style.stroke_width));
    list->ChannelsMerge();
    ImGui::SetCursorScreenPos(min);
    // The cursor returns to the corner and one item covers the whole card, so layout continues
    // below the bottom margin and a surrounding Row measures the full card.
    ImGui::Dummy(ImVec2(card.width, max.y - min.y));
    ui.probes().record({card.id, Role::Card, {}, {min.x, min.y, max.x, max.y}});
}

} // namespace app::ui
