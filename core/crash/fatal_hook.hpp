// The process-wide fatal hook: a failed RAVILO_CHECK, std::terminate (an
// uncaught exception) and the fatal signals SIGSEGV, SIGBUS, SIGILL, SIGFPE
// and SIGABRT each write one report into the crashes folder on the failing
// thread, then the failure takes its course through the handler installed
// before (so the process still ends by the same signal).
//
// The signal path allocates nothing and takes no lock: the folder is opened,
// the context rendered and the unwinder loaded beforehand, and the report is
// written with write(2) into a create-new file, its backtrace with the home
// path shortened (the rest of the scrubbing happens when reports are read).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

#include "core/applog/app_log.hpp"
#include "core/config/crash_settings.hpp"
#include "core/crash/crash_report.hpp"
#include "core/crash/crash_store.hpp"

namespace core::crash {

// The context the crash centre keeps current and the hook copies, behind one
// mutex, with its JSON members kept ready for the signal path.
class SharedContext {
public:
    explicit SharedContext(CrashContext initial);

    CrashContext snapshot() const;
    // None while another holder has the mutex: a failing thread never waits.
    std::optional<CrashContext> try_snapshot() const;
    // Runs `change` on the context under the mutex; the members before and
    // after "kind" are rendered again.
    template <typename Change>
    auto update(Change change) {
        std::lock_guard lock(m_mutex);
        struct Rerender {
            SharedContext& owner;
            ~Rerender() { owner.render(); }
        } rerender{*this};
        return change(m_value);
    }

    // Async-signal-safe: copies the rendered members into `head` and `tail`
    // (each `capacity` bytes) and gives their lengths; false while a render
    // runs, and then the caller uses an empty context.
    bool copy_rendered(char* head, std::size_t& head_length, char* tail, std::size_t& tail_length,
                       std::size_t capacity) const noexcept;

    static constexpr std::size_t rendered_capacity = 2048;

private:
    void render();

    mutable std::mutex m_mutex;
    CrashContext m_value;
    std::atomic<unsigned> m_render_count{0}; // odd while rendering
    char m_head[rendered_capacity] = {};
    std::size_t m_head_length = 0;
    char m_tail[rendered_capacity] = {};
    std::size_t m_tail_length = 0;
};

// Installs the hook for the life of the process; a second call replaces the
// first one's store, log and settings.
void install_fatal_hook(std::shared_ptr<SharedContext> context, CrashStore store, applog::AppLog log,
                        config::CrashSettings settings);

} // namespace core::crash
