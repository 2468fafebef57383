// The undo state of a rich document: its blocks, sections, notes and images,
// as immutable shared parts. A snapshot reads as a whole copy, but a part
// equal to the one the previous snapshot holds is that same object, so a step
// costs the blocks it changed plus a pointer per block of one chunk and per
// chunk of the document.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/document/model.hpp"

namespace app::editor::rich {

// A list of immutable items in chunks of shared pointers: a list that
// differs from the last in one item shares every other chunk.
template <typename T>
struct SharedList {
    using Item = std::shared_ptr<const T>;
    using Chunk = std::vector<Item>;
    static constexpr std::size_t chunk_size = 64;

    std::vector<std::shared_ptr<const Chunk>> chunks;

    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& chunk : chunks)
            n += chunk->size();
        return n;
    }
    // Deep copies, as a list of values.
    std::vector<T> values() const {
        std::vector<T> out;
        out.reserve(size());
        for (const auto& chunk : chunks)
            for (const auto& item : *chunk)
                out.push_back(*item);
        return out;
    }
};

struct Snapshot {
    SharedList<core::document::Block> blocks;
    std::shared_ptr<const core::document::Section> section;
    std::shared_ptr<const std::vector<core::document::EarlierSection>> earlier_sections;
    SharedList<core::document::Note> notes;
    std::shared_ptr<const std::vector<core::document::Image>> images;

    // Whether the document still holds this state: compared in place, nothing copied.
    bool holds(const core::document::Document& document) const;
};

// Takes snapshots that share every part equal to the last one taken or
// adopted. Sharing is decided by comparing values, so it never depends on
// being told what changed.
class SnapshotTaker {
public:
    Snapshot take(const core::document::Document& document);
    // The document now holds this state (after an undo or redo).
    void adopt(const Snapshot& snapshot) { m_last = snapshot; }

private:
    Snapshot m_last;
};

} // namespace app::editor::rich
