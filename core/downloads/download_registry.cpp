#include "core/downloads/download_registry.hpp"

#include <asio/this_coro.hpp>

namespace core::downloads {

DownloadRegistry::Guard::~Guard() {
    if (m_slot)
        m_slot->try_receive([](auto&&...) {});
}

DownloadRegistry& DownloadRegistry::shared() {
    static DownloadRegistry registry;
    return registry;
}

runtime::Task<DownloadRegistry::Guard> DownloadRegistry::acquire(std::string key) const {
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(m_state->lock);
        auto& entry = m_state->slots[key];
        if (!entry)
            entry = std::make_shared<Slot>(runtime::Runtime::shared().executor(), 1);
        slot = entry;
    }
    co_await slot->async_send(0, asio::use_awaitable);
    co_return Guard(std::move(slot));
}

} // namespace core::downloads
