// A mutex for coroutines: waiting for it suspends the coroutine instead of
// blocking a runtime thread. The guard unlocks when it goes.
#pragma once

#include <memory>
#include <optional>

#include <asio/experimental/concurrent_channel.hpp>

#include "core/runtime/runtime.hpp"

namespace core::runtime {

class AsyncMutex {
    // A one-slot channel: sending fills the slot (waiting while it is full),
    // receiving empties it.
    using Slot = asio::experimental::concurrent_channel<void(int)>;

public:
    class Guard {
    public:
        explicit Guard(std::shared_ptr<Slot> slot) : m_slot(std::move(slot)) {}
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) noexcept = default;
        ~Guard() {
            if (m_slot)
                m_slot->try_receive([](auto&&...) {});
        }

    private:
        std::shared_ptr<Slot> m_slot;
    };

    // Copies share one lock.
    AsyncMutex() : m_slot(std::make_shared<Slot>(Runtime::shared().executor(), 1)) {}

    // The guard when the lock is free now, else none.
    std::optional<Guard> try_lock() const {
        if (m_slot->try_send(0))
            return Guard(m_slot);
        return std::nullopt;
    }

    Task<Guard> lock() const {
        co_await m_slot->async_send(0, asio::use_awaitable);
        co_return Guard(m_slot);
    }

private:
    std::shared_ptr<Slot> m_slot;
};

} // namespace core::runtime
