// The undo state of a rich document: its blocks, section, notes and images,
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

struct Snapshot {
    using BlockPtr = std::shared_ptr<const core::document::Block>;
    using Chunk = std::vector<BlockPtr>;
    static constexpr std::size_t chunk_size = 64;

    std::vector<std::shared_ptr<const Chunk>> chunks;
    std::shared_ptr<const core::document::Section> section;
    std::vector<std::shared_ptr<const core::document::Note>> notes;
    std::shared_ptr<const std::vector<core::document::Image>> images;

    std::size_t block_count() const;
    std::vector<core::document::Block> blocks() const;
    std::vector<core::document::Note> note_list() const;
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
