// The rich editor's side of the context menu and the comments panel:
// replacing a misspelled word and finding where a comment is anchored.
#include "app/editor/rich/rich_editor.hpp"

#include <fmt/format.h>

namespace app::editor::rich {

namespace {

// Whether a kept mark starts or ends the range of the comment with this id:
// its markup names the id as an attribute's value.
bool marks_range_of(const doc::Run& run, std::string_view id) {
    if (!run.is_mark() || id.empty())
        return false;
    const std::string& xml = run.native->xml;
    const bool range = xml.find("commentRange") != std::string::npos || xml.find("annotation-end") != std::string::npos;
    return range && xml.find(fmt::format("=\"{}\"", id)) != std::string::npos;
}

// The characters of a story the comment is anchored to: its reference, the
// text tied to it and the marks of its range, from the first to the last;
// none when nothing of it stands there.
std::optional<doc::edit::Range> anchor_in(const std::vector<doc::Paragraph>& paragraphs, std::size_t comment,
                                          std::string_view id) {
    std::optional<doc::edit::Range> found;
    bool tied = false;
    std::size_t offset = 0;
    for (const doc::Paragraph& paragraph : paragraphs) {
        for (const doc::Run& run : paragraph.runs) {
            const std::size_t length = run.char_len();
            tied = tied || run.comment == comment;
            if (run.comment == comment || marks_range_of(run, id)) {
                if (!found)
                    found = doc::edit::Range{offset, offset + length};
                found->end = offset + length;
            }
            offset += length;
        }
        ++offset;
    }
    // A range's marks alone anchor nothing: the comment is not in this story.
    return tied ? found : std::nullopt;
}

// Where the bookmark of this name starts in a story: at a paragraph whose
// markup opens it, or at a kept mark that does.
std::optional<std::size_t> bookmark_in(const std::vector<doc::Paragraph>& paragraphs, std::string_view name) {
    const auto names = [&](const doc::Box<doc::Native>& native) {
        return std::ranges::find(doc::bookmarks_of(native), name) != doc::bookmarks_of(native).end();
    };
    std::size_t offset = 0;
    for (const doc::Paragraph& paragraph : paragraphs) {
        if (names(paragraph.native))
            return offset;
        for (const doc::Run& run : paragraph.runs) {
            if (names(run.native))
                return offset;
            offset += run.char_len();
        }
        ++offset;
    }
    return std::nullopt;
}

} // namespace

bool RichEditor::follow_link(std::string_view target) {
    if (!target.starts_with('#') || target.size() == 1)
        return false;
    for (const StoryId& story : stories()) {
        const auto paragraphs = story_paragraphs(story);
        const auto at = paragraphs ? bookmark_in(*paragraphs, target.substr(1)) : std::nullopt;
        if (!at)
            continue;
        go_to(story, {*at, *at});
        return true;
    }
    return false;
}

void RichEditor::reveal_comment(std::size_t comment) {
    if (comment >= m_document.comments.size())
        return;
    const std::string& id = m_document.comments[comment].id;
    // Cells are searched too: a comment anchored in a table is reachable from its card.
    for (const StoryId& story : stories()) {
        const auto paragraphs = story_paragraphs(story);
        if (!paragraphs)
            continue;
        const auto anchor = anchor_in(*paragraphs, comment, id);
        if (!anchor)
            continue;
        go_to(story, *anchor);
        return;
    }
}

void RichEditor::go_to(const StoryId& story, doc::edit::Range range) {
    // The place is in the body's stories: band editing ends, a note opens for editing.
    leave_bands();
    if (const auto* note = std::get_if<story::Note>(&story))
        m_editing_note = note->index;
    m_history.close_step();
    m_caret = story;
    request_select(story, range);
    refresh_ribbon();
    m_reveal_request = RevealRequest{story, range.start};
}

void RichEditor::choose_suggestion(std::string_view suggestion) {
    if (!m_context || !takes_edits())
        return;
    const ContextTarget target = *m_context;
    Snapshot before = snapshot_state();
    std::size_t end = target.range.start;
    const bool found = edit_story(target.story, [&](std::vector<doc::Paragraph>& paragraphs, doc::edit::Splices& splices) {
        const doc::RunStyle style = doc::edit::style_at(paragraphs, target.range.start + 1);
        end = doc::edit::replace(paragraphs, target.range.start, target.range.end, suggestion, style, &splices);
    });
    if (!found || before.holds(m_document))
        return;
    m_history.record_with(kind_other, [&] { return std::move(before); });
    ++m_edits;
    request_select(target.story, {end, end});
}

} // namespace app::editor::rich
