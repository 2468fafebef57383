// The frame protocol of the stories the views show: input, report, commit.
#include <algorithm>

#include "app/editor/rich/rich_editor.hpp"
#include "core/variant/overloaded.hpp"

namespace app::editor::story {

// The same seed and story give the same id frame after frame, and the seed tells apart two editors
// that show the same story.
std::uint64_t widget_id(std::uint64_t seed, const StoryId& story) {
    // FNV-1a over the seed, the alternative and its fields.
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](std::uint64_t value) {
        // All eight bytes go in, low byte first by shifting, so the hash does not depend on the
        // machine's byte order.
        for (int i = 0; i < 8; ++i) {
            h ^= (value >> (8 * i)) & 0xff;
            h *= 0x100000001b3ull;
        }
    };
    mix(seed);
    // The index goes in before the fields: Body{3} and Note{3} would otherwise feed the same bytes
    // and share an id.
    mix(story.index());
    std::visit(core::Overloaded{
                   [&](const Body& b) { mix(b.start); },
                   [&](const Cell& c) {
                       mix(c.block);
                       mix(c.row);
                       mix(c.cell);
                   },
                   [&](const Header& b) { mix(b.first); },
                   [&](const Footer& b) { mix(b.first); },
                   [&](const Note& n) { mix(n.index); },
               },
               story);
    return h;
}

} // namespace app::editor::story

namespace app::editor::rich {

// Body flows and table cells come in block order and notes last; headers and footers are not
// listed. A table at block 2 with one row of two cells gives Cell{2, 0, 0} and Cell{2, 0, 1}.
std::vector<StoryId> RichEditor::stories() const {
    std::vector<StoryId> out;
    for (const auto& segment : doc::edit::segments(m_document.blocks)) {
        if (const auto* flow = std::get_if<doc::edit::FlowSegment>(&segment)) {
            out.emplace_back(story::Body{flow->first});
            continue;
        }
        const std::size_t index = std::get<doc::edit::BlockSegment>(segment).index;
        if (const auto* table = std::get_if<doc::Table>(&m_document.blocks[index]))
            for (std::size_t r = 0; r < table->rows.size(); ++r)
                for (std::size_t c = 0; c < table->rows[r].cells.size(); ++c)
                    out.emplace_back(story::Cell{index, r, c});
    }
    for (std::size_t n = 0; n < m_document.notes.size(); ++n)
        out.emplace_back(story::Note{n});
    return out;
}

void RichEditor::put_story(const StoryId& story, std::vector<doc::Paragraph> paragraphs) {
    // Body text is silently refused here; it goes in through splice_flow.
    if (std::holds_alternative<story::Body>(story))
        return;
    // A story written here keeps at least one paragraph, so an empty list becomes one blank
    // paragraph.
    if (paragraphs.empty())
        paragraphs.emplace_back();
    // The callback moves the paragraphs out, so it is good for one call only.
    edit_story(story, [&](std::vector<doc::Paragraph>& list, doc::edit::Splices&) { list = std::move(paragraphs); });
}

void RichEditor::splice_flow(std::size_t start, std::vector<doc::Paragraph> paragraphs) {
    edit_story(story::Body{start},
               [&](std::vector<doc::Paragraph>& list, doc::edit::Splices&) { list = std::move(paragraphs); });
}

story::StoryInput RichEditor::story_input(const StoryId& story, float width, float zoom) {
    story::StoryInput input;
    // Taking the request uses it up, so it reaches one input; a request for another story waits
    // until that story asks.
    if (m_select_request && m_select_request->story == story)
        input.select = take_select_request()->range;
    if (pending_applies() && m_typing.story == story)
        input.typing_style = m_typing.style;
    input.style.zoom = zoom;
    input.id = story::widget_id(m_id, story);
    input.width = width;
    input.editable = m_editable;
    return input;
}

void RichEditor::finish_story(const StoryId& story, const story::StoryOutput& output) {
    if (!output.focused)
        return;
    // A view that changed nothing this frame may hand back no paragraphs: the document holds them.
    const bool edited = output.before.has_value();
    // This must run before m_selection is replaced below: it still holds the range from before the
    // edit, the one that fits output.before. The request is spent even when no clip comes of it,
    // and the old clip then stays.
    if (m_copy_requested) {
        m_copy_requested = false;
        if (edited) {
            // A cut has already removed the text: the clip comes from before it.
            auto slice = doc::edit::slice(*output.before, m_selection.start, m_selection.end);
            // Braces evaluate left to right, so the text is read before the slice is moved away.
            m_clip = Clip{doc::edit::flow_text(slice), std::move(slice)};
        } else if (auto clip = selection_clip(story)) {
            m_clip = std::move(clip);
        }
    }
    // The step is closed before commit_story asks for the last kind, so an edit here does not join
    // a step begun in another story.
    if (m_caret != story) {
        m_history.close_step();
        m_caret = story;
    }
    if (!output.selection)
        return;
    m_selection = *output.selection;
    if (output.caret_page)
        m_frame.caret_page = m_web_layout ? 0 : *output.caret_page;
    // Letting go of the pointer over a selection gives it the format painter's style, once.
    if (output.released && m_painter && !m_selection.empty() && !edited)
        paint_format();
    if (!edited) {
        refresh_ribbon();
        return;
    }
    // The ribbon reads the view's paragraphs: the document gets them only after the commit.
    const auto& paragraphs = output.paragraphs;
    m_ribbon_style = doc::edit::range_style(paragraphs, m_selection);
    const auto at = doc::edit::locate(paragraphs, m_selection.start);
    m_ribbon_format = at.paragraph < paragraphs.size() ? paragraphs[at.paragraph].format : doc::ParagraphFormat{};
}

// For an edit the document may still hold the old paragraphs when this returns: storing the
// returned ones is up to the caller.
std::vector<doc::Paragraph> RichEditor::commit_story(const StoryId& story, story::StoryOutput output) {
    if (!output.before || output.kind == story::kind_none)
        return std::move(output.paragraphs);
    // A second edit of one kind in a row joins the open step and skips this; kind_other starts a
    // new step each time.
    if (output.kind == kind_other || output.kind != m_history.last_kind()) {
        // The step holds the story as it was before this frame's edit.
        if (std::holds_alternative<story::Body>(story))
            splice_flow(std::get<story::Body>(story).start, *output.before);
        else if (story_paragraphs(story))
            put_story(story, *output.before);
    }
    // The snapshot reads m_document, so it comes after the old paragraphs are back and before the
    // section ends move; otherwise an undo would pair old blocks with shifted section breaks.
    m_history.record_with(output.kind, [&] { return snapshot_state(); });
    // Splices count from the start of the flow, section ends from the start of the document: a
    // splice at 2 in a flow starting at block 5 is at block 7.
    if (const auto* body = std::get_if<story::Body>(&story))
        for (const auto& splice : output.splices)
            m_document.move_section_ends({body->start + splice.at, splice.removed, splice.inserted});
    ++m_edits;
    return std::move(output.paragraphs);
}

} // namespace app::editor::rich
