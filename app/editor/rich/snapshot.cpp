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

template <typename T>
std::vector<std::shared_ptr<const T>> flat(const SharedList<T>& list) {
    std::vector<std::shared_ptr<const T>> out;
    out.reserve(list.size());
    for (const auto& chunk : list.chunks)
        out.insert(out.end(), chunk->begin(), chunk->end());
    return out;
}

// The items of `now` in chunks; a chunk whose pointers are all those of the
// previous chunk at its place is that chunk.
template <typename T>
SharedList<T> share_list(std::span<const T> now, const SharedList<T>& before) {
    const auto items = share<T>(now, flat(before));
    SharedList<T> out;
    constexpr std::size_t size = SharedList<T>::chunk_size;
    for (std::size_t at = 0, index = 0; at < items.size(); at += size, ++index) {
        auto first = items.begin() + std::ptrdiff_t(at);
        auto last = items.begin() + std::ptrdiff_t(std::min(at + size, items.size()));
        if (index < before.chunks.size() && std::ranges::equal(*before.chunks[index], std::span(first, last)))
            out.chunks.push_back(before.chunks[index]);
        else
            out.chunks.push_back(std::make_shared<const typename SharedList<T>::Chunk>(first, last));
    }
    return out;
}

} // namespace

namespace {

template <typename T>
bool same(const SharedList<T>& list, const std::vector<T>& values) {
    if (list.size() != values.size())
        return false;
    std::size_t i = 0;
    for (const auto& chunk : list.chunks)
        for (const auto& item : *chunk)
            if (!(*item == values[i++]))
                return false;
    return true;
}

} // namespace

bool Snapshot::holds(const doc::Document& document) const {
    return same(blocks, document.blocks) && *section == document.section &&
           *earlier_sections == document.earlier_sections && same(notes, document.notes) && *images == document.images;
}

Snapshot SnapshotTaker::take(const doc::Document& document) {
    Snapshot next;
    next.blocks = share_list<doc::Block>(document.blocks, m_last.blocks);
    next.section = share_one(document.section, m_last.section);
    next.earlier_sections = share_one(document.earlier_sections, m_last.earlier_sections);
    next.notes = share_list<doc::Note>(document.notes, m_last.notes);
    next.images = share_one(document.images, m_last.images);
    m_last = next;
    return next;
}

} // namespace app::editor::rich
