// The job runner's repaint request, passed on to a window that may be gone:
// job threads can outlive the window (a detached job still running when the
// program ends), so the window disconnects the relay before it closes and
// later requests do nothing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace app::jobs {

class RepaintRelay {
public:
    explicit RepaintRelay(std::function<void()> target) : m_target(std::move(target)) {}

    // Any thread.
    void request() const {
        std::lock_guard lock(m_mutex);
        if (m_target) m_target();
    }
    // Returns once no request is being passed on; none is after it.
    void disconnect() {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }

    // The callable a JobRunner takes.
    static std::function<void()> notifier(std::shared_ptr<const RepaintRelay> relay) {
        return [relay = std::move(relay)] { relay->request(); };
    }

private:
    mutable std::mutex m_mutex;
    std::function<void()> m_target;
};

} // namespace app::jobs
