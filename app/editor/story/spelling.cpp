/*
 * Finds the rectangles to mark under misspelled words on one page. For each line within the
 * requested band it looks up the line's paragraph, takes that paragraph's misspelled ranges from a
 * cache, and clips them to the part of the text the line shows.
 */
#include "app/editor/story/spelling.hpp"

#include <algorithm>

#include "app/editor/story/caret_map.hpp"
#include "app/editor/story/line_sources.hpp"
#include "app/editor/view/view.hpp"

namespace app::editor::story {

namespace typeset = core::typeset;
namespace doc = core::document;

// Returns a reference into the cache, which a later call may clear, so use it before asking about
// another paragraph. The speller must be set; page_marks() checks that first.
const std::vector<core::spell::CharRange>& SpellMarks::misspelled(const core::document::Paragraph& paragraph) {
    const std::string text = view::spell_text(paragraph);
    const std::uint64_t key = view::text_key(m_speller->code(), text);
    if (auto found = m_cache.find(key); found != m_cache.end())
        return found->second;
    if (m_cache.size() > spell_cache_limit)
        m_cache.clear();
    return m_cache.emplace(key, m_speller->misspelled(text)).first->second;
}

std::vector<page::Rect> SpellMarks::page_marks(const layout::DocumentLayout& layout,
                                               const core::document::Document& document, std::size_t p, float top,
                                               float bottom) {
    std::vector<page::Rect> out;
    if (!m_speller || p >= layout.count())
        return out;
    const typeset::Page& page = layout[p];
    for (const auto& line : page.lines) {
        if (line.bottom < top || line.top > bottom)
            continue;
        const auto& source = line.source;
        const auto* paragraph = paragraph_of(document, source, p);
        if (!paragraph)
            continue;
        // Built at most once per line, and only when a misspelled range meets it.
        std::optional<CaretLine> caret;
        for (const auto& range : misspelled(*paragraph)) {
            // Both ranges are half-open, so one that merely touches the line's edge is skipped.
            if (range.end <= source.begin || range.start >= source.end)
                continue;
            if (!caret)
                caret = caret_line(page, p, line, 0);
            // A word broken across lines gets one rectangle on each: range 10 to 20 on a line
            // holding 5 to 15 is marked from 10 to 15, and the next line marks from 15 to 20.
            const float left = caret->x_of(std::max<std::size_t>(range.start, source.begin));
            const float right = caret->x_of(std::min<std::size_t>(range.end, source.end));
            out.push_back({{left, line.top}, {right, line.bottom}});
        }
    }
    return out;
}

} // namespace app::editor::story
