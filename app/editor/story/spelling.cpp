#include "app/editor/story/spelling.hpp"

#include <algorithm>

#include "app/editor/story/caret_map.hpp"
#include "app/editor/view/view.hpp"

namespace app::editor::story {

namespace typeset = core::typeset;
namespace doc = core::document;

namespace {

const doc::Paragraph* at(const std::vector<doc::Paragraph>& list, std::size_t index) {
    return index < list.size() ? &list[index] : nullptr;
}

// The paragraph a placed line shows: a body paragraph, a cell's, a note's or a band's.
const doc::Paragraph* paragraph_of(const doc::Document& document, const typeset::Source& source, std::size_t page) {
    using Story = typeset::Source::Story;
    switch (source.story) {
    case Story::Body: {
        if (source.block >= document.blocks.size())
            return nullptr;
        const auto& block = document.blocks[source.block];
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

} // namespace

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
        std::optional<CaretLine> caret;
        for (const auto& range : misspelled(*paragraph)) {
            if (range.end <= source.begin || range.start >= source.end)
                continue;
            if (!caret)
                caret = caret_line(page, p, line, 0);
            const float left = caret->x_of(std::max<std::size_t>(range.start, source.begin));
            const float right = caret->x_of(std::min<std::size_t>(range.end, source.end));
            out.push_back({{left, line.top}, {right, line.bottom}});
        }
    }
    return out;
}

} // namespace app::editor::story
