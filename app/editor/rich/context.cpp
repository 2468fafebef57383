// The rich editor's side of the context menu and the comments panel:
// replacing a misspelled word and finding where a comment is anchored.
#include "app/editor/rich/rich_editor.hpp"

namespace app::editor::rich {

void RichEditor::reveal_comment(std::size_t comment) {
    // Cells are searched too: a comment anchored in a table is reachable from its card.
    for (const StoryId& story : stories()) {
        const auto paragraphs = story_paragraphs(story);
        if (!paragraphs)
            continue;
        std::size_t offset = 0;
        for (const doc::Paragraph& paragraph : *paragraphs) {
            for (const doc::Run& run : paragraph.runs) {
                if (run.comment == comment) {
                    m_reveal_request = RevealRequest{story, offset};
                    return;
                }
                offset += run.char_len();
            }
            ++offset;
        }
    }
}

void RichEditor::choose_suggestion(std::string_view suggestion) {
    if (!m_context || !m_editable)
        return;
    const ContextTarget target = *m_context;
    Snapshot before = snapshot_state();
    std::size_t end = target.range.start;
    const bool found = edit_story(target.story, [&](std::vector<doc::Paragraph>& paragraphs) {
        const doc::RunStyle style = doc::edit::style_at(paragraphs, target.range.start + 1);
        end = doc::edit::replace(paragraphs, target.range.start, target.range.end, suggestion, style);
    });
    if (!found || before.holds(m_document))
        return;
    m_history.record_with(kind_other, [&] { return std::move(before); });
    ++m_edits;
    request_select(target.story, {end, end});
}

} // namespace app::editor::rich
