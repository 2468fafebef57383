#include "core/downloads/download_registry.hpp"

namespace core::downloads {

DownloadRegistry& DownloadRegistry::shared() {
    static DownloadRegistry registry;
    return registry;
}

runtime::Task<DownloadRegistry::Guard> DownloadRegistry::acquire(std::string key) const {
    runtime::AsyncMutex mutex;
    {
        std::lock_guard lock(m_state->lock);
        mutex = m_state->slots.try_emplace(std::move(key)).first->second;
    }
    co_return co_await mutex.lock();
}

} // namespace core::downloads
