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

// Steps under way (SignalsHeld), the signal that came during one or after an
// output was put in place, and whether one was put in place since the last
// write began.
std::atomic<int> holding{0};
std::atomic<int> held_signal{0};
std::atomic<bool> output_placed{false};

// As the process would have ended without the handler, its pending paths gone.
void end_by(int signal) {
    remove_pending();
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void on_signal(int signal) {
    if (holding.load() > 0) {
        held_signal.store(signal);
        return;
    }
    if (output_placed.load() && held_signal.exchange(signal) == 0)
        return;
    end_by(signal);
}

// A write begins: a signal held since the last output was put in place stops it here.
void begin_write() {
    if (!output_placed.exchange(false))
        return;
    if (const int signal = held_signal.exchange(0))
        end_by(signal);
}

} // namespace

SignalsHeld::SignalsHeld() noexcept { holding.fetch_add(1); }

void SignalsHeld::output_in_place() noexcept { output_placed.store(true); }

SignalsHeld::~SignalsHeld() {
    // After an output was put in place the signal waits for the next write.
    if (holding.fetch_sub(1) == 1 && !output_placed.load())
        if (const int signal = held_signal.exchange(0))
            end_by(signal);
}

Pending::Pending(const std::filesystem::path& path, bool folder) {
    begin_write();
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
