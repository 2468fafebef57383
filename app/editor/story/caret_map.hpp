// Where the characters of one story lie on the laid-out pages: one entry per
// placed line with the x of every caret position in it. Built from the
// shared page model, so hit testing, carets and selection use the very lines
// the pages show. Page coordinates are points from the page's corner.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/layout/layout.hpp"
#include "app/editor/story/story_id.hpp"
#include "core/document/model.hpp"

namespace app::editor::story {

// The nearest line of `lines` to height `y` among those `keep` accepts; null when none is.
template <typename Line, typename Keep>
const Line* nearest_line(const std::vector<Line>& lines, float y, Keep&& keep) {
    const Line* best = nullptr;
    float distance = 0;
    for (const auto& line : lines) {
        if (!keep(line))
            continue;
        const float d = y < line.top ? line.top - y : y > line.bottom ? y - line.bottom : 0;
        if (!best || d < distance)
            distance = d, best = &line;
    }
    return best;
}

struct CaretLine {
    std::size_t page = 0;
    float top = 0, bottom = 0;
    // Story positions [start, end] the caret can take on this line.
    std::size_t start = 0, end = 0;

    float x_of(std::size_t position) const;
    // The position whose caret x is nearest.
    std::size_t position_at(float x) const;
    // (position, x) by position; read from the page's glyphs on first use, so
    // a long story's map costs only the lines the caret and pointer visit.
    const std::vector<std::pair<std::size_t, float>>& xs() const;
    // The line with x and heights times `k`, heights then moved by `dy` and positions by `shift`:
    // for a view that places laid lines itself.
    CaretLine transformed(float k, float dy, std::size_t shift) const;

private:
    friend CaretLine caret_line(const core::typeset::Page&, std::size_t, const core::typeset::PlacedLine&,
                                std::size_t);
    friend class CaretMap;
    // Where the x positions are still to be read from; no page once they are.
    mutable std::shared_ptr<const core::typeset::Page> m_model;
    std::size_t m_line = 0;  // in the page's lines
    std::size_t m_base = 0;
    mutable std::vector<std::pair<std::size_t, float>> m_xs;
};

// The caret positions of one placed line of page `p`; `base` is the story
// position where the line's paragraph begins.
CaretLine caret_line(const core::typeset::Page& page, std::size_t p, const core::typeset::PlacedLine& line,
                     std::size_t base);

class CaretMap {
public:
    // The lines of the body flow of `document` that begins at block `start`.
    static CaretMap body_flow(const layout::DocumentLayout& layout, const core::document::Document& document,
                              std::size_t start);
    // The lines of any story; a header or footer's are those of `band_page`, or of the
    // first page that shows the band. Empty for a story that no longer exists.
    static CaretMap of(const layout::DocumentLayout& layout, const core::document::Document& document,
                       const StoryId& story, std::optional<std::size_t> band_page = std::nullopt);
    // Lines a view placed itself, in story order.
    static CaretMap from_lines(std::vector<CaretLine> lines) {
        CaretMap map;
        map.m_lines = std::move(lines);
        return map;
    }

    const std::vector<CaretLine>& lines() const { return m_lines; }
    bool empty() const { return m_lines.empty(); }
    // The line the caret stands on at `position` (a line end belongs to its line); none without lines.
    std::optional<std::size_t> line_of(std::size_t position) const;
    // The position under a point of `page`: the nearest line of that page by y, then by x.
    std::optional<std::size_t> hit(std::size_t page, float x, float y) const;

private:
    std::vector<CaretLine> m_lines;  // in story order
};

} // namespace app::editor::story
