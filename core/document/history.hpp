// The editor's undo and redo store: a bounded stack of whole-state snapshots
// taken before each change. Consecutive changes of one kind (other than
// kind 2, "command") coalesce into one step. It never looks inside a snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace core::document::edit {

inline constexpr std::uint8_t edit_kind_none = 255;
inline constexpr std::uint8_t edit_kind_command = 2;

template <typename Snapshot>
class History {
public:
    explicit History(std::size_t capacity) : m_capacity(capacity) {}

    // `make` produces the state before the change; it is not called when the change coalesces.
    template <typename Make>
    void record_with(std::uint8_t kind, Make&& make) {
        auto previous = std::exchange(m_last_kind, kind);
        m_redo.clear();
        if (kind == previous && kind != edit_kind_command)
            return;
        m_undo.push_back(make());
        if (m_undo.size() > m_capacity)
            m_undo.pop_front();
    }
    void record(std::uint8_t kind, Snapshot snapshot) {
        record_with(kind, [&] { return std::move(snapshot); });
    }

    // The snapshot to restore, or none; `current` moves to the other stack.
    std::optional<Snapshot> undo(Snapshot current) { return step(m_undo, m_redo, std::move(current)); }
    std::optional<Snapshot> redo(Snapshot current) { return step(m_redo, m_undo, std::move(current)); }

    std::size_t undo_depth() const { return m_undo.size(); }
    std::size_t redo_depth() const { return m_redo.size(); }
    std::size_t capacity() const { return m_capacity; }
    std::uint8_t last_kind() const { return m_last_kind; }
    // The next change opens a new step whatever its kind.
    void close_step() { m_last_kind = edit_kind_none; }

private:
    std::optional<Snapshot> step(std::deque<Snapshot>& from, std::deque<Snapshot>& to, Snapshot current) {
        if (from.empty())
            return std::nullopt;
        Snapshot restored = std::move(from.back());
        from.pop_back();
        to.push_back(std::move(current));
        m_last_kind = edit_kind_none;
        return restored;
    }

    std::deque<Snapshot> m_undo;  // oldest first
    std::deque<Snapshot> m_redo;  // most recently undone last
    std::size_t m_capacity;
    std::uint8_t m_last_kind = edit_kind_none;
};

} // namespace core::document::edit
