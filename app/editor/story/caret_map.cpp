#include "app/editor/story/caret_map.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/document/edit.hpp"
#include "core/text/utf8.hpp"

namespace app::editor::story {
namespace typeset = core::typeset;
namespace utf8 = core::text::utf8;

float CaretLine::x_of(std::size_t position) const {
    if (xs.empty())
        return 0;
    auto it = std::ranges::lower_bound(xs, position, {}, &std::pair<std::size_t, float>::first);
    if (it == xs.end())
        return xs.back().second;
    return it->second;
}

std::size_t CaretLine::position_at(float x) const {
    std::size_t best = start;
    float distance = INFINITY;
    for (const auto& [position, at] : xs)
        if (std::abs(at - x) < distance)
            distance = std::abs(at - x), best = position;
    return best;
}

CaretLine caret_line(const typeset::Page& page, std::size_t p, const typeset::PlacedLine& line, std::size_t base) {
    CaretLine out;
    out.page = p;
    out.top = line.top, out.bottom = line.bottom;
    out.start = base + line.source.begin;
    out.end = base + line.source.end;
    std::map<std::size_t, float> xs;
    for (const auto& mark : page.marks) {
        const auto* text = std::get_if<typeset::PlacedText>(&mark);
        if (!text || text->source.block != line.source.block || text->source.story != line.source.story ||
            text->source.row != typeset::Source::none || text->source.begin < line.source.begin ||
            text->source.end > line.source.end || text->source.begin == text->source.end ||
            text->baseline != line.baseline)
            continue;
        const auto pen = text->glyph_x();
        for (std::size_t g = 0; g < text->glyphs.size(); ++g) {
            const std::size_t cluster = std::min<std::size_t>(text->glyphs[g].cluster, text->text.size());
            const std::size_t position =
                base + text->source.begin + utf8::length(std::string_view(text->text).substr(0, cluster));
            if (position > out.end)
                continue;
            // Right-to-left glyphs come in visual order: the caret before a character is at its right.
            const bool rtl = g + 1 < text->glyphs.size() && text->glyphs[g + 1].cluster < text->glyphs[g].cluster;
            const float x = rtl ? pen[g + 1] : pen[g];
            auto [it, fresh] = xs.emplace(position, x);
            if (!fresh)
                it->second = std::min(it->second, x);
        }
        const std::size_t after = base + text->source.end;
        if (!xs.contains(after))
            xs[after] = pen.back();
    }
    xs.try_emplace(out.start, line.left);
    xs.try_emplace(out.end, line.right);
    out.xs.assign(xs.begin(), xs.end());
    return out;
}

CaretMap CaretMap::body_flow(const layout::DocumentLayout& layout, const core::document::Document& document,
                             std::size_t start) {
    // Story offset of each block of the flow.
    std::map<std::size_t, std::size_t> offsets;
    std::size_t at = 0;
    for (std::size_t b = start; b < document.blocks.size() && core::document::edit::is_text_paragraph(document.blocks[b]);
         ++b) {
        offsets[b] = at;
        at += std::get<core::document::Paragraph>(document.blocks[b]).char_len() + 1;
    }
    CaretMap map;
    auto in_flow = [&](const typeset::Source& source) {
        return source.story == typeset::Source::Story::Body && source.row == typeset::Source::none &&
               offsets.contains(source.block);
    };
    for (std::size_t p = 0; p < layout.count(); ++p) {
        const typeset::Page& page = layout[p];
        for (const auto& line : page.lines) {
            if (!in_flow(line.source))
                continue;
            map.m_lines.push_back(caret_line(page, p, line, offsets[line.source.block]));
        }
    }
    std::ranges::stable_sort(map.m_lines, {}, &CaretLine::start);
    return map;
}

std::optional<std::size_t> CaretMap::line_of(std::size_t position) const {
    if (m_lines.empty())
        return std::nullopt;
    // A soft line break's position opens the next line; a paragraph end closes its own.
    auto after = std::ranges::upper_bound(m_lines, position, {}, &CaretLine::start);
    return after == m_lines.begin() ? 0 : std::size_t(after - m_lines.begin()) - 1;
}

std::optional<std::size_t> CaretMap::hit(std::size_t page, float x, float y) const {
    const CaretLine* best = nearest_line(m_lines, y, [&](const CaretLine& line) { return line.page == page; });
    if (!best)
        return std::nullopt;
    return best->position_at(x);
}

} // namespace app::editor::story
