#include "app/editor/layout/layout.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/typeset/typesetter.hpp"

namespace app::editor::layout {
namespace typeset = core::typeset;
namespace doc = core::document;

namespace {

// The formats the PDF writer embeds; others (EMF, WMF, …) take no room there, nor here.
bool embeddable(const doc::Image& image) {
    static constexpr std::string_view formats[] = {"png", "jpeg", "jpg", "gif", "tiff", "tif", "webp", "bmp"};
    return !image.data.span().empty() && std::ranges::find(formats, image.media_type) != std::end(formats);
}

} // namespace

core::Result<DocumentLayout> lay_out_document(const doc::Document& document, const core::fonts::FontCatalog& catalog,
                                              const core::CancelToken& cancel) {
    auto shows = [&document](std::size_t image) { return image < document.images.size() && embeddable(document.images[image]); };
    std::optional<typeset::PageList> list;
    TRY(typeset::typeset(
        document, catalog, [&](std::size_t) -> typeset::PageSink& { return list.emplace(shows); }, cancel));
    DocumentLayout laid;
    laid.pages = std::make_shared<const std::vector<typeset::Page>>(std::move(list->pages));
    return laid;
}

Pager Pager::start(const page::PageGrid& grid) {
    Pager pager;
    pager.grid = grid;
    pager.height = grid.content_height();
    return pager;
}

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

Pager::Cursor Pager::cursor() const {
    page::Point content = grid.content_origin(page);
    return {{content.x, content.y + used}, grid.page_origin(page).y};
}

Flow layout_flow(const std::vector<doc::Paragraph>& paragraphs, float width, const FlowStyle& style,
                 std::optional<Pager> pager, const doc::Document& context, const core::fonts::FontCatalog& catalog) {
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
    for (const auto& paragraph : paragraphs)
        flow.blocks.emplace_back(paragraph);
    typeset::PageList list([&](std::size_t image) { return image < flow.images.size() && embeddable(flow.images[image]); });
    Flow out;
    if (!typeset::Typesetter(flow, catalog, list, 0).run({}) || list.pages.empty())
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
        std::size_t at = 0;
        for (const auto& run : paragraphs[p].runs) {
            if (run.note)
                out.paragraphs[p].notes.emplace_back(at, *run.note);
            at += run.char_len();
        }
        out.paragraphs[p].left = std::numeric_limits<float>::max();
    }
    for (std::size_t r = 0; r < lines.size(); ++r) {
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
            if (pager->used > 0 && room + notes > std::max(pager->height - pager->reserved - pager->used, 0.0f)) {
                ++pager->page;
                pager->used = 0;
                pager->reserved = 0;
            }
            page::Point content = pager->grid.content_origin(pager->page);
            top = content.y + pager->used - pager->origin.y;
            pager->used += room;
            pager->reserved += notes;
            for (std::size_t note : row_notes)
                pager->notes.emplace_back(pager->page, note);
        }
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
        y = pager ? y + room : row.line.bottom;
    }
    out.height = y;
    out.pager = std::move(pager);
    return out;
}

} // namespace app::editor::layout
