/*
 * Maps positions in one story to places on the laid-out pages and back. CaretMap::of turns the
 * story into a test that gives the story offset of a placed line's paragraph, then gathers the
 * matching lines page by page and sorts them by start. Each gathered line holds only a shared
 * pointer to its page; its first xs() call runs caret_line over the page's glyphs and drops that
 * pointer. line_of relies on the sorted starts, while hit picks a line by height and then asks it
 * for the nearest x.
 */
#include "app/editor/story/caret_map.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "core/document/edit.hpp"
#include "core/text/utf8.hpp"

namespace app::editor::story {
namespace typeset = core::typeset;
namespace utf8 = core::text::utf8;

const std::vector<std::pair<std::size_t, float>>& CaretLine::xs() const {
    if (m_model) {
        // The member is cleared first, so later calls return the stored list; the local copy keeps
        // the page alive while caret_line reads it.
        const auto model = std::exchange(m_model, nullptr);
        m_xs = caret_line(*model, page, model->lines[m_line], m_base).m_xs;
    }
    return m_xs;
}

// The copy takes its positions now and carries no page pointer, as a later read from the glyphs
// would bring back unscaled values. With k 2, dy 5 and shift 10, a top of 20 becomes 45 and the
// entry (3, 40) becomes (13, 80).
CaretLine CaretLine::transformed(float k, float dy, std::size_t shift) const {
    CaretLine out;
    out.page = page;
    out.top = top * k + dy, out.bottom = bottom * k + dy;
    out.start = start + shift, out.end = end + shift;
    out.m_xs = xs();
    for (auto& [position, x] : out.m_xs)
        position += shift, x *= k;
    return out;
}

// Takes the first entry at or after `position`, so a position inside a cluster of several
// characters gets the x of the next one. Past the last entry the last x holds, and a line without
// entries gives 0.
float CaretLine::x_of(std::size_t position) const {
    const auto& xs = this->xs();
    if (xs.empty())
        return 0;
    auto it = std::ranges::lower_bound(xs, position, {}, &std::pair<std::size_t, float>::first);
    if (it == xs.end())
        return xs.back().second;
    return it->second;
}

// The strict comparison leaves a tie with the earlier position: between entries (0, 10) and (1,
// 20), x 15 gives 0. Without entries the line's start is returned.
std::size_t CaretLine::position_at(float x) const {
    std::size_t best = start;
    float distance = INFINITY;
    for (const auto& [position, at] : xs())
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
        // Only non-empty text of the same paragraph, within the line's range and on its baseline,
        // counts; the page's marks are one list for all its lines.
        if (!text || text->source.block != line.source.block || text->source.story != line.source.story ||
            text->source.row != line.source.row || text->source.cell != line.source.cell ||
            text->source.paragraph != line.source.paragraph || text->source.begin < line.source.begin ||
            text->source.end > line.source.end || text->source.begin == text->source.end ||
            text->baseline != line.baseline)
            continue;
        const auto pen = text->glyph_x();
        for (std::size_t g = 0; g < text->glyphs.size(); ++g) {
            // A cluster is a byte offset into the UTF-8 text, while positions count characters.
            // For "éa" the second glyph's cluster is 2, and the two bytes before it are one
            // character, so it stands one position after the run's begin. The clamp keeps substr
            // within the text.
            const std::size_t cluster = std::min<std::size_t>(text->glyphs[g].cluster, text->text.size());
            const std::size_t position =
                base + text->source.begin + utf8::length(std::string_view(text->text).substr(0, cluster));
            if (position > out.end)
                continue;
            // Right-to-left glyphs come in visual order: the caret before a character is at its right.
            const bool rtl = g + 1 < text->glyphs.size() && text->glyphs[g + 1].cluster < text->glyphs[g].cluster;
            const float x = rtl ? pen[g + 1] : pen[g];
            // Several glyphs can share one position, such as a letter and its separate accent; the
            // leftmost x is kept.
            auto [it, fresh] = xs.emplace(position, x);
            if (!fresh)
                it->second = std::min(it->second, x);
        }
        // The position after the run has no glyph of its own, so it takes the end of the pen's
        // path unless a glyph already stands there.
        const std::size_t after = base + text->source.end;
        if (!xs.contains(after))
            xs[after] = pen.back();
    }
    // Both ends get an entry even where no glyph gave one. On an empty line start equals end, so
    // the left edge goes in first and the right edge is ignored.
    xs.try_emplace(out.start, line.left);
    xs.try_emplace(out.end, line.right);
    // The map yields each position once and in ascending order, which the binary search in x_of
    // needs.
    out.m_xs.assign(xs.begin(), xs.end());
    return out;
}

namespace {

// Story offsets of a list of paragraphs.
std::vector<std::size_t> paragraph_offsets(const std::vector<core::document::Paragraph>& paragraphs) {
    std::vector<std::size_t> out;
    std::size_t at = 0;
    for (const auto& paragraph : paragraphs) {
        out.push_back(at);
        // The extra one is the break between paragraphs: lengths 5, 0 and 3 begin at 0, 6 and 7.
        at += paragraph.char_len() + 1;
    }
    return out;
}

// Null only when the first page's own bands are asked for and the section has none. The result
// points into `document` and lives no longer than it.
const std::vector<core::document::Paragraph>* band(const core::document::Document& document, bool first, bool header) {
    const auto& section = document.section;
    const core::document::HeaderFooter* bands = first ? (section.first ? &*section.first : nullptr) : &section.bands;
    return bands ? (header ? &bands->header : &bands->footer) : nullptr;
}

} // namespace

CaretMap CaretMap::body_flow(const layout::DocumentLayout& layout, const core::document::Document& document,
                             std::size_t start) {
    return of(layout, document, Body{start});
}

CaretMap CaretMap::of(const layout::DocumentLayout& layout, const core::document::Document& document,
                      const StoryId& story, std::optional<std::size_t> band_page) {
    using Story = typeset::Source::Story;
    constexpr std::size_t none = typeset::Source::none;
    // The story offset where the paragraph of a line's source begins; none for another story's line.
    std::function<std::optional<std::size_t>(const typeset::Source&, std::size_t)> base;
    std::map<std::size_t, std::size_t> blocks;
    std::vector<std::size_t> offsets;
    auto in_list = [&offsets](std::size_t paragraph) -> std::optional<std::size_t> {
        if (paragraph < offsets.size())
            return offsets[paragraph];
        return std::nullopt;
    };
    if (const auto* body = std::get_if<Body>(&story)) {
        std::size_t at = 0;
        // The flow ends at the first block that is not a text paragraph, so a table separates two
        // body flows.
        for (std::size_t b = body->start;
             b < document.blocks.size() && core::document::edit::is_text_paragraph(document.blocks[b]); ++b) {
            blocks[b] = at;
            at += std::get<core::document::Paragraph>(document.blocks[b]).char_len() + 1;
        }
        // This and the lambdas below hold references to locals of this function, so `base` must
        // not outlive the call.
        base = [&](const typeset::Source& s, std::size_t) -> std::optional<std::size_t> {
            if (s.story != Story::Body || s.row != none)
                return std::nullopt;
            const auto found = blocks.find(s.block);
            return found == blocks.end() ? std::nullopt : std::optional(found->second);
        };
    } else if (const auto* cell = std::get_if<Cell>(&story)) {
        const auto* table = cell->block < document.blocks.size()
                                ? std::get_if<core::document::Table>(&document.blocks[cell->block])
                                : nullptr;
        // An id can name a row or cell that has since been removed; that gives an empty map.
        if (!table || cell->row >= table->rows.size() || cell->cell >= table->rows[cell->row].cells.size())
            return {};
        offsets = paragraph_offsets(table->rows[cell->row].cells[cell->cell].paragraphs);
        base = [&, cell](const typeset::Source& s, std::size_t) -> std::optional<std::size_t> {
            if (s.story != Story::Body || s.block != cell->block || s.row != cell->row || s.cell != cell->cell)
                return std::nullopt;
            return in_list(s.paragraph);
        };
    } else if (const auto* note = std::get_if<Note>(&story)) {
        if (note->index >= document.notes.size())
            return {};
        offsets = paragraph_offsets(document.notes[note->index].paragraphs);
        base = [&, note](const typeset::Source& s, std::size_t) -> std::optional<std::size_t> {
            if (s.story != Story::Note || s.block != note->index)
                return std::nullopt;
            return in_list(s.paragraph);
        };
    } else {
        const bool header = std::holds_alternative<Header>(story);
        const bool first = header ? std::get<Header>(story).first : std::get<Footer>(story).first;
        const auto* paragraphs = band(document, first, header);
        if (!paragraphs)
            return {};
        offsets = paragraph_offsets(*paragraphs);
        // A band stands on every page: its caret lines are those of one page, the first page's
        // bands only on the first page and the ordinary ones only elsewhere when both exist.
        const bool distinct = document.section.first.has_value();
        base = [&, header, first, distinct, band_page](const typeset::Source& s,
                                                       std::size_t page) -> std::optional<std::size_t> {
            if (s.story != (header ? Story::Header : Story::Footer) || (band_page && page != *band_page) ||
                (distinct && first != (page == 0)))
                return std::nullopt;
            return in_list(s.paragraph);
        };
    }
    // Pages begin in block order, so a body flow's lines stand only on the pages from the last one
    // beginning before the flow to the last one beginning inside it.
    std::size_t first_page = 0, end_page = layout.count();
    // If pages begin at blocks 0, 4, 9 and 20 and the flow covers blocks 5 to 10, pages 1 and 2
    // are searched. The search starts at a page beginning strictly before the flow, because a page
    // that begins at the flow's first block may continue a paragraph started on the page before.
    if (const auto* body = std::get_if<Body>(&story); body && !blocks.empty()) {
        const std::size_t last = blocks.rbegin()->first;
        for (std::size_t p = 0; p < layout.count() && layout[p].start.block < body->start; ++p)
            first_page = p;
        for (std::size_t p = first_page + 1; p < layout.count(); ++p)
            if (layout[p].start.block > last) {
                end_page = p;
                break;
            }
    }
    CaretMap map;
    for (std::size_t p = first_page; p < end_page; ++p) {
        const typeset::Page& page = layout[p];
        for (std::size_t l = 0; l < page.lines.size(); ++l) {
            const auto& line = page.lines[l];
            const auto at = base(line.source, p);
            if (!at)
                continue;
            CaretLine caret;
            caret.page = p;
            caret.top = line.top, caret.bottom = line.bottom;
            caret.start = *at + line.source.begin, caret.end = *at + line.source.end;
            // Index and base are stored beside the page so that xs() can find this line again and
            // rebuild the same story positions.
            caret.m_model = layout.pages[p];
            caret.m_line = l, caret.m_base = *at;
            map.m_lines.push_back(std::move(caret));
        }
        // Without a page asked for, a band's lines are those of the first page that shows it.
        if (!band_page && (std::holds_alternative<Header>(story) || std::holds_alternative<Footer>(story)) &&
            !map.m_lines.empty())
            break;
    }
    // line_of searches by start and depends on this order; lines with equal starts keep their page
    // order.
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

// None when no line of the story stands on `page`. Only the chosen line has its glyphs read.
std::optional<std::size_t> CaretMap::hit(std::size_t page, float x, float y) const {
    const CaretLine* best = nearest_line(m_lines, y, [&](const CaretLine& line) { return line.page == page; });
    if (!best)
        return std::nullopt;
    return best->position_at(x);
}

} // namespace app::editor::story
