// Footnotes written as text labels (HTML "#fn1" links and list items, Markdown
// "[^1]"): while reading, references and definitions only name labels, in any
// order; resolve() then builds the notes and points every reference at one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/document/model.hpp"

namespace core::document {

class NoteLabels {
public:
    // The label's position in order of first appearance; new labels are added.
    std::size_t id(std::string_view label);
    bool is_defined(std::string_view label) const;
    // Starts a definition; later paragraphs go into it.
    void define(std::string_view label);
    // Into the last definition; dropped before the first one.
    void push(Paragraph paragraph);
    // Each note resolve() makes keeps its label as Markdown markup, for the
    // Markdown writer to write it again.
    void keep_labels() { m_keep_labels = true; }
    // A note atom holding the label id until resolve().
    Run reference(std::string_view label);
    // Notes in order of first definition (a label defined twice keeps both
    // bodies in one note), then an empty note per label only referenced.
    // Note runs in the blocks (tables included) and in the notes themselves are
    // rewritten from label ids to note indices; an unknown id loses its note.
    std::vector<Note> resolve(std::vector<Block>& blocks) &&;
    // The document a reader made: its blocks and images, the resolved notes.
    Document document(std::vector<Block> blocks, std::vector<Image> images) &&;

private:
    Box<Native> kept_label(std::size_t label, std::size_t note) const;

    std::vector<std::string> m_labels;
    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<bool> m_defined;
    std::vector<std::pair<std::size_t, std::vector<Paragraph>>> m_definitions;
    bool m_keep_labels = false;
};

} // namespace core::document
