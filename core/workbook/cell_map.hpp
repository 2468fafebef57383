// A sheet's stored cells keyed by position, iterated row by row, left to
// right. Each row keeps its cells in one column-sorted array, so a cell costs
// its record and a share of its row, not a tree node of its own. Inserting or
// erasing a cell moves the cells right of it in that row: references and
// iterators into a row do not survive a change to that row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/workbook/cell.hpp"

namespace core::workbook {

class CellMap {
public:
    using key_type = CellRef;
    using mapped_type = Cell;
    // The key is never to be written through an iterator.
    using value_type = std::pair<CellRef, Cell>;
    using size_type = std::size_t;

private:
    using Row = std::vector<value_type>;
    using Rows = std::map<std::uint32_t, Row>;

public:
    template <bool Const>
    class Iterator {
        using RowIt = std::conditional_t<Const, Rows::const_iterator, Rows::iterator>;

    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = CellMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;

        Iterator() = default;
        // A mutable iterator converts to a constant one.
        template <bool Other>
            requires(Const && !Other)
        Iterator(const Iterator<Other>& other) : m_row(other.m_row), m_index(other.m_index) {}

        reference operator*() const { return m_row->second[m_index]; }
        pointer operator->() const { return &m_row->second[m_index]; }
        Iterator& operator++() {
            if (++m_index == m_row->second.size()) {
                ++m_row;
                m_index = 0;
            }
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        Iterator& operator--() {
            if (m_index == 0) {
                --m_row;
                m_index = m_row->second.size();
            }
            --m_index;
            return *this;
        }
        Iterator operator--(int) {
            Iterator before = *this;
            --*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.m_row == b.m_row && a.m_index == b.m_index;
        }

    private:
        friend class CellMap;
        template <bool>
        friend class Iterator;
        Iterator(RowIt row, std::size_t index) : m_row(row), m_index(index) {}
        RowIt m_row{};
        std::size_t m_index = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    CellMap() = default;
    // A copy keeps each row's room: a shift job's copy becomes the live
    // sheet, and the cells an undo of a column deletion puts back then fit
    // the rows they left instead of moving each row to a larger block.
    CellMap(const CellMap& other) : m_size(other.m_size) {
        for (const auto& [index, cells] : other.m_rows) {
            Row copy;
            copy.reserve(cells.capacity());
            copy.assign(cells.begin(), cells.end());
            m_rows.emplace_hint(m_rows.end(), index, std::move(copy));
        }
    }
    CellMap(CellMap&&) noexcept = default;
    CellMap& operator=(const CellMap& other) {
        if (this != &other)
            *this = CellMap(other);
        return *this;
    }
    CellMap& operator=(CellMap&&) noexcept = default;

    iterator begin() { return {m_rows.begin(), 0}; }
    iterator end() { return {m_rows.end(), 0}; }
    const_iterator begin() const { return {m_rows.begin(), 0}; }
    const_iterator end() const { return {m_rows.end(), 0}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    size_type size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() {
        m_rows.clear();
        m_size = 0;
    }

    iterator find(CellRef ref) { return found<iterator>(m_rows, ref); }
    const_iterator find(CellRef ref) const { return found<const_iterator>(m_rows, ref); }
    bool contains(CellRef ref) const { return find(ref) != end(); }
    size_type count(CellRef ref) const { return contains(ref) ? 1 : 0; }
    // The first cell at or after the position in row order.
    iterator lower_bound(CellRef ref) { return bound<iterator>(m_rows, ref); }
    const_iterator lower_bound(CellRef ref) const { return bound<const_iterator>(m_rows, ref); }

    // Throws std::out_of_range without a cell, as std::map's does.
    Cell& at(CellRef ref);
    const Cell& at(CellRef ref) const;
    Cell& operator[](CellRef ref) { return try_emplace(ref).first->second; }

    template <typename... Args>
    std::pair<iterator, bool> try_emplace(CellRef ref, Args&&... args) {
        auto row = row_of(ref.row);
        Row& cells = row->second;
        std::size_t index = cells.size();
        // Cells mostly come left to right: the end of the row is then the place.
        if (!cells.empty() && cells.back().first.column >= ref.column) {
            index = column_index(cells, ref.column);
            if (cells[index].first.column == ref.column)
                return {iterator(row, index), false};
        }
        cells.emplace(cells.begin() + std::ptrdiff_t(index), std::piecewise_construct, std::forward_as_tuple(ref),
                      std::forward_as_tuple(std::forward<Args>(args)...));
        ++m_size;
        return {iterator(row, index), true};
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(CellRef ref, Args&&... args) {
        return try_emplace(ref, std::forward<Args>(args)...);
    }
    std::pair<iterator, bool> insert(value_type value) { return try_emplace(value.first, std::move(value.second)); }
    template <typename Value>
    std::pair<iterator, bool> insert_or_assign(CellRef ref, Value&& cell) {
        auto [it, inserted] = try_emplace(ref, std::forward<Value>(cell));
        if (!inserted)
            it->second = std::forward<Value>(cell);
        return {it, inserted};
    }
    // The hint is not needed: the end of the last row is always tried first.
    template <typename Value>
    iterator insert_or_assign(const_iterator, CellRef ref, Value&& cell) {
        return insert_or_assign(ref, std::forward<Value>(cell)).first;
    }

    size_type erase(CellRef ref);
    // The cell after the erased one.
    iterator erase(const_iterator at);

    // Takes the rows of `later`, each below every row of this map.
    void append(CellMap&& later) {
        while (!later.m_rows.empty())
            m_rows.insert(m_rows.end(), later.m_rows.extract(later.m_rows.begin()));
        m_size += std::exchange(later.m_size, 0);
    }

    // Moves every row to the row `to` gives it, dropping those it gives
    // none; `to` must keep the rows' order. The rows' arrays move with their
    // nodes: nothing is allocated, so a shift of a long sheet neither doubles
    // its cells for a moment nor leaves their old places behind as holes.
    template <typename To>
    void move_rows(To&& to) {
        Rows out;
        while (!m_rows.empty()) {
            auto node = m_rows.extract(m_rows.begin());
            const std::optional<std::uint32_t> moved = to(node.key());
            if (!moved) {
                m_size -= node.mapped().size();
                continue;
            }
            node.key() = *moved;
            for (value_type& cell : node.mapped())
                cell.first.row = *moved;
            out.insert(out.end(), std::move(node));
        }
        m_rows = std::move(out);
    }
    // The same for the columns of each row, in place.
    template <typename To>
    void move_columns(To&& to) {
        for (auto row = m_rows.begin(); row != m_rows.end();) {
            Row& cells = row->second;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const std::optional<std::uint32_t> moved = to(cells[i].first.column);
                if (!moved)
                    continue;
                if (kept != i)
                    cells[kept] = std::move(cells[i]);
                cells[kept++].first.column = *moved;
            }
            m_size -= cells.size() - kept;
            cells.erase(cells.begin() + std::ptrdiff_t(kept), cells.end());
            row = cells.empty() ? m_rows.erase(row) : std::next(row);
        }
    }

    // Room for `count` cells in the last row, for cells appended to it.
    void reserve_last_row(std::size_t count) {
        if (!m_rows.empty())
            m_rows.rbegin()->second.reserve(count);
    }
    // Gives back the spare capacity each row grew, once it is filled.
    void shrink_to_fit();
    // The heap memory the map holds: its rows' tree nodes and cell arrays,
    // with the allocator's overhead of each block.
    std::size_t bytes() const;

    friend bool operator==(const CellMap& a, const CellMap& b) { return a.m_size == b.m_size && a.m_rows == b.m_rows; }

private:
    static std::size_t column_index(const Row& cells, std::uint32_t column) {
        return std::size_t(std::partition_point(cells.begin(), cells.end(),
                                                [&](const value_type& cell) { return cell.first.column < column; }) -
                           cells.begin());
    }
    template <typename It, typename Map>
    static It found(Map& rows, CellRef ref) {
        auto row = rows.find(ref.row);
        if (row == rows.end())
            return It(rows.end(), 0);
        const std::size_t index = column_index(row->second, ref.column);
        if (index == row->second.size() || row->second[index].first.column != ref.column)
            return It(rows.end(), 0);
        return It(row, index);
    }
    template <typename It, typename Map>
    static It bound(Map& rows, CellRef ref) {
        auto row = rows.lower_bound(ref.row);
        if (row == rows.end() || row->first != ref.row)
            return It(row, 0);
        const std::size_t index = column_index(row->second, ref.column);
        if (index == row->second.size())
            return It(std::next(row), 0);
        return It(row, index);
    }
    // The row, made when missing; the last row is tried first.
    Rows::iterator row_of(std::uint32_t row) {
        if (!m_rows.empty()) {
            auto last = std::prev(m_rows.end());
            if (last->first == row)
                return last;
            if (last->first < row)
                return m_rows.emplace_hint(m_rows.end(), row, Row());
        }
        return m_rows.try_emplace(row).first;
    }

    Rows m_rows;
    size_type m_size = 0;
};

} // namespace core::workbook
