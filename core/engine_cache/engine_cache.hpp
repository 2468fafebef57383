// The one loaded offline translation engine of the process, kept with the
// tag that says how it was built, so that jobs with the same tag share it.
// Copies of an EngineCache share one slot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/error/core_error.hpp"
#include "core/translate/translation_engine.hpp"

namespace core::engine_cache {

using translate::SharedEngine;

// Equal tags mean the stored engine can serve the job.
struct EngineTag {
    std::filesystem::path model_dir;
    std::string core_id;
    std::string backend;     // "cpu", "metal" or anything else for automatic
    std::string result_case; // "latin", …
    std::int32_t beam = 4;
    std::int32_t batch = 16;
    friend bool operator==(const EngineTag&, const EngineTag&) = default;
};

using Entry = std::optional<std::pair<EngineTag, SharedEngine>>;

class EngineCache {
public:
    // The slot held for as long as the guard lives.
    class Guard {
    public:
        Entry& entry() { return *m_entry; }

    private:
        friend class EngineCache;
        Guard(std::mutex& mutex, Entry& entry) : m_lock(mutex), m_entry(&entry) {}
        std::unique_lock<std::mutex> m_lock;
        Entry* m_entry;
    };

    EngineCache() : m_slot(std::make_shared<Slot>()) {}

    // A copy of the stored tag; the slot is locked only for the copy.
    std::optional<EngineTag> tag() const;
    Guard slot() const;
    // Drops the slot's reference; jobs holding the engine keep it until they let go.
    void clear() const;

    // The stored engine when its tag equals `tag`; otherwise drops it and
    // runs `load` with the slot held, so concurrent callers wait for one
    // load. A failed load leaves the slot empty and returns the error.
    Result<SharedEngine> get_or_load(const EngineTag& tag,
                                     const std::function<Result<SharedEngine>(const EngineTag&)>& load) const;

private:
    struct Slot {
        std::mutex mutex;
        Entry entry;
    };
    std::shared_ptr<Slot> m_slot;
};

} // namespace core::engine_cache
