// Files to open that arrive from outside the frame: the command line and a
// later launch of the program. Every copy of an OpenInbox is the same queue.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace app::open_inbox {

struct Inbox {
    std::deque<std::filesystem::path> queue;
    std::function<void()> notify; // callable from any thread; empty until connected
};

class OpenInbox {
public:
    OpenInbox() : m_shared(std::make_shared<Shared>()) {}

    // Replaces the notifier and calls it at once when paths already wait, so
    // files delivered before the window existed are picked up.
    void connect(std::function<void()> notify) const;
    // Appends in order and calls the notifier. Any thread.
    void deliver(std::vector<std::filesystem::path> paths) const;
    // One path per call, the oldest first; when more wait, the notifier asks
    // for another frame to take the next.
    std::optional<std::filesystem::path> next() const;

private:
    struct Shared {
        std::mutex lock;
        Inbox inbox;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace app::open_inbox
