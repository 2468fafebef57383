#include "core/platform/pending.hpp"

#include <climits>
#include <csignal>
#include <cstring>

#include <atomic>
#include <unistd.h>

namespace core::platform {
namespace {

enum : int { free_slot = 0, filling = 1, armed = 2 };

struct Slot {
    std::atomic<int> state{free_slot};
    bool folder = false;
    char path[PATH_MAX] = {};
};

constexpr int slot_count = 64;
Slot slots[slot_count];

void on_signal(int signal) {
    remove_pending();
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

Pending::Pending(const std::filesystem::path& path, bool folder) {
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX)
        return;
    for (int i = 0; i < slot_count; ++i) {
        int expected = free_slot;
        if (!slots[i].state.compare_exchange_strong(expected, filling))
            continue;
        std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
        slots[i].folder = folder;
        slots[i].state.store(armed, std::memory_order_release);
        m_slot = i;
        return;
    }
}

Pending::~Pending() {
    if (m_slot >= 0)
        slots[m_slot].state.store(free_slot, std::memory_order_release);
}

void remove_pending() noexcept {
    // Files first, so that the folders they were in are empty by then.
    for (bool folders : {false, true})
        for (Slot& slot : slots)
            if (slot.state.load(std::memory_order_acquire) == armed && slot.folder == folders) {
                if (folders)
                    ::rmdir(slot.path);
                else
                    ::unlink(slot.path);
            }
}

void remove_pending_on_signals() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
}

} // namespace core::platform
