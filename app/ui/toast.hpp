// Short-lived notices in the window's bottom-right corner: confirmations,
// information and errors that need no decision. Each goes by itself after
// 6 seconds or when its close button is clicked; nothing is kept across runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace app::ui {
class Clock;
class Ui;
} // namespace app::ui

namespace app::widgets::toast {

enum class ToastKind : std::uint8_t { Info = 0, Success = 1, Error = 2 };

struct Toast {
    std::string text; // already translated
    std::chrono::steady_clock::time_point created;
    ToastKind kind = ToastKind::Info;
};

inline constexpr std::chrono::seconds lifetime{6};

// UI thread only. The clock must outlive the list.
class Toasts {
public:
    explicit Toasts(const ui::Clock& clock) : m_clock(&clock) {}

    void push(ToastKind kind, std::string text);
    // Once a frame, after everything else: drops expired toasts, draws the
    // rest above every window and removes one whose close was clicked.
    void show(ui::Ui& ui);

    // Oldest first.
    const std::vector<Toast>& list() const { return m_toasts; }

private:
    const ui::Clock* m_clock;
    std::vector<Toast> m_toasts;
};

} // namespace app::widgets::toast
