/*
 * Resolves a placed line's source to the document paragraph it came from and uses that to place
 * comment references. comment_marks walks the runs of each line's paragraph, counting characters,
 * and asks caret_line for the x of the references that fall on the line.
 */
#include "app/editor/story/line_sources.hpp"

#include "app/editor/story/caret_map.hpp"

namespace app::editor::story {

namespace typeset = core::typeset;
namespace doc = core::document;

namespace {

const doc::Paragraph* at(const std::vector<doc::Paragraph>& list, std::size_t index) {
    return index < list.size() ? &list[index] : nullptr;
}

// `a` is a copy, so its range can be overwritten with b's; the comparison then covers the
// remaining fields.
bool same_paragraph(typeset::Source a, const typeset::Source& b) {
    a.begin = b.begin, a.end = b.end;
    return a == b;
}

} // namespace

// Each index is checked against the document, which may have changed since the layout. `page`
// matters only for headers and footers.
const doc::Paragraph* paragraph_of(const doc::Document& document, const typeset::Source& source, std::size_t page) {
    using Story = typeset::Source::Story;
    switch (source.story) {
    case Story::Body: {
        if (source.block >= document.blocks.size())
            return nullptr;
        const auto& block = document.blocks[source.block];
        // Without a row the block itself must be a paragraph; a table there gives null.
        if (source.row == typeset::Source::none)
            return std::get_if<doc::Paragraph>(&block);
        const auto* table = std::get_if<doc::Table>(&block);
        if (!table || source.row >= table->rows.size() || source.cell >= table->rows[source.row].cells.size())
            return nullptr;
        return at(table->rows[source.row].cells[source.cell].paragraphs, source.paragraph);
    }
    case Story::Note:
        return source.block < document.notes.size() ? at(document.notes[source.block].paragraphs, source.paragraph)
                                                    : nullptr;
    case Story::Header:
    case Story::Footer: {
        const auto& section = document.section;
        // Page 0 falls back to the ordinary bands when the section has no separate first ones.
        const doc::HeaderFooter& bands = page == 0 && section.first ? *section.first : section.bands;
        return at(source.story == Story::Header ? bands.header : bands.footer, source.paragraph);
    }
    case Story::Endnote:
        return source.block < document.endnotes.size()
                   ? at(document.endnotes[source.block].paragraphs, source.paragraph)
                   : nullptr;
    }
    return nullptr;
}

std::vector<CommentMark> comment_marks(const layout::DocumentLayout& layout, const doc::Document& document,
                                       std::size_t p, float top, float bottom) {
    std::vector<CommentMark> out;
    if (p >= layout.count() || document.comments.empty())
        return out;
    const typeset::Page& page = layout[p];
    for (std::size_t l = 0; l < page.lines.size(); ++l) {
        const auto& line = page.lines[l];
        if (line.bottom < top || line.top > bottom)
            continue;
        const doc::Paragraph* paragraph = paragraph_of(document, line.source, p);
        if (!paragraph)
            continue;
        // A reference at a soft break's position belongs to the line that begins there.
        const bool next_begins_here = l + 1 < page.lines.size() && same_paragraph(page.lines[l + 1].source, line.source) &&
                                      page.lines[l + 1].source.begin == line.source.end;
        std::optional<CaretLine> caret;
        std::size_t offset = 0;
        for (const doc::Run& run : paragraph->runs) {
            const std::size_t at = offset;
            offset += run.char_len();
            // A reference is a run holding just the atom text and a comment index; one that also
            // carries an image, note or field is passed over.
            if (!run.comment || run.text != doc::atom_text || run.image || run.note || run.field)
                continue;
            if (at < line.source.begin || at > line.source.end || (at == line.source.end && next_begins_here))
                continue;
            if (*run.comment >= document.comments.size())
                continue;
            // Built at the line's first reference, so lines without one never read their glyphs.
            // Base 0 makes its positions paragraph offsets, like `at`.
            if (!caret)
                caret = caret_line(page, p, line, 0);
            out.push_back({*run.comment, caret->x_of(at), line.top, line.bottom});
        }
    }
    return out;
}

} // namespace app::editor::story
