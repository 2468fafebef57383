#include "app/editor/rich/snapshot.hpp"

#include <algorithm>
#include <span>

namespace app::editor::rich {
namespace {

namespace doc = core::document;

// Each value becomes the previous pointer at the same place, counted from the
// front or from the back (so an inserted or removed item keeps both sides
// shared), when that one holds an equal value; else a new copy.
template <typename T>
std::vector<std::shared_ptr<const T>> share(std::span<const T> now, std::span<const std::shared_ptr<const T>> before) {
    std::vector<std::shared_ptr<const T>> out;
    out.reserve(now.size());
    const std::ptrdiff_t shift = std::ptrdiff_t(before.size()) - std::ptrdiff_t(now.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i < before.size() && *before[i] == now[i]) {
            out.push_back(before[i]);
            continue;
        }
        std::ptrdiff_t j = std::ptrdiff_t(i) + shift;
        if (j >= 0 && std::size_t(j) < before.size() && *before[std::size_t(j)] == now[i])
            out.push_back(before[std::size_t(j)]);
        else
            out.push_back(std::make_shared<const T>(now[i]));
    }
    return out;
}

template <typename T>
std::shared_ptr<const T> share_one(const T& now, const std::shared_ptr<const T>& before) {
    return before && *before == now ? before : std::make_shared<const T>(now);
}

std::vector<Snapshot::BlockPtr> flat(const Snapshot& snapshot) {
    std::vector<Snapshot::BlockPtr> out;
    out.reserve(snapshot.block_count());
    for (const auto& chunk : snapshot.chunks)
        out.insert(out.end(), chunk->begin(), chunk->end());
    return out;
}

// A chunk whose pointers are all those of the previous chunk at its place is that chunk.
std::vector<std::shared_ptr<const Snapshot::Chunk>> chunked(const std::vector<Snapshot::BlockPtr>& blocks,
                                                            const Snapshot& before) {
    std::vector<std::shared_ptr<const Snapshot::Chunk>> out;
    for (std::size_t at = 0, index = 0; at < blocks.size(); at += Snapshot::chunk_size, ++index) {
        auto first = blocks.begin() + std::ptrdiff_t(at);
        auto last = blocks.begin() + std::ptrdiff_t(std::min(at + Snapshot::chunk_size, blocks.size()));
        if (index < before.chunks.size() && std::ranges::equal(*before.chunks[index], std::span(first, last))) {
            out.push_back(before.chunks[index]);
            continue;
        }
        auto chunk = std::make_shared<Snapshot::Chunk>(first, last);
        out.push_back(std::move(chunk));
    }
    return out;
}

} // namespace

std::size_t Snapshot::block_count() const {
    std::size_t n = 0;
    for (const auto& chunk : chunks)
        n += chunk->size();
    return n;
}

std::vector<doc::Block> Snapshot::blocks() const {
    std::vector<doc::Block> out;
    out.reserve(block_count());
    for (const auto& chunk : chunks)
        for (const auto& block : *chunk)
            out.push_back(*block);
    return out;
}

std::vector<doc::Note> Snapshot::note_list() const {
    std::vector<doc::Note> out;
    out.reserve(notes.size());
    for (const auto& note : notes)
        out.push_back(*note);
    return out;
}

Snapshot SnapshotTaker::take(const doc::Document& document) {
    Snapshot next;
    auto before = flat(m_last);
    next.chunks = chunked(share<doc::Block>(document.blocks, before), m_last);
    next.section = share_one(document.section, m_last.section);
    next.notes = share<doc::Note>(document.notes, m_last.notes);
    next.images = share_one(document.images, m_last.images);
    m_last = next;
    return next;
}

} // namespace app::editor::rich
