/*
 * Keeps the list of search hits and a wrapping position in it, and works out the colour and screen
 * box of a highlight. `install` resets the position whenever a search finishes, and the stepping
 * methods move it.
 */
#include "app/screens/viewer/search.hpp"

namespace app::viewer {

void Search::open_bar() {
    open = true;
    focus_request = true;
}

void Search::close() {
    open = false;
    job.reset();
    hits.clear();
}

std::optional<std::size_t> Search::next() {
    if (hits.empty())
        return std::nullopt;
    // Wraps around: with three hits, index 2 moves to 0.
    current = (current + 1) % hits.size();
    return hits[current].page;
}

std::optional<std::size_t> Search::previous() {
    if (hits.empty())
        return std::nullopt;
    // Adding the size first keeps the unsigned subtraction from wrapping at 0: with three hits, (0
    // + 3 - 1) % 3 is 2.
    current = (current + hits.size() - 1) % hits.size();
    return hits[current].page;
}

std::optional<std::size_t> Search::install(SearchResult result) {
    job.reset();
    current = 0;
    if (result.query != query) {
        hits.clear();
        return std::nullopt;
    }
    hits = std::move(result.hits);
    if (hits.empty())
        return std::nullopt;
    return hits.front().page;
}

ui::Premultiplied highlight_colour(bool current, bool dark) {
    if (!current)
        return {180, 140, 0, 96};
    return dark ? ui::Premultiplied{43, 70, 113, 115} : ui::Premultiplied{17, 45, 106, 115};
}

Box highlight_box(const core::pdf::Rect& rect, Size page, float zoom, Rotation rotation, float page_min_x,
                  float page_min_y) {
    Box zoomed{static_cast<float>(rect.x) * zoom, static_cast<float>(rect.y) * zoom,
               static_cast<float>(rect.x + rect.width) * zoom, static_cast<float>(rect.y + rect.height) * zoom};
    // Rotation needs the page size at the same zoom as the rectangle; the screen offset is added
    // only afterwards.
    Box mapped = map_rect(rotation, zoomed, {page.width * zoom, page.height * zoom});
    return {mapped.min_x + page_min_x, mapped.min_y + page_min_y, mapped.max_x + page_min_x,
            mapped.max_y + page_min_y};
}

} // namespace app::viewer
