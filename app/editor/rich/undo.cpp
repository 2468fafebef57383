// Snapshot undo and redo, and the whole-document replacement.
#include "app/editor/rich/rich_editor.hpp"

#include <algorithm>

namespace app::editor::rich {
namespace {

// Every paragraph of the blocks, table cells included.
template <typename Visit>
void each_paragraph(std::vector<doc::Block>& blocks, Visit&& visit) {
    for (auto& block : blocks) {
        if (auto* paragraph = std::get_if<doc::Paragraph>(&block))
            visit(*paragraph);
        else if (auto* table = std::get_if<doc::Table>(&block))
            for (auto& row : table->rows)
                for (auto& cell : row.cells)
                    for (auto& p : cell.paragraphs)
                        visit(p);
    }
}

// Index renumbering of the atoms a replacing document brings.
struct Renumber {
    std::size_t images = 0;
    std::size_t notes = 0;
    std::vector<std::optional<std::size_t>> comments;  // new index -> ours, none to drop

    void operator()(doc::Paragraph& paragraph) const {
        for (auto& run : paragraph.runs) {
            if (run.image)
                *run.image += images;
            if (run.note)
                *run.note += notes;
            if (run.comment)
                run.comment = *run.comment < comments.size() ? comments[*run.comment] : std::nullopt;
        }
    }
};

} // namespace

Snapshot RichEditor::snapshot_state() { return m_snapshots.take(m_document); }

void RichEditor::restore(const Snapshot& snapshot) {
    m_document.blocks = snapshot.blocks.values();
    m_document.section = *snapshot.section;
    m_document.notes = snapshot.notes.values();
    // Pictures past the snapshot's were added later and stay: no block of it refers to them.
    const auto& images = *snapshot.images;
    for (std::size_t i = 0; i < std::min(images.size(), m_document.images.size()); ++i)
        m_document.images[i] = images[i];
    m_snapshots.adopt(snapshot);
}

void RichEditor::record(std::uint8_t kind) {
    m_history.record_with(kind, [&] { return snapshot_state(); });
}

void RichEditor::undo() {
    auto restored = m_history.undo(snapshot_state());
    if (!restored)
        return;
    restore(*restored);
    after_history();
}

void RichEditor::redo() {
    auto restored = m_history.redo(snapshot_state());
    if (!restored)
        return;
    restore(*restored);
    after_history();
}

void RichEditor::after_history() {
    ++m_edits;
    m_typing.style.reset();
    if (!m_caret)
        return;
    // The window at the far end holds the last paragraph, and where it begins.
    constexpr std::size_t end = static_cast<std::size_t>(-1);
    std::size_t length = 0;
    if (auto window = story_window(*m_caret, {end, end}))
        length = window->offset + doc::edit::flow_len(window->paragraphs);
    const std::size_t at = std::min(length, m_selection.start);
    request_select(*m_caret, {at, at});
}

void RichEditor::replace_document(doc::Document document) {
    record(kind_other);
    Renumber renumber{m_document.images.size(), m_document.notes.size(), {}};
    for (const auto& comment : document.comments) {
        auto ours = std::ranges::find_if(m_document.comments,
                                         [&](const doc::Comment& c) { return c.id == comment.id && c == comment; });
        renumber.comments.push_back(ours == m_document.comments.end()
                                        ? std::nullopt
                                        : std::optional<std::size_t>(std::size_t(ours - m_document.comments.begin())));
    }
    each_paragraph(document.blocks, renumber);
    for (auto& note : document.notes) {
        std::ranges::for_each(note.paragraphs, renumber);
        m_document.notes.push_back(std::move(note));
    }
    std::ranges::move(document.images, std::back_inserter(m_document.images));
    m_document.blocks = std::move(document.blocks);
    doc::edit::ensure_editable(m_document.blocks);
    ++m_edits;
}

} // namespace app::editor::rich
