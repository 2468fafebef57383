// Per-file download locks shared by every downloader of the process: while one
// job holds the guard for a key (normally the target file's path), every other
// acquire of that key waits, so two downloads never write one file at once.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <asio/experimental/concurrent_channel.hpp>

#include "core/runtime/runtime.hpp"

namespace core::downloads {

class DownloadRegistry {
    // A one-slot channel is an async mutex: sending fills the slot (waiting
    // while it is full), receiving empties it.
    using Slot = asio::experimental::concurrent_channel<void(int)>;

public:
    class Guard {
    public:
        explicit Guard(std::shared_ptr<Slot> slot) : m_slot(std::move(slot)) {}
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) noexcept = default;
        ~Guard();

    private:
        std::shared_ptr<Slot> m_slot;
    };

    // Copies share one map.
    DownloadRegistry() : m_state(std::make_shared<State>()) {}
    // The registry the whole program shares.
    static DownloadRegistry& shared();

    runtime::Task<Guard> acquire(std::string key) const;

private:
    struct State {
        std::mutex lock;
        std::map<std::string, std::shared_ptr<Slot>> slots;
    };
    std::shared_ptr<State> m_state;
};

} // namespace core::downloads
