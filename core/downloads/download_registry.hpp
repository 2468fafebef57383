// Per-file download locks shared by every downloader of the process: while one
// job holds the guard for a key (normally the target file's path), every other
// acquire of that key waits, so two downloads never write one file at once.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/runtime/async_mutex.hpp"
#include "core/runtime/runtime.hpp"

namespace core::downloads {

class DownloadRegistry {
public:
    using Guard = runtime::AsyncMutex::Guard;
    struct Held {
        Guard guard;
        bool waited = false; // another holder had the key first
    };

    // Copies share one map.
    DownloadRegistry() : m_state(std::make_shared<State>()) {}
    // The registry the whole program shares.
    static DownloadRegistry& shared();

    runtime::Task<Held> acquire(std::string key) const;

private:
    struct State {
        std::mutex lock;
        std::map<std::string, runtime::AsyncMutex> slots;
    };
    std::shared_ptr<State> m_state;
};

} // namespace core::downloads
