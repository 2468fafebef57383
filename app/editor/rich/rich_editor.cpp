/*
 * Gives access to the document one story at a time: a body flow, a table cell, a header, a footer
 * or a note. A body flow is a row of neighbouring text paragraphs in the block list, named by its
 * first block; the other stories own a paragraph list that story_list finds. edit_story applies a
 * change and keeps the section ends in step, while story_paragraphs and story_window return copies
 * for reading. Positions count characters from the start of the story, with one more for each
 * paragraph break. m_edits ties the rest together: the statistics cache, the saved state and an
 * untouched band are all judged by comparing with it.
 */
#include "app/editor/rich/rich_editor.hpp"

#include <algorithm>

#include "app/editor/story/paged_view.hpp"
#include "core/variant/overloaded.hpp"

namespace app::editor::rich {
namespace {

// The paragraph list of a story other than a body flow; null when it no longer exists.
std::vector<doc::Paragraph>* story_list(doc::Document& document, const StoryId& story) {
    // Bands for the first page exist only when the section has its own; without them the answer is
    // null and not the ordinary bands.
    auto band = [&](bool first, bool header) -> std::vector<doc::Paragraph>* {
        auto& section = document.section;
        doc::HeaderFooter* bands = first ? (section.first ? &*section.first : nullptr) : &section.bands;
        if (!bands)
            return nullptr;
        return header ? &bands->header : &bands->footer;
    };
    // A body flow has no list of its own to point to, so callers handle it before coming here. A
    // returned pointer lasts only until the list that holds the story changes.
    return std::visit(
        core::Overloaded{
            [&](const story::Body&) -> std::vector<doc::Paragraph>* { return nullptr; },
            [&](const story::Cell& at) -> std::vector<doc::Paragraph>* {
                if (at.block >= document.blocks.size())
                    return nullptr;
                auto* table = std::get_if<doc::Table>(&document.blocks[at.block]);
                if (!table || at.row >= table->rows.size() || at.cell >= table->rows[at.row].cells.size())
                    return nullptr;
                return &table->rows[at.row].cells[at.cell].paragraphs;
            },
            [&](const story::Header& h) { return band(h.first, true); },
            [&](const story::Footer& f) { return band(f.first, false); },
            [&](const story::Note& note) -> std::vector<doc::Paragraph>* {
                return note.index < document.notes.size() ? &document.notes[note.index].paragraphs : nullptr;
            },
        },
        story);
}

// Whether a body flow begins at this block.
bool starts_flow(const std::vector<doc::Block>& blocks, std::size_t s) {
    // A text paragraph that follows another belongs to the flow already begun. In text, text,
    // table, text the flows start at blocks 0 and 3, and block 1 names none.
    return s < blocks.size() && doc::edit::is_text_paragraph(blocks[s]) &&
           !(s > 0 && doc::edit::is_text_paragraph(blocks[s - 1]));
}

} // namespace

RichEditor::RichEditor(doc::Document document, std::uint64_t id) : m_document(std::move(document)), m_id(id) {
    ensure_editable();
}

// Defined here, where paged_view.hpp makes the view's type complete, because unique_ptr needs that
// to delete it.
RichEditor::~RichEditor() = default;
RichEditor::RichEditor(RichEditor&&) noexcept = default;
RichEditor& RichEditor::operator=(RichEditor&&) noexcept = default;

// The view is made on first use, so an editor that is never shown has none.
story::PagedStories& RichEditor::view() {
    if (!m_view)
        m_view = std::make_unique<story::PagedStories>();
    return *m_view;
}

void RichEditor::ui(ui::Ui& ui, const i18n::I18n& i18n) { view().show(ui, *this, i18n, m_input); }

// Counts again only when m_edits has moved since the last call. A change that does not raise
// m_edits would leave old figures here.
doc::edit::TextStats RichEditor::stats() {
    if (!m_stats_cache || m_stats_cache->first != m_edits)
        m_stats_cache.emplace(m_edits, doc::edit::stats(m_document.plain_text()));
    return m_stats_cache->second;
}

void RichEditor::set_zoom(float zoom) {
    m_zoom = clamp_zoom(zoom);
    // A zoom chosen by hand ends fitting to the page.
    m_zoom_fit = ZoomFit::None;
}

// ---- Stories ----

bool RichEditor::edit_story(const StoryId& story, const StoryEdit& edit) {
    doc::edit::Splices splices;
    if (const auto* body = std::get_if<story::Body>(&story)) {
        const std::size_t start = body->start;
        if (!doc::edit::with_flow(m_document.blocks, start, [&](auto& paragraphs) { edit(paragraphs, splices); }))
            return false;
        // Splices count from the start of the flow, the section ends from the start of the
        // document: splice 1 in a flow at block 4 is block 5.
        for (const auto& splice : splices)
            m_document.move_section_ends({start + splice.at, splice.removed, splice.inserted});
        return true;
    }
    auto* paragraphs = story_list(m_document, story);
    if (!paragraphs)
        return false;
    // The splices are not used here, since the paragraphs of these stories are not blocks and no
    // section end counts them.
    edit(*paragraphs, splices);
    if (paragraphs->empty())
        paragraphs->emplace_back();
    return true;
}

// Returns a copy, so the caller may edit the document while holding it, at the price of copying
// the whole story. Nothing is returned for a body index that no longer starts a flow.
std::optional<std::vector<doc::Paragraph>> RichEditor::story_paragraphs(const StoryId& story) const {
    std::optional<std::vector<doc::Paragraph>> out;
    if (const auto* body = std::get_if<story::Body>(&story)) {
        const auto& blocks = m_document.blocks;
        std::size_t s = body->start;
        if (!starts_flow(blocks, s))
            return out;
        out.emplace();
        for (std::size_t i = s; i < blocks.size() && doc::edit::is_text_paragraph(blocks[i]); ++i)
            out->push_back(std::get<doc::Paragraph>(blocks[i]));
        return out;
    }
    // story_list only finds the list; nothing is written through it here.
    if (const auto* paragraphs = story_list(const_cast<doc::Document&>(m_document), story))
        out = *paragraphs;
    return out;
}

std::optional<std::string> RichEditor::story_text(const StoryId& story) const {
    auto paragraphs = story_paragraphs(story);
    if (!paragraphs)
        return std::nullopt;
    return doc::edit::flow_text(*paragraphs);
}

// For a body flow, copies only the paragraphs the range touches, with the position of the first as
// offset; other stories come whole, with offset 0. For paragraphs of 5, 3 and 4 characters, which
// start at 0, 6 and 10, the range 7 to 8 gives the second alone with offset 6.
std::optional<StoryWindow> RichEditor::story_window(const StoryId& story, doc::edit::Range range) const {
    const auto* body = std::get_if<story::Body>(&story);
    if (!body) {
        auto paragraphs = story_paragraphs(story);
        if (!paragraphs)
            return std::nullopt;
        return StoryWindow{std::move(*paragraphs), 0};
    }
    const auto& blocks = m_document.blocks;
    std::size_t s = body->start;
    if (!starts_flow(blocks, s))
        return std::nullopt;
    StoryWindow window;
    std::size_t at = 0;
    const doc::Paragraph* last = nullptr;
    for (std::size_t i = s; i < blocks.size() && doc::edit::is_text_paragraph(blocks[i]); ++i) {
        const auto& paragraph = std::get<doc::Paragraph>(blocks[i]);
        const std::size_t length = paragraph.char_len();
        if (at > range.end)
            break;
        // A paragraph that ends just where the range starts counts as touched, so a caret at the
        // end of a line finds its own paragraph.
        if (at + length >= range.start) {
            if (window.paragraphs.empty())
                window.offset = at;
            window.paragraphs.push_back(paragraph);
        }
        last = &paragraph;
        at += length + 1;
    }
    // A range past the end reads as the end of the last paragraph.
    if (window.paragraphs.empty() && last) {
        // By now at has passed the last paragraph and its break: with lengths 5, 3 and 4 it is 15,
        // and 15 - 4 - 1 gives 10.
        window.offset = at - last->char_len() - 1;
        window.paragraphs.push_back(*last);
    }
    return window;
}

void RichEditor::ensure_editable() {
    const std::size_t count = m_document.blocks.size();
    doc::edit::ensure_editable(m_document.blocks);
    // Added blocks are reported as inserted at the old end of the list, so that the section ends
    // take them in.
    if (m_document.blocks.size() > count)
        m_document.move_section_ends({count, 0, m_document.blocks.size() - count});
}

void RichEditor::focus_start() {
    // The first place that takes typing: a body whose first block is a table begins in its first cell.
    const auto& blocks = m_document.blocks;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto* table = std::get_if<doc::Table>(&blocks[b]);
        // A table without a first cell is passed over like any block that takes no typing. If
        // nothing fits, the caret stays as it was.
        if (!doc::edit::is_text_paragraph(blocks[b]) && !(table && !table->rows.empty() && !table->rows[0].cells.empty()))
            continue;
        m_caret = table ? StoryId{story::Cell{b, 0, 0}} : StoryId{story::Body{b}};
        request_select(*m_caret, {0, 0});
        refresh_ribbon();
        return;
    }
}

// Switches between body and bands. It opens the header on the caret's page, or on the page in view
// when the caret's is not known.
void RichEditor::edit_header_footer() {
    if (m_bands_page)
        leave_bands();
    else
        enter_bands(m_frame.caret_page ? *m_frame.caret_page : m_frame.view_page, false);
}

void RichEditor::enter_bands(std::size_t page, bool footer) {
    if (!m_editable)
        return;
    const bool first = m_document.section.first.has_value() && page == 0;
    const StoryId band = footer ? StoryId{story::Footer{first}} : StoryId{story::Header{first}};
    // Only a place outside the bands is remembered, so going from header to footer does not
    // overwrite the way back.
    if (m_caret && !story::is_band(*m_caret))
        m_body_caret.emplace(*m_caret, m_selection);
    // Another page's band: the one left keeps nothing it was given for nothing.
    if (m_bands_page && m_caret != band)
        drop_untouched_band();
    m_bands_page = page;
    // An empty band has no line to hold the caret until it has a paragraph.
    if (auto* paragraphs = story_list(m_document, band); paragraphs && paragraphs->empty()) {
        paragraphs->emplace_back();
        // Stores the count as it will be after the next line: at 7 edits it keeps 8, and a later
        // edit makes 9, which marks the band as used. Whether the document was saved must also be
        // read before the count rises.
        m_added_band = AddedBand{band, m_edits + 1, m_saved_edits == m_edits};
        ++m_edits;
    }
    m_history.close_step();
    m_caret = band;
    request_select(band, {0, 0});
    refresh_ribbon();
}

// Empties a band again if enter_bands gave it a paragraph and no edit followed. The note of it is
// cleared in either case, so it is judged once.
void RichEditor::drop_untouched_band() {
    auto added = std::exchange(m_added_band, std::nullopt);
    if (!added || added->edits != m_edits)
        return;
    auto* paragraphs = story_list(m_document, added->story);
    if (!paragraphs || paragraphs->size() != 1 || !(paragraphs->front() == doc::Paragraph{}))
        return;
    paragraphs->clear();
    // Removing the paragraph is a change too, so the count goes up and not back to its old value.
    ++m_edits;
    // Entering and leaving changed nothing: a document saved before is saved still.
    if (added->was_saved)
        m_saved_edits = m_edits;
}

void RichEditor::leave_bands() {
    if (!m_bands_page)
        return;
    m_bands_page.reset();
    drop_untouched_band();
    m_history.close_step();
    auto back = std::exchange(m_body_caret, std::nullopt);
    // The remembered story may have been removed in the meantime; an empty window result sends the
    // caret to the start.
    if (!back || !story_window(back->first, {0, 0})) {
        focus_start();
        return;
    }
    m_caret = back->first;
    request_select(back->first, back->second);
    refresh_ribbon();
}

// Takes over a place without sending a select request, unlike request_select.
void RichEditor::set_caret(std::optional<StoryId> story, doc::edit::Range selection) {
    m_caret = std::move(story);
    m_selection = selection;
    refresh_ribbon();
}

void RichEditor::request_select(const StoryId& story, doc::edit::Range range) {
    m_select_request = SelectRequest{story, range};
    // Updated at once, so code that runs before the request is answered sees the new selection.
    // This works only if the caller has already set m_caret to the story.
    if (m_caret == story)
        m_selection = range;
}

// Without a caret or a readable story, the last style and format stay.
void RichEditor::refresh_ribbon() {
    if (!m_caret)
        return;
    auto window = story_window(*m_caret, m_selection);
    if (!window || window->paragraphs.empty())
        return;
    const auto& paragraphs = window->paragraphs;
    const auto start = m_selection.start - std::min(m_selection.start, window->offset);
    const auto end = m_selection.end - std::min(m_selection.end, window->offset);
    m_ribbon_style = doc::edit::range_style(paragraphs, {start, end});
    auto at = doc::edit::locate(paragraphs, start);
    // Bounded because a position past the end can be located behind the last paragraph.
    m_ribbon_format = paragraphs[std::min(at.paragraph, paragraphs.size() - 1)].format;
}

// A pending style holds only for a collapsed caret at the exact place it was set; moving away or
// selecting text makes it lapse.
bool RichEditor::pending_applies() const {
    return m_typing.style && m_caret && m_typing.story == *m_caret && m_typing.position == m_selection.start &&
           m_typing.position == m_selection.end;
}

doc::RunStyle RichEditor::selection_style() const { return pending_applies() ? *m_typing.style : m_ribbon_style; }

CaretInfo RichEditor::caret() const {
    CaretInfo info;
    info.story = m_caret;
    info.link = selection_style().link;
    info.in_table = m_caret && std::holds_alternative<story::Cell>(*m_caret);
    // Pages are counted from 0 inside and reported from 1.
    info.page = (m_frame.caret_page ? *m_frame.caret_page : m_frame.view_page) + 1;
    info.pages = page_count();
    if (m_caret && !m_selection.empty()) {
        if (auto window = story_window(*m_caret, m_selection)) {
            const std::size_t start = m_selection.start - std::min(m_selection.start, window->offset);
            const std::size_t end = m_selection.end - std::min(m_selection.end, window->offset);
            info.selected_text = doc::edit::flow_text(doc::edit::slice(window->paragraphs, start, end));
        }
    }
    return info;
}

} // namespace app::editor::rich
