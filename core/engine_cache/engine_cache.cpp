/*
 * Holds at most one engine with its tag, in a slot guarded by one mutex. get_or_load keeps that
 * mutex locked through a Guard while load runs, so load must not call into the same cache.
 */
#include "core/engine_cache/engine_cache.hpp"

namespace core::engine_cache {

std::optional<EngineTag> EngineCache::tag() const {
    std::lock_guard lock(m_slot->mutex);
    if (!m_slot->entry)
        return std::nullopt;
    return m_slot->entry->first;
}

EngineCache::Guard EngineCache::slot() const { return Guard(m_slot->mutex, m_slot->entry); }

void EngineCache::clear() const {
    Entry dropped;
    {
        std::lock_guard lock(m_slot->mutex);
        // exchange also disengages the slot; a plain move would leave an optional that still
        // counts as filled.
        dropped = std::exchange(m_slot->entry, std::nullopt);
    }
    // The engine, if this was its last reference, is destroyed outside the lock.
}

Result<SharedEngine> EngineCache::get_or_load(const EngineTag& tag,
                                              const std::function<Result<SharedEngine>(const EngineTag&)>& load) const {
    Guard guard = slot();
    Entry& entry = guard.entry();
    if (entry && entry->first == tag)
        return entry->second;
    // Dropped before loading, so two engines need not be in memory together unless a job still
    // holds the old one.
    entry.reset();
    auto loaded = load(tag);
    if (!loaded)
        return fail(std::move(loaded).error());
    if (!*loaded)
        return fail(CoreError::config("the translation engine could not be loaded"));
    entry.emplace(tag, *loaded);
    return *loaded;
}

} // namespace core::engine_cache
