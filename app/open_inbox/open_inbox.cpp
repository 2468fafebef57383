/*
 * Passes file paths between threads through one queue under a mutex: deliver appends, next takes
 * from the front, and connect sets the callback that wakes the taker. The notifier runs with the
 * lock held, so it must not call back into the inbox.
 */
#include "app/open_inbox/open_inbox.hpp"

namespace app::open_inbox {

void OpenInbox::connect(std::function<void()> notify) const {
    std::lock_guard guard(m_shared->lock);
    m_shared->inbox.notify = std::move(notify);
    if (!m_shared->inbox.queue.empty() && m_shared->inbox.notify)
        m_shared->inbox.notify();
}

void OpenInbox::deliver(std::vector<std::filesystem::path> paths) const {
    std::lock_guard guard(m_shared->lock);
    for (auto& path : paths)
        m_shared->inbox.queue.push_back(std::move(path));
    if (m_shared->inbox.notify)
        m_shared->inbox.notify();
}

std::optional<std::filesystem::path> OpenInbox::next() const {
    std::lock_guard guard(m_shared->lock);
    auto& queue = m_shared->inbox.queue;
    if (queue.empty())
        return std::nullopt;
    std::filesystem::path front = std::move(queue.front());
    queue.pop_front();
    if (!queue.empty() && m_shared->inbox.notify)
        m_shared->inbox.notify();
    return front;
}

} // namespace app::open_inbox
