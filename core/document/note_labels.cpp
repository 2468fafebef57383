/*
 * Turns footnote labels into numbered notes in two stages. While reading, id() hands out label ids
 * and define() and push() collect bodies, so a reference may come before its definition. resolve()
 * then moves the bodies into notes and replaces the label ids in runs with note indices. It
 * empties the tables as it ends, so ids from before it mean nothing afterwards.
 */
#include "core/document/note_labels.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

namespace core::document {

std::size_t NoteLabels::id(std::string_view label) {
    // The map stores the size before insertion, which is the position the label takes below;
    // m_labels and m_defined must grow together to stay indexable by id.
    auto [found, added] = m_index.try_emplace(std::string(label), m_labels.size());
    if (added) {
        m_labels.emplace_back(label);
        m_defined.push_back(false);
    }
    return found->second;
}

bool NoteLabels::is_defined(std::string_view label) const {
    auto found = m_index.find(std::string(label));
    return found != m_index.end() && m_defined[found->second];
}

void NoteLabels::define(std::string_view label) {
    std::size_t label_id = id(label);
    m_defined[label_id] = true;
    m_definitions.emplace_back(label_id, std::vector<Paragraph>{});
}

void NoteLabels::push(Paragraph paragraph) {
    if (!m_definitions.empty())
        m_definitions.back().second.push_back(std::move(paragraph));
}

// note is zero-based: label "1" on note 0 equals "1" and is dropped, while "1" on note 2 is
// compared with "3" and kept.
Box<Native> NoteLabels::kept_label(std::size_t label, std::size_t note) const {
    // A label that is the note's number needs no keeping: the writer numbers notes.
    if (!m_keep_labels || m_labels[label] == std::to_string(note + 1))
        return std::nullopt;
    return Native{m_labels[label], "", DocFormat::Markdown};
}

Run NoteLabels::reference(std::string_view label) { return Run::note_atom(id(label)); }

std::vector<Note> NoteLabels::resolve(std::vector<Block>& blocks) && {
    // Maps a label id to its note index, empty until that label has a note.
    std::vector<std::optional<std::size_t>> slot(m_labels.size());
    std::vector<Note> notes;
    for (auto& [label, paragraphs] : m_definitions) {
        if (slot[label]) {
            auto& target = notes[*slot[label]].paragraphs;
            std::move(paragraphs.begin(), paragraphs.end(), std::back_inserter(target));
            continue;
        }
        slot[label] = notes.size();
        notes.push_back(Note{std::move(paragraphs), kept_label(label, notes.size())});
    }
    // After this pass each label has a slot, so a known id always finds a note.
    for (std::size_t label = 0; label < slot.size(); ++label) {
        if (!slot[label]) {
            slot[label] = notes.size();
            notes.push_back(Note{{}, kept_label(label, notes.size())});
        }
    }
    auto rewrite = [&](Paragraph& paragraph) {
        for (Run& run : paragraph.runs) {
            if (!run.note)
                continue;
            // If "b" is referenced before "a" but defined after it, b has id 0 and note index 1,
            // so a run holding 0 becomes 1. A second pass over the same run would take that index
            // for an id.
            run.note = *run.note < slot.size() ? slot[*run.note] : std::nullopt;
        }
    };
    for (Block& block : blocks) {
        if (auto* p = std::get_if<Paragraph>(&block)) {
            rewrite(*p);
        } else if (auto* t = std::get_if<Table>(&block)) {
            for (Row& row : t->rows)
                for (Cell& cell : row.cells)
                    for (Paragraph& p : cell.paragraphs)
                        rewrite(p);
        }
    }
    for (Note& note : notes)
        for (Paragraph& p : note.paragraphs)
            rewrite(p);
    m_labels.clear();
    m_index.clear();
    m_defined.clear();
    m_definitions.clear();
    return notes;
}

Document NoteLabels::document(std::vector<Block> blocks, std::vector<Image> images) && {
    Document document;
    // Must run before the blocks are moved out, because it rewrites their runs in place.
    document.notes = std::move(*this).resolve(blocks);
    document.blocks = std::move(blocks);
    document.images = std::move(images);
    return document;
}

} // namespace core::document
