#include "core/workbook/cell_map.hpp"

#include <stdexcept>

namespace core::workbook {

Cell& CellMap::at(CellRef ref) {
    auto it = find(ref);
    if (it == end())
        throw std::out_of_range("no cell at " + ref.a1());
    return it->second;
}

const Cell& CellMap::at(CellRef ref) const {
    auto it = find(ref);
    if (it == end())
        throw std::out_of_range("no cell at " + ref.a1());
    return it->second;
}

CellMap::size_type CellMap::erase(CellRef ref) {
    auto it = find(ref);
    if (it == end())
        return 0;
    erase(it);
    return 1;
}

CellMap::iterator CellMap::erase(const_iterator at) {
    // The constant row iterator names a row of this map; find its mutable twin.
    auto row = m_rows.erase(at.m_row, at.m_row);
    Row& cells = row->second;
    cells.erase(cells.begin() + std::ptrdiff_t(at.m_index));
    --m_size;
    if (cells.empty())
        return {m_rows.erase(row), 0};
    if (at.m_index == cells.size())
        return {std::next(row), 0};
    return {row, at.m_index};
}

std::size_t CellMap::bytes() const {
    // A tree node's links and colour beside its key and row, and the
    // allocator's header of each block.
    constexpr std::size_t block = 16;
    constexpr std::size_t node = 32 + sizeof(Rows::value_type) + block;
    std::size_t bytes = m_rows.size() * node;
    for (const auto& [row, cells] : m_rows)
        bytes += cells.capacity() * sizeof(value_type) + (cells.capacity() > 0 ? block : 0);
    return bytes;
}

void CellMap::shrink_to_fit() {
    for (auto& [row, cells] : m_rows)
        cells.shrink_to_fit();
}

} // namespace core::workbook
