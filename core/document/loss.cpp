#include "core/document/loss.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace core::document {

void Losses::add(const LossKind& kind, std::size_t count) {
    if (count == 0)
        return;
    // Kinds are compared by key: a kind declared inline may have one address per library.
    auto it = std::ranges::find_if(m_entries, [&](const Entry& e) { return e.kind->key == kind.key; });
    if (it == m_entries.end())
        m_entries.push_back({&kind, count});
    else
        it->count += count;
}

void Losses::add(const Losses& other) {
    for (const auto& e : other.m_entries)
        add(*e.kind, e.count);
}

bool Losses::has(const LossKind& kind) const { return count(kind) > 0; }

std::size_t Losses::count(const LossKind& kind) const {
    auto it = std::ranges::find_if(m_entries, [&](const Entry& e) { return e.kind->key == kind.key; });
    return it == m_entries.end() ? 0 : it->count;
}

std::string describe(const LossKind& kind, std::size_t count) {
    if (count == 1)
        return std::string(kind.one);
    return fmt::format(fmt::runtime(kind.many), count);
}

} // namespace core::document
