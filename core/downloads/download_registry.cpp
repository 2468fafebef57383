/*
 * Gives each key its own async mutex. The map's lock covers only the lookup and is released before
 * any wait, so a busy key doesn't hold up other keys.
 */
#include "core/downloads/download_registry.hpp"

namespace core::downloads {

DownloadRegistry& DownloadRegistry::shared() {
    static DownloadRegistry registry;
    return registry;
}

runtime::Task<DownloadRegistry::Held> DownloadRegistry::acquire(std::string key) const {
    runtime::AsyncMutex mutex;
    {
        std::lock_guard lock(m_state->lock);
        mutex = m_state->slots.try_emplace(std::move(key)).first->second;
    }
    // Trying first, without suspending, is what tells a free key from a held one for `waited`.
    if (auto guard = mutex.try_lock())
        co_return Held{std::move(*guard), false};
    Guard guard = co_await mutex.lock();
    co_return Held{std::move(guard), true};
}

} // namespace core::downloads
