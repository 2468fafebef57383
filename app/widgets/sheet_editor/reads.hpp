// What reads the sheet editor's data off the interface thread (the recovery
// copy being made from the workbook, the formula graph of an undo snapshot
// being built), so that the editor changes that data only once they ended.
#pragma once

#include <chrono>
#include <future>
#include <utility>
#include <vector>

namespace app::widgets::sheet_editor {

class Reads {
public:
    Reads() = default;
    // The moved editor's data must stand still while it moves.
    Reads(Reads&& other) noexcept { other.wait(); }
    Reads& operator=(Reads&& other) noexcept {
        wait();
        other.wait();
        return *this;
    }
    ~Reads() { wait(); }

    // The read that ends when `end` is ready; those already ended are let go.
    void add(std::shared_future<void> end) {
        std::erase_if(m_ends, ready);
        m_ends.push_back(std::move(end));
    }
    // Every read ended; returns at once when none runs.
    void wait() {
        for (auto& end : std::exchange(m_ends, {}))
            end.wait();
    }
private:
    static bool ready(const std::shared_future<void>& end) {
        return end.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    std::vector<std::shared_future<void>> m_ends;
};

} // namespace app::widgets::sheet_editor
