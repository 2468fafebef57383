/*
 * Collects losses by kind and words them for the user. LossLog keeps entries apart by block and by
 * how they are kept, while Losses holds one total a kind; both search linearly and append, which
 * preserves the order of first appearance.
 */
#include "core/document/loss.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace core::document {

void Losses::add(const LossKind& kind, std::size_t count) {
    if (count == 0)
        return;
    // Kinds are compared by key: a kind declared inline may have one address per library.
    auto it = std::ranges::find_if(m_entries, [&](const Entry& e) { return *e.kind == kind; });
    if (it == m_entries.end())
        m_entries.push_back({&kind, count});
    else
        it->count += count;
}

// Goes through the other overload, so counts of shared kinds are summed and new kinds follow in
// the other's order.
void Losses::add(const Losses& other) {
    for (const auto& e : other.m_entries)
        add(*e.kind, e.count);
}

bool Losses::has(const LossKind& kind) const { return count(kind) > 0; }

std::size_t Losses::count(const LossKind& kind) const {
    auto it = std::ranges::find_if(m_entries, [&](const Entry& e) { return *e.kind == kind; });
    return it == m_entries.end() ? 0 : it->count;
}

void LossLog::note(const LossKind& kind, std::size_t count, Kept kept) {
    if (count == 0)
        return;
    auto it = std::ranges::find_if(m_entries, [&](const ReadLoss& e) { return *e.kind == kind && e.block == m_block && e.kept == kept; });
    // insert returns an iterator to the new entry, valid even if the vector grew. It starts at 0
    // because the count is added below.
    if (it == m_entries.end())
        it = m_entries.insert(m_entries.end(), ReadLoss{&kind, 0, m_block, kept});
    it->count += count;
    // The entry is stored by index, which later appends do not change.
    if (m_offset)
        m_places.emplace_back(static_cast<std::size_t>(it - m_entries.begin()), *m_offset);
}

void LossLog::note_once(const LossKind& kind) {
    // Kept is not compared: an entry of either sort at this block suffices.
    if (std::ranges::none_of(m_entries, [&](const ReadLoss& e) { return *e.kind == kind && e.block == m_block; }))
        note(kind);
}

bool LossLog::has(const LossKind& kind) const {
    return std::ranges::any_of(m_entries, [&](const ReadLoss& e) { return *e.kind == kind; });
}

std::string first_place(const std::vector<ReadLoss>& read_losses, const LossKind& kind) {
    std::size_t line = 0;
    for (const ReadLoss& loss : read_losses)
        if (loss.kind && *loss.kind == kind && loss.line > 0 && (line == 0 || loss.line < line))
            line = loss.line;
    return line == 0 ? std::string() : fmt::format(", the first on line {}", line);
}

std::string describe(const LossKind& kind, std::size_t count) {
    if (count == 1)
        return std::string(kind.one);
    // The pattern is known only at run time, hence fmt::runtime; one without "{}" simply ignores
    // the count.
    return fmt::format(fmt::runtime(kind.many), count);
}

} // namespace core::document
