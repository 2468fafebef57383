/*
 * Runs the typesetter for the editor and keeps its pages. Paginator::lay_out sets a whole
 * document; relayout restarts shortly before an edited block, stops where a new page start matches
 * an old one, and joins the untouched, fresh and remaining old pages. Pages are shared and const,
 * so keeping one costs a pointer and only pages whose block numbers move are copied. Pager hands
 * out vertical room page by page, and layout_flow sets loose paragraphs on one tall page before
 * dividing their rows over a pager's pages.
 */
#include "app/editor/layout/layout.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <string_view>

#include "core/typeset/typesetter.hpp"

namespace app::editor::layout {
namespace typeset = core::typeset;
namespace doc = core::document;

namespace {

// Keeps the pages as shared pages; which pictures take room is the typesetter's rule, as in the export.
class SharedPages final : public typeset::PageSink {
public:
    void page(typeset::Page page) override { pages.push_back(std::make_shared<const typeset::Page>(std::move(page))); }
    std::vector<std::shared_ptr<const typeset::Page>> pages;
};

// The block a body mark or page start names, moved by `delta` past `changed`.
void shift_blocks(typeset::Page& page, std::size_t changed, std::ptrdiff_t delta) {
    // The changed block and those before it keep their numbers: with changed 5 and delta 2, block
    // 5 stays and block 6 becomes 8. Sources outside the body story are left alone.
    auto shift = [&](std::size_t& block) {
        if (block > changed)
            block = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(block) + delta);
    };
    shift(page.start.block);
    for (auto& line : page.lines)
        if (line.source.story == typeset::Source::Story::Body)
            shift(line.source.block);
    for (auto& mark : page.marks) {
        if (auto* text = std::get_if<typeset::PlacedText>(&mark); text && text->source.story == typeset::Source::Story::Body)
            shift(text->source.block);
        else if (auto* picture = std::get_if<typeset::Picture>(&mark);
                 picture && picture->source.story == typeset::Source::Story::Body)
            shift(picture->source.block);
    }
}

} // namespace

core::Result<DocumentLayout> lay_out_document(const doc::Document& document, const core::fonts::FontCatalog& catalog,
                                              const core::CancelToken& cancel, std::shared_ptr<typeset::OpenFaces> faces,
                                              std::optional<typeset::Sheet> sheet) {
    std::optional<SharedPages> list;
    DocumentLayout laid;
    if (sheet) {
        // One page: "page N of M" reads 1 of 1 in a single pass.
        typeset::Typesetter typesetter(document, catalog, list.emplace(), 1, std::move(faces));
        typesetter.set_sheet(*sheet);
        TRY(typesetter.run(cancel));
        laid.note_order = typesetter.note_order();
        laid.pages = std::move(list->pages);
        return laid;
    }
    // Each call for a sink replaces the list, dropping pages collected before, so what remains is
    // the output of the last sink handed out.
    TRY(typeset::typeset(
        document, catalog, [&](std::size_t) -> typeset::PageSink& { return list.emplace(); }, cancel,
        &laid.note_order, std::move(faces)));
    laid.pages = std::move(list->pages);
    return laid;
}

// The layout is assigned only on success, so a failed or cancelled run leaves the previous layout
// and its document in place together.
core::Result<void> Paginator::lay_out(std::shared_ptr<const doc::Document> document, const core::CancelToken& cancel) {
    m_layout = TRY(lay_out_document(*document, *m_catalog, cancel, m_faces, m_sheet));
    m_document = std::move(document);
    return {};
}

// Lays out again after an edit in block `changed`, with the blocks behind it renumbered by
// `delta`. Relaid reports the first page set anew, how many were set, and whether the old pages
// were met again; a full layout reports 0, the page count and false.
core::Result<Paginator::Relaid> Paginator::relayout(std::shared_ptr<const doc::Document> document, std::size_t changed,
                                                    std::ptrdiff_t delta, const core::CancelToken& cancel) {
    // Refers into m_layout, so it must not be read once lay_out or the final assignment has
    // replaced that.
    const auto& old = m_layout.pages;
    // The page the changed block begins on, then the page before it that a layout can start from.
    std::size_t from = 0;
    for (std::size_t p = 0; p < old.size(); ++p)
        if (old[p]->start.block <= changed && (old[p]->start.block < changed || old[p]->start.line == 0))
            from = p;
    from = from > 0 ? from - 1 : 0;
    while (from > 0 && !old[from]->start.resumable)
        --from;
    // Starting from page 0 saves nothing over a full layout, and a fixed sheet is laid out whole.
    if (from == 0 || m_sheet) {
        TRY(lay_out(std::move(document), cancel));
        return Relaid{0, m_layout.count(), false};
    }
    // Old pages past the change, by where they start in the edited document.
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> starts;
    // Keyed by the new block number: an old page starting at block 9 is filed under 10 when delta
    // is 1. Only starts behind the changed block that can be resumed are candidates.
    for (std::size_t p = from + 1; p < old.size(); ++p)
        if (old[p]->start.block > changed && old[p]->start.resumable)
            starts.emplace(std::pair(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(old[p]->start.block) + delta),
                                     old[p]->start.line),
                           p);
    std::optional<std::size_t> met;
    auto stop = [&](const typeset::PageStart& start) {
        auto found = starts.find({start.block, start.line});
        if (found == starts.end())
            return false;
        // With the block number aligned, the complete page starts are compared, so a difference in
        // any other compared state keeps the layout going.
        typeset::PageStart was = old[found->second]->start;
        was.block = start.block;
        if (!(was == start))
            return false;
        // The index of the first old page that can be reused.
        met = found->second;
        return true;
    };
    SharedPages fresh;
    // Documents that print the page count are set with the old count as an assumption, which is
    // checked once the new count is known.
    typeset::Typesetter typesetter(*document, *m_catalog, fresh,
                                   typeset::shows_page_count(*document) ? old.size() : 0, m_faces);
    TRY(typesetter.run_from(old[from]->start, m_layout.note_order, stop, cancel));

    DocumentLayout laid;
    // Pages before the restart are shared with the old layout, not set again.
    laid.pages.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(from));
    for (auto& page : fresh.pages)
        laid.pages.push_back(std::move(page));
    laid.note_order = typesetter.note_order();
    if (met) {
        for (std::size_t p = *met; p < old.size(); ++p) {
            // Without renumbering the old page is shared as it is. Otherwise a copy is changed,
            // since the original is const and may have other holders.
            if (delta == 0) {
                laid.pages.push_back(old[p]);
                continue;
            }
            auto moved = std::make_shared<typeset::Page>(*old[p]);
            shift_blocks(*moved, changed, delta);
            laid.pages.push_back(std::move(moved));
        }
        // Notes numbered after the meeting page keep their old order.
        const std::size_t kept = old[*met]->start.notes_numbered;
        // With 3 notes numbered before the meeting page, the first 3 come from the new run and the
        // rest from the old order, starting at index 3. The bounds keep both cuts inside their
        // lists.
        laid.note_order.resize(std::min(laid.note_order.size(), kept));
        laid.note_order.insert(laid.note_order.end(),
                               m_layout.note_order.begin() + static_cast<std::ptrdiff_t>(std::min(kept, m_layout.note_order.size())),
                               m_layout.note_order.end());
    }
    // The page pointers were moved out one by one, which leaves the vector's size as it was, so
    // this still counts the fresh pages.
    Relaid relaid{from, fresh.pages.size(), met.has_value()};
    // "Of M" fields on every page change with the count: then all of it again.
    if (laid.count() != old.size() && typeset::shows_page_count(*document)) {
        TRY(lay_out(std::move(document), cancel));
        return Relaid{0, m_layout.count(), false};
    }
    // Replaced last, when nothing can fail any more, so an error above keeps the old layout whole.
    m_layout = std::move(laid);
    m_document = std::move(document);
    return relaid;
}

Pager Pager::start(const page::PageGrid& grid) {
    Pager pager;
    pager.grid = grid;
    pager.height = grid.content_height();
    return pager;
}

// Takes `h` of room and returns its top left corner, turning the page if it does not fit. With
// height 100, 60 used and 10 reserved, 30 is free, so 40 goes to the top of the next page. A block
// too tall for any page is still placed on an empty one, because a page with nothing used is not
// turned.
page::Point Pager::place(float h) {
    if (used > 0 && h > std::max(height - reserved - used, 0.0f)) {
        ++page;
        used = 0;
        reserved = 0;
    }
    page::Point content = grid.content_origin(page);
    page::Point top_left{content.x, content.y + used};
    used += h;
    return top_left;
}

// Gives the next free position and the top of its page without taking room or turning the page.
Pager::Cursor Pager::cursor() const {
    page::Point content = grid.content_origin(page);
    return {{content.x, content.y + used}, grid.page_origin(page).y};
}

// Sets paragraphs at the given width and returns their rows in pixels. Without a pager the rows
// stay stacked as one strip; with one, each row is placed on its pages and the advanced pager is
// returned in the flow. If typesetting fails or gives no page, the result is an empty flow.
Flow layout_flow(const std::vector<doc::Paragraph>& paragraphs, float width, const FlowStyle& style,
                 std::optional<Pager> pager, const doc::Document& context, const core::fonts::FontCatalog& catalog,
                 std::shared_ptr<typeset::OpenFaces> faces) {
    // Pixels per point at this zoom. The width is divided by it for the typesetter, and the
    // results are multiplied by it on the way back.
    const float k = page::px_per_point * style.zoom;
    // A page as wide as the flow and too tall to end: the typesetter stacks the paragraphs on it.
    doc::Document flow;
    flow.origin = context.origin;
    flow.images = context.images;
    flow.notes = context.notes;
    flow.fonts = context.fonts;
    flow.section.page.width = std::max(width, 1.0f) / k;
    flow.section.page.height = 1e7f;
    flow.section.page.margin_left = flow.section.page.margin_right = 0;
    flow.section.page.margin_top = flow.section.page.margin_bottom = 0;
    flow.section.page.header_distance = flow.section.page.footer_distance = 0;
    // One block for each paragraph in order, so a line's source block serves below as an index
    // into paragraphs.
    for (const auto& paragraph : paragraphs)
        flow.blocks.emplace_back(paragraph);
    typeset::PageList list;
    Flow out;
    if (!typeset::Typesetter(flow, catalog, list, 0, std::move(faces)).run({}) || list.pages.empty())
        return out;
    out.laid = std::move(list.pages.front());
    // The flow's own text only: notes of its references are the notes area's.
    std::erase_if(out.laid.marks, [](const typeset::Mark& mark) {
        const auto* text = std::get_if<typeset::PlacedText>(&mark);
        return text && text->source.story != typeset::Source::Story::Body;
    });
    std::vector<typeset::PlacedLine> lines;
    for (const auto& line : out.laid.lines)
        if (line.source.story == typeset::Source::Story::Body)
            lines.push_back(line);

    out.paragraphs.resize(paragraphs.size());
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        // Counts characters through the runs, so a note is recorded at the offset where its run
        // starts, the same measure as a line's source range.
        std::size_t at = 0;
        for (const auto& run : paragraphs[p].runs) {
            if (run.note)
                out.paragraphs[p].notes.emplace_back(at, *run.note);
            at += run.char_len();
        }
        // A starting value for the minimum taken below; paragraphs that end up with no rows are
        // set back to 0.
        out.paragraphs[p].left = std::numeric_limits<float>::max();
    }
    for (std::size_t r = 0; r < lines.size(); ++r) {
        // The index is capped at the last paragraph. first_row and rows then describe the
        // paragraph's stretch of the row list.
        Placement& placement = out.paragraphs[std::min(lines[r].source.block, paragraphs.size() - 1)];
        if (placement.rows == 0)
            placement.first_row = r;
        ++placement.rows;
        placement.left = std::min(placement.left, lines[r].left * k);
    }
    for (auto& placement : out.paragraphs)
        if (placement.rows == 0)
            placement.left = 0;
    for (const auto& mark : out.laid.marks) {
        const auto* text = std::get_if<typeset::PlacedText>(&mark);
        // An empty source range marks text that stands for no characters of the paragraph, which
        // is how a list marker is told from body text.
        if (!text || text->source.begin != text->source.end || text->glyphs.empty())
            continue;
        // The marker is printed before the paragraph's first line.
        const Placement& owner = out.paragraphs[std::min(text->source.block, paragraphs.size() - 1)];
        float right = text->glyph_x().back() * k;
        out.decorations.emplace_back(Marker{text->text, owner.first_row, right});
    }

    // Rows in pixels where the typesetter stacked them; on a pager's pages each
    // keeps the room the typesetter gave it down to the next row.
    float y = 0;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        typeset::PlacedLine line = lines[r];
        float next_top = r + 1 < lines.size() ? lines[r + 1].top : line.bottom;
        // Room reaches to the next row's top, so it includes paragraph spacing: a line from 0 to
        // 12 with the next at 18 takes 18. The last line, or one overlapped by the next, takes its
        // own height.
        float room = std::max(next_top - line.top, line.bottom - line.top) * k;
        float top = line.top * k;
        if (pager) {
            float notes = 0;
            const Placement& owner = out.paragraphs[std::min(line.source.block, paragraphs.size() - 1)];
            std::vector<std::size_t> row_notes;
            for (auto [offset, note] : owner.notes)
                if (offset >= line.source.begin && offset < line.source.end) {
                    row_notes.push_back(note);
                    if (style.note_heights && note < style.note_heights->size())
                        notes += (*style.note_heights)[note];
                }
            // The row and the notes it refers to must fit together, which keeps a reference and
            // its note's room on the same page. An empty page takes the row whatever its height.
            if (pager->used > 0 && room + notes > std::max(pager->height - pager->reserved - pager->used, 0.0f)) {
                ++pager->page;
                pager->used = 0;
                pager->reserved = 0;
            }
            page::Point content = pager->grid.content_origin(pager->page);
            // Made relative to the pager's origin, while the pager itself counts from the top of
            // the page content.
            top = content.y + pager->used - pager->origin.y;
            pager->used += room;
            pager->reserved += notes;
            for (std::size_t note : row_notes)
                pager->notes.emplace_back(pager->page, note);
        }
        // How far the pager moved the row in pixels, zero without one; baseline and bottom move by
        // the same amount, so the row keeps its shape.
        float shift = top - line.top * k;
        Row row;
        row.line = line;
        row.line.left *= k;
        row.line.right *= k;
        row.line.top = top;
        row.line.baseline = line.baseline * k + shift;
        row.line.bottom = line.bottom * k + shift;
        row.page = pager ? pager->page : 0;
        out.rows.push_back(row);
        // With a pager the height is the sum of the rooms, leaving out gaps at page ends; without
        // one it is the bottom of the last row.
        y = pager ? y + room : row.line.bottom;
    }
    out.height = y;
    out.pager = std::move(pager);
    return out;
}

} // namespace app::editor::layout
